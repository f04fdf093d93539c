// A small file system of its own for a test: a tmpfs of a few kilobytes
// (a disk that fills up) or a read-only one (a folder nobody can write
// in, also for root). Mounted in a mount namespace private to the test
// process, so that a test that dies leaves no mount behind.
#pragma once

#include <string>

namespace testsupport {

class ScratchMount {
public:
    // Creates the folder `dir` and mounts a tmpfs of `kilobytes` on it,
    // read-only when `readOnly`. Check Mounted(); when it is false,
    // SkipReason() says why (for GTEST_SKIP).
    ScratchMount(const std::string& dir, int kilobytes, bool readOnly = false);
    // Unmounts (lazily, so an open file cannot keep it).
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return mounted; }
    const std::string& SkipReason() const { return skipReason; }

private:
    std::string dir;
    bool mounted = false;
    std::string skipReason;
};

}  // namespace testsupport
