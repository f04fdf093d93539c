// Replays the saved inputs of one fuzz target through its entry function:
// every file of the folders QVN_FUZZ_REPLAY_DIRS names ("|"-separated: the
// target's regression cases, then its seeds). A crash, a sanitizer report or
// a failed check in the entry function fails the test; SCOPED_TRACE names
// the file that did it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/test_environment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

std::vector<std::string> ReplayFiles() {
    std::vector<std::string> files;
    std::string dirs = QVN_FUZZ_REPLAY_DIRS;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find('|', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path dir = dirs.substr(start, end - start);
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_directory(dir, ec)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
                if (entry.is_regular_file()) files.push_back(entry.path().string());
            }
        }
        start = end + 1;
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzReplay, EverySavedInputRunsCleanly) {
    if (LLVMFuzzerInitialize != nullptr) {
        int argc = 0;
        char** argv = nullptr;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<std::string> files = ReplayFiles();
    if (files.empty()) GTEST_SKIP() << "no saved inputs for this target yet";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string bytes = testsupport::ReadFile(file);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

}  // namespace
