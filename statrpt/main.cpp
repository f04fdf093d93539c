// qvnstat: performance reports from the monitor's statistics log.
#include <cstdio>
#include <string>
#include <vector>

#include "monlog/log_file_set.h"
#include "platform/standard_options.h"
#include "statrpt/stat_driver.h"

int main(int argc, char** argv) {
    switch (platform::FindStandardOption(argc, argv)) {
    case platform::StandardOption::help:
        std::fputs(kStatUsageText, stdout);
        return 0;
    case platform::StandardOption::version:
        std::fputs(platform::VersionText("qvnstat").c_str(), stdout);
        return 0;
    case platform::StandardOption::none: break;
    }
    LogFileSet logFiles;
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunQvnstat(args, logFiles);
}
