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
    // be opened (no file is open then).
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes all `size` bytes at the end of the file in one write where the
    // system allows (a short or interrupted write is continued). False when
    // the system refused some of them.
    bool Append(const char* data, size_t size);
    void Close();

private:
    int fd_ = -1;
};

}  // namespace platform
