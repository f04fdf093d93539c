// qvnrpt: event detail report, downtime summary or export of the monitor's
// event log for one map and one period, on standard output.
#include <cstdio>

#include "eventrpt/driver.h"
#include "monlog/log_file_set.h"
#include "platform/standard_options.h"

int main(int argc, char** argv) {
    if (platform::AnswerStandardOption(argc, argv, "qvnrpt", kUsageText)) return 0;
    // The detail report writes tens of megabytes: in large writes, not in
    // one per device or per piece of it.
    static char outputBuffer[1 << 20];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    ReportRun run;
    LogFileSet logs;
    int code = ReportProgram(argc, argv, run, logs, stdout);
    std::fflush(stdout);
    return code;
}
