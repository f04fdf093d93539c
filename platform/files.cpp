// Files and folders on Linux: wildcard listing, exclusive temporary files,
// statvfs free space, /proc/self/exe, and the block file object.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/text.h"

namespace platform {

// Wraps the POSIX file calls in two layers: free functions that answer with an empty value, null,
// false or -1 on failure, and a File object that throws FileError with the errno. Listing feeds
// each directory entry through the wildcard matcher. Both ways of opening accept regular files
// only and switch back to blocking mode afterwards. Reads and writes go on after signals and short
// transfers, so callers see whole blocks except at the end of a file.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    // Iterative match with one backtrack point for the last '*'.
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            // Lets the last star swallow one more character and tries the rest of the pattern
            // again. With "*Main.qvm" and "MyMain.qvm", the first M matches, "a" fails against
            // "y", and the retries move the start to the second M. Earlier stars need no retry, as
            // the last one can absorb whatever they could.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<DirEntry> ListMatching(const std::string& pattern) {
    std::vector<DirEntry> found;
    size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (dir.empty()) dir.assign(1, '/');
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be opened gives the same empty list as one without matches.
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Skips "." and "..", and with them all hidden files, even when the mask itself begins
        // with a dot.
        if (name.empty() || name[0] == '.') continue;
        if (!WildcardMatch(mask, name)) continue;
        DirEntry entry;
        entry.name = name;
        // The entry type saves a stat call per file. Only links and file systems that report no
        // type need the lookup, which follows a link to its target.
        if (e->d_type == DT_DIR) {
            entry.isDirectory = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            std::string full = dir;
            if (full.back() != '/') full += '/';
            entry.isDirectory = DirectoryExists(full + name);
        }
        found.push_back(std::move(entry));
    }
    closedir(d);
    // readdir promises no order. The sort is by byte value, so upper case comes before lower case.
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return found;
}

std::string ToSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string TempDirectory() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t) ? t : "/tmp/";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string CreateTempFile(const std::string& dir, const std::string& prefix,
                           const std::string& suffix) {
    std::string base = dir.empty() ? "./" : dir;
    if (base.back() != '/') base += '/';
    std::string templ = base + prefix + "XXXXXX" + suffix;
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // The suffix length tells mkstemps where the six X characters end. The file is created here,
    // so the name is already taken when it is returned; it stays behind, empty, until the caller
    // removes it.
    int fd = mkstemps(buf.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    close(fd);
    return buf.data();
}

int64_t FreeDiskBytes(const std::string& path) {
    // Works for a path that is yet to be created. If only "/data" exists, "/data/new/out.pdf" is
    // shortened to "/data/new" and then to "/data". A relative path ends at "." and an absolute
    // one at "/".
    std::string probe = path.empty() ? "." : path;
    // Walk up to the nearest existing parent.
    for (int guard = 0; guard < 4096; ++guard) {
        struct stat st;
        if (stat(probe.c_str(), &st) == 0) break;
        while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
        size_t slash = probe.rfind('/');
        if (slash == std::string::npos) {
            probe.assign(1, '.');
        } else if (slash == 0) {
            probe.assign(1, '/');
        } else {
            probe.resize(slash);
        }
    }
    struct statvfs vfs;
    if (statvfs(probe.c_str(), &vfs) != 0) return -1;
    // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize, so space
    // reserved for root is left out.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

std::string ModuleFileName() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length has to be passed along.
    return std::string(buf, static_cast<size_t>(n));
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // The slash stays on, so a file name can be appended directly: "/a/b.txt" gives "/a/". A bare
    // name gives an empty string, which CreateTempFile takes as the current folder.
    return path.substr(0, slash + 1);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenRegularFileForReading(const std::string& path) {
    int fd;
    do {
        // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before its type
        // could be checked.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor, and fclose closes both. Only when fdopen fails
    // must it be closed by hand.
    std::FILE* file = ::fdopen(fd, "r");
    if (!file) ::close(fd);
    return file;
}

File::File(const std::string& path, unsigned flags) { Open(path, flags); }

File::~File() { Close(); }

void File::Open(const std::string& path, unsigned flags) {
    if (!TryOpen(path, flags)) throw FileError("cannot open", path, errno);
}

bool File::TryOpen(const std::string& path, unsigned flags) {
    // The old file is closed before the new one is tried, so a failed open leaves the object
    // closed with an empty path.
    Close();
    int oflags = O_CLOEXEC;
    if (flags & modeReadWrite) {
        oflags |= O_RDWR;
    } else if (flags & modeWrite) {
        oflags |= O_WRONLY;
    } else {
        oflags |= O_RDONLY;
    }
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
    }
    // Non-blocking, so that a FIFO opens (or fails) at once and is then
    // refused like every other file that is no regular file.
    int fd;
    do {
        fd = ::open(path.c_str(), oflags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        // Set after close, which may change errno itself. Open puts this value into its exception.
        errno = error;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    return true;
}

uint64_t File::Length() const {
    struct stat st;
    if (fd_ < 0) throw FileError("file not open", path_, EBADF);
    if (fstat(fd_, &st) != 0) throw FileError("cannot measure", path_, errno);
    return static_cast<uint64_t>(st.st_size);
}

namespace {
// Reads until `count` bytes have come or the file ends, again after a
// signal; `readSome(out, want, done)` is one read(2) or pread(2).
template <typename ReadSome>
size_t ReadFullOrToEnd(const std::string& path, void* buffer, size_t count, ReadSome readSome) {
    // A result below `count` therefore means the end of the file, not a short read. An error
    // throws even when some bytes have already arrived.
    char* out = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < count) {
        ssize_t n = readSome(out + total, count - total, total);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("cannot read", path, errno);
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}
}  // namespace

size_t File::Read(void* buffer, size_t count) {
    if (fd_ < 0) throw FileError("file not open", path_, EBADF);
    return ReadFullOrToEnd(path_, buffer, count, [this](char* out, size_t want, size_t) {
        return ::read(fd_, out, want);
    });
}

size_t File::ReadAt(uint64_t offset, void* buffer, size_t count) {
    if (fd_ < 0) throw FileError("file not open", path_, EBADF);
    // pread leaves the file position alone, so ReadAt can be mixed with Read. The bytes already
    // done are added to the offset for each further piece.
    return ReadFullOrToEnd(path_, buffer, count, [this, offset](char* out, size_t want, size_t done) {
        return ::pread(fd_, out, want, static_cast<off_t>(offset + done));
    });
}

uint64_t File::Position() const {
    if (fd_ < 0) throw FileError("file not open", path_, EBADF);
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) throw FileError("cannot seek", path_, errno);
    return static_cast<uint64_t>(at);
}

void File::Write(const void* buffer, size_t count) {
    if (fd_ < 0) throw FileError("file not open", path_, EBADF);
    const char* in = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < count) {
        ssize_t n = ::write(fd_, in + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("cannot write", path_, errno);
        }
        // A write of zero bytes makes no progress and would loop forever, so it is treated as a
        // full disk.
        if (n == 0) throw FileError("cannot write", path_, ENOSPC);
        total += static_cast<size_t>(n);
    }
}

uint64_t File::CopyFrom(File& source, size_t blockBytes) {
    if (fd_ < 0) throw FileError("file not open", path_, EBADF);
    if (source.fd_ < 0) throw FileError("file not open", source.path_, EBADF);
    uint64_t total = 0;
    for (;;) {
        // The null offsets make the kernel use and advance both files' own positions. Copying thus
        // starts where each file stands, and the loop below can take over after a partial copy
        // without losing or repeating bytes.
        ssize_t n = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, size_t{1} << 30, 0);
        if (n > 0) {
            total += static_cast<uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Some file systems cannot copy between them (or report an empty
        // file they cannot copy from): the plain loop below then finishes.
        bool unsupported = n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                     errno == EOPNOTSUPP || errno == EPERM);
        if (n < 0 && !unsupported) {
            bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
            // Errors about space or size concern the target, so they name this file; the others
            // name the source.
            throw FileError("cannot copy", full ? path_ : source.path_, errno);
        }
        // Zero after some progress is the end of the source. Zero at the very start may also mean
        // an unsupported file, so the read loop decides: a truly empty source ends there at once
        // with a total of 0.
        if (n == 0 && total > 0) return total;
        break;
    }
    std::vector<char> block(blockBytes > 0 ? blockBytes : 65536);
    size_t count;
    while ((count = source.Read(block.data(), block.size())) > 0) {
        Write(block.data(), count);
        total += count;
    }
    return total;
}

// May be called repeatedly, as TryOpen and the destructor do. The path is cleared too, so "file
// not open" errors after it carry no name.
void File::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace platform
