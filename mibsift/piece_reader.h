// Reads a text file in pieces of at most 511 characters, the way every
// reader of the extractor takes its input: a line longer than that arrives
// as several pieces. A carriage return before a line feed is dropped, so
// files with CR LF line ends read like files with LF line ends.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace mibsift {

constexpr size_t kPieceSize = 512;  // one read: at most 511 characters and a zero
constexpr size_t kBlockSize = 64 * 1024;  // the file is read in blocks this large

class PieceReader {
public:
    // Opens `path` for reading. Anything but a regular file (a directory,
    // a pipe, a device) counts as a file that cannot be opened.
    explicit PieceReader(const std::string& path);
    ~PieceReader();
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // Reads the next piece into `piece` (kPieceSize bytes), zero terminated,
    // with its line feed when the line ended within it. False at the end of
    // the file. A zero byte in the file ends the piece's text early, as it
    // would for any C string.
    bool Next(char* piece);
    void Close();
    // Bytes of the file the pieces read so far took (line ends included).
    size_t Offset() const { return consumed; }
    // The offset of the last place in the whole file where `needle` begins,
    // or kNowhere; reads the file without moving the piece position.
    static constexpr size_t kNowhere = static_cast<size_t>(-1);
    size_t LastOccurrence(std::string_view needle) const;
    // Device and inode of the open file ({0, 0} when none is open).
    std::pair<dev_t, ino_t> Identity() const { return identity; }

private:
    // Makes at least one piece's worth of bytes (kPieceSize) available
    // from `start` on, unless the file ends first.
    void Fill();

    int fd = -1;
    std::pair<dev_t, ino_t> identity{0, 0};
    std::unique_ptr<char[]> block;  // kBlockSize bytes read ahead
    size_t start = 0;               // the unread bytes are block[start, end)
    size_t end = 0;
    size_t consumed = 0;
    bool atEnd = false;             // nothing more to read from the file
};

}  // namespace mibsift
