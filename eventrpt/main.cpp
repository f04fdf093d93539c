// qvnrpt: event detail report, downtime summary or export of the monitor's
// event log for one map and one period, on standard output.
#include <cstdio>

#include "eventrpt/driver.h"
#include "monlog/log_file_set.h"
#include "platform/standard_options.h"

int main(int argc, char** argv) {
    switch (platform::FindStandardOption(argc, argv)) {
    case platform::StandardOption::help:
        std::fputs(kUsageText, stdout);
        return 0;
    case platform::StandardOption::version:
        std::fputs(platform::VersionText("qvnrpt").c_str(), stdout);
        return 0;
    case platform::StandardOption::none: break;
    }
    ReportRun run;
    LogFileSet logs;
    int code = ReportProgram(argc, argv, run, logs, stdout);
    std::fflush(stdout);
    return code;
}
