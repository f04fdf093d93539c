// qvnsim: writes simulated monitor logs, or merges weekly log files.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/standard_options.h"
#include "tools/qvnsim/command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (platform::FindStandardOption(argc, argv)) {
    case platform::StandardOption::help:
        std::fputs(qvnsim::kUsage, stdout);
        return 0;
    case platform::StandardOption::version:
        std::fputs(platform::VersionText("qvnsim").c_str(), stdout);
        return 0;
    case platform::StandardOption::none: break;
    }
    qvnsim::CommandLine line;
    std::string error;
    if (!qvnsim::ParseCommandLine(args, line, error)) {
        std::fprintf(stderr, "qvnsim: %s\n%s", error.c_str(), qvnsim::kUsage);
        return 1;
    }
    return qvnsim::RunCommandLine(line, stdout, stderr);
}
