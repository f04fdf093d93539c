// --help and --version.
#include "platform/standard_options.h"

#include <cstdio>
#include <cstring>

#ifndef QVN_VERSION
#error "QVN_VERSION names the release; the build defines it for this file"
#endif

namespace platform {

// Looks for a whole argument equal to --help or --version, starting after the program name, and
// prints the matching text. The scan stops at the first match, so the order of the arguments
// decides when both are given.
StandardOption FindStandardOption(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return StandardOption::help;
        if (std::strcmp(argv[i], "--version") == 0) return StandardOption::version;
    }
    return StandardOption::none;
}

std::string VersionText(const char* program) {
    return std::string(program) + " (Quorvane companions) " + QVN_VERSION + "\n";
}

bool AnswerStandardOption(int argc, const char* const* argv, const char* program,
                          const char* usageText) {
    // Nothing here ends the process: the caller must stop when this returns true and go on with
    // its own arguments when it returns false.
    switch (FindStandardOption(argc, argv)) {
    case StandardOption::help: std::fputs(usageText, stdout); return true;
    case StandardOption::version: std::fputs(VersionText(program).c_str(), stdout); return true;
    case StandardOption::none: break;
    }
    return false;
}

}  // namespace platform
