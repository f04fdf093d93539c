// A file that is only ever appended to, written straight through to the
// system (no buffer in the process): what an Append call returns has reached
// the file, so nothing is held in memory between two calls. The receiver's
// weekly log files are written this way, a whole batch of lines per call.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` for appending, creating it when missing (never
    // truncated); a file still open is closed first. False when it cannot
    // be opened (no file is open then, and Error says why).
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // The path of the last Open, whether it succeeded or not.
    const std::string& Path() const { return path_; }
    // Writes all `size` bytes at the end of the file in one write where the
    // system allows (a short or interrupted write is continued). False when
    // the system refused some of them (a full disk): *written (when given)
    // then says how many of the first bytes did reach the file, and Error
    // why the rest did not.
    bool Append(const char* data, size_t size, size_t* written = nullptr);
    // Cuts the last `bytes` bytes off the file: what a refused Append left
    // of a piece that must be whole or absent. False when it cannot.
    bool TrimEnd(size_t bytes);
    // True when the open file has no name any more (it, or its folder, was
    // removed): what is appended to it then is lost with it.
    bool Unlinked() const;
    // The errno of the last failed Open or Append; 0 before any failure.
    int Error() const { return error_; }
    void Close();

private:
    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

}  // namespace platform
