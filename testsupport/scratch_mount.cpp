// tmpfs mounts for tests, in a private mount namespace where one can be had.
#include "testsupport/scratch_mount.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {
// Moves this process into a mount namespace of its own, once; mounts
// then vanish with the process. Where that is not allowed (several
// threads, no privilege) the mount is made where the process stands.
void PrivateMounts() {
    static bool done = false;
    if (done) return;
    done = true;
    if (unshare(CLONE_NEWNS) == 0) mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}
}  // namespace

ScratchMount::ScratchMount(const std::string& dir, int kilobytes, bool readOnly) : dir(dir) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    PrivateMounts();
    std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    if (mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0) {
        mounted = true;
    } else {
        skipReason = "cannot mount a tmpfs on " + dir + " (" + std::strerror(errno) +
                     "): the test needs root or CAP_SYS_ADMIN";
    }
}

ScratchMount::~ScratchMount() {
    if (mounted) umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace testsupport
