// mibsift: extracts object identifiers and trap definitions from MIB files
// into mib.txt, traps.txt and defs.txt in the current directory.
#include <cstdio>
#include <string>
#include <vector>

#include "mibsift/driver.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    mibsift::MibRun mib;
    int code = mibsift::RunMibSift(mib, args);
    std::fflush(stdout);
    return code;
}
