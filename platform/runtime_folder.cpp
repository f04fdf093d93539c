// The private runtime folder: mkdtemp, setenv, and removal at the end.
#include "platform/runtime_folder.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace platform {

PrivateRuntimeFolder::PrivateRuntimeFolder() {
    const char* current = std::getenv("XDG_RUNTIME_DIR");
    if (current && *current) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    std::string pattern = base + "qvn-runtime-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700, as Qt requires of it.
    if (!::mkdtemp(name.data())) return;
    path = name.data();
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace platform
