// qvnstat: performance reports from the monitor's statistics log.
#include <string>
#include <vector>

#include "monlog/log_file_set.h"
#include "statrpt/stat_driver.h"

int main(int argc, char** argv) {
    LogFileSet logFiles;
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunQvnstat(args, logFiles);
}
