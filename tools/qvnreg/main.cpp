// qvnreg: the registry tool (see reg_tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/standard_options.h"
#include "tools/qvnreg/reg_tool.h"

// A help option is turned into "/?", which RunRegCommand answers with the usage; the version is
// printed here without running a command. The command's status becomes the exit status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (platform::FindStandardOption(argc, argv)) {
    case platform::StandardOption::help: args = {"/?"}; break;
    case platform::StandardOption::version: std::cout << platform::VersionText("qvnreg"); return 0;
    case platform::StandardOption::none: break;
    }
    return qvnreg::RunRegCommand(args, std::cin, std::cout, std::cerr);
}
