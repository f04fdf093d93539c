// qvnsim: writes simulated monitor logs, or merges weekly log files.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/standard_options.h"
#include "tools/qvnsim/command_line.h"

// Offers the arguments to the standard options first, then parses and runs them as a command line.
// A parse failure prints the error and usage to stderr and exits with 1; otherwise the run's
// result is the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (platform::AnswerStandardOption(argc, argv, "qvnsim", qvnsim::kUsage)) return 0;
    qvnsim::CommandLine line;
    std::string error;
    if (!qvnsim::ParseCommandLine(args, line, error)) {
        std::fprintf(stderr, "qvnsim: %s\n%s", error.c_str(), qvnsim::kUsage);
        return 1;
    }
    return qvnsim::RunCommandLine(line, stdout, stderr);
}
