// qvnreg: the registry tool (see reg_tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "tools/qvnreg/reg_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return qvnreg::RunRegCommand(args, std::cin, std::cout, std::cerr);
}
