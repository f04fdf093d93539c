// mibsift: extracts object identifiers and trap definitions from MIB files
// into mib.txt, traps.txt and defs.txt in the current directory.
#include <cstdio>
#include <string>
#include <vector>

#include "mibsift/driver.h"
#include "platform/standard_options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    mibsift::MibRun mib;
    switch (platform::FindStandardOption(argc, argv)) {
    case platform::StandardOption::help:
        // The program's own usage request ("/?"), which reads and writes no
        // data file; asked for, it is no failure.
        mibsift::RunMibSift(mib, {args[0], "/?"});
        std::fflush(stdout);
        return 0;
    case platform::StandardOption::version:
        std::fputs(platform::VersionText("mibsift").c_str(), stdout);
        return 0;
    case platform::StandardOption::none: break;
    }
    int code = mibsift::RunMibSift(mib, args);
    std::fflush(stdout);
    return code;
}
