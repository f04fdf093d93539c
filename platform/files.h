// Files and folders: wildcard listing, temporary file names, free disk
// space, the program's own path, and the block file object that the log
// merge works with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// One name found by a wildcard listing.
struct DirEntry {
    std::string name;       // the name alone, no directory
    bool isDirectory = false;
};

// Lists the directory part of `pattern` (everything up to its last '/';
// the current directory when there is none) and returns the entries whose
// name matches the last component: '*' any run of characters, '?' one
// character, letters compared without regard to case (A-Z only). Names
// beginning with '.' are never returned. Byte-wise order of the names.
// A missing or unreadable directory gives an empty list.
std::vector<DirEntry> ListMatching(const std::string& pattern);

// The wildcard match alone (whole-name, case-insensitive for A-Z).
bool WildcardMatch(const std::string& pattern, const std::string& name);

// Turns every '\' of a path typed by a user into '/'.
std::string ToSlashes(std::string path);

// The temporary directory: $TMPDIR, else "/tmp/"; always ends in '/'.
std::string TempDirectory();

// Creates a new, empty, exclusive file "<dir><prefix>XXXXXX<suffix>"
// (mkstemps) and returns its path; empty text when it cannot be created.
// `dir` should end in '/' (one is added when it does not).
std::string CreateTempFile(const std::string& dir, const std::string& prefix,
                           const std::string& suffix = ".tmp");

// Free space, in bytes, of the file system holding `path` (statvfs with
// the space available to unprivileged users). When `path` does not exist
// yet its nearest existing parent is measured. -1 when it cannot be measured.
int64_t FreeDiskBytes(const std::string& path);

// The running program's own path (/proc/self/exe); empty when unknown.
std::string ModuleFileName();

// The directory part of a path, ending in '/' ("" when it has none).
std::string DirectoryOf(const std::string& path);

bool FileExists(const std::string& path);  // a regular file
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);  // anything: file, directory, FIFO, device

// Opens an existing regular file for reading. nullptr for a missing file
// and for anything that is no regular file (a directory, a FIFO, a device),
// without waiting for a FIFO's writer.
std::FILE* OpenRegularFileForReading(const std::string& path);

// Raised by File when an open, read or write fails; `error` is the errno.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& what, const std::string& path, int error)
        : std::runtime_error(what + ": " + path), path(path), error(error) {}
    std::string path;
    int error;
};

// A file opened for block access. The sharing flags of the other platform
// are accepted and have no effect here: Linux never locks a file against
// other readers or writers. Only regular files open: a directory, a FIFO or
// a device is refused at once (a FIFO is never waited for).
class File {
public:
    enum Access : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,     // create, truncating an existing file
        modeNoTruncate = 0x2000, // with modeCreate: keep an existing file's bytes
    };

    File() = default;
    // Opens or raises FileError.
    File(const std::string& path, unsigned flags);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens or raises FileError; a file still open is closed first.
    void Open(const std::string& path, unsigned flags);
    // Opens without raising; false on failure.
    bool TryOpen(const std::string& path, unsigned flags);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    uint64_t Length() const;                      // raises FileError
    size_t Read(void* buffer, size_t count);      // 0 at the end; raises FileError
    // Reads up to `count` bytes at `offset` without moving the position;
    // fewer at the end. Raises FileError.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count);
    uint64_t Position() const;                    // raises FileError
    void Write(const void* buffer, size_t count); // all bytes or FileError
    // Copies `source` from its position to its end (as long as reads return
    // bytes) onto this file at its position, inside the kernel where the
    // two file systems allow it, else through a buffer of `blockBytes`.
    // Returns the bytes copied; raises FileError when a read or a write
    // fails (what was copied before stays written). The error names this
    // file when it lacks room (ENOSPC, EDQUOT, EFBIG), else `source`.
    uint64_t CopyFrom(File& source, size_t blockBytes);
    void Close();                                 // never raises

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace platform
