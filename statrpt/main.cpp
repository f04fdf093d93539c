// qvnstat: performance reports from the monitor's statistics log.
#include <cstdio>
#include <string>
#include <vector>

#include "monlog/log_file_set.h"
#include "platform/standard_options.h"
#include "statrpt/stat_driver.h"

// Ends with status 0 once a standard option is answered; otherwise RunQvnstat gets the arguments
// without the program name and its result becomes the exit status.
int main(int argc, char** argv) {
    if (platform::AnswerStandardOption(argc, argv, "qvnstat", kStatUsageText)) return 0;
    LogFileSet logFiles;
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunQvnstat(args, logFiles);
}
