// qvnrpt: event detail report, downtime summary or export of the monitor's
// event log for one map and one period, on standard output.
#include <cstdio>

#include "eventrpt/driver.h"
#include "monlog/log_file_set.h"
#include "platform/standard_options.h"

int main(int argc, char** argv) {
    if (platform::AnswerStandardOption(argc, argv, "qvnrpt", kUsageText)) return 0;
    ReportRun run;
    LogFileSet logs;
    int code = ReportProgram(argc, argv, run, logs, stdout);
    std::fflush(stdout);
    return code;
}
