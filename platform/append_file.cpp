// Append-only files over open(O_APPEND) and write.
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// Keeps one descriptor open in append mode, so the system places each write at the current end of
// the file, also after TrimEnd has shortened it. Append loops until all bytes are out or an error
// stops it.
AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
    Close();
    path_ = path;
    // The permissions a C stream opened with "a" gets: 0666 less the umask.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
}

bool AppendFile::Append(const char* data, size_t size, size_t* written) {
    size_t done = 0;
    if (written) *written = 0;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (done < size) {
        ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            // A signal before any byte was written is no failure, and the same piece is tried
            // again.
            if (errno == EINTR) continue;
            error_ = errno;
            if (written) *written = done;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (written) *written = done;
    return true;
}

bool AppendFile::TrimEnd(size_t bytes) {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    off_t end = st.st_size - static_cast<off_t>(bytes);
    // Cutting 4 bytes from 11 leaves 7; asking for 100 gives a negative end and leaves the file
    // untouched.
    return end >= 0 && ::ftruncate(fd_, end) == 0;
}

bool AppendFile::Unlinked() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

void AppendFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
