// Export files written through a temporary sibling and a rename.
#include "reportengine/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace reportengine {

// Puts bytes on disk in three moves: make the directory, write a temporary file beside the target,
// rename it over the target. WriteExportFile calls MakeParentDirectory first because the temporary
// file needs that same directory. Every failure after the open passes through one exit that
// removes the temporary file.
bool MakeParentDirectory(const std::string& path, std::string* error) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    // An error counts only when no directory is there afterwards.
    if (ec && !std::filesystem::is_directory(parent)) {
        *error = "cannot create directory " + parent.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool WriteExportFile(const std::string& path, const std::string& bytes, std::string* error) {
    if (!MakeParentDirectory(path, error)) return false;
    // A name of this process and call, created exclusively, with the
    // permissions any new file of the user gets.
    static std::atomic<unsigned> serial{0};
    // The first call in process 4711 for a.rtf uses a.rtf.part4711-1, the next one ends in -2.
    std::string temporary = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    int failure = 0;
    while (left > 0 && !failure) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so ENOSPC stands in and the loop cannot spin.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // A failed close counts too, but an earlier write error keeps its own message.
    if (close(fd) != 0 && !failure) failure = errno;
    if (!failure && rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    if (failure) {
        unlink(temporary.c_str());
        *error = "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace reportengine
