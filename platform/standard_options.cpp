// --help and --version.
#include "platform/standard_options.h"

#include <cstring>

#ifndef QVN_VERSION
#error "QVN_VERSION names the release; the build defines it for this file"
#endif

namespace platform {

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

}  // namespace platform
