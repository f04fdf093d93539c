// Reference extractor for the differential tests (mibsift_test only): the
// slow, plainly correct implementation the program must agree with byte for
// byte. What follows describes it as it describes the program.
// Reads a text file in pieces of at most 511 characters, the way every
// reader of the extractor takes its input: a line longer than that arrives
// as several pieces. A carriage return before a line feed is dropped, so
// files with CR LF line ends read like files with LF line ends.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <utility>

namespace mibsift::reference {

constexpr size_t kPieceSize = 512;  // one read: at most 511 characters and a zero

class PieceReader {
public:
    // Opens `path` for reading. Anything but a regular file (a directory,
    // a pipe, a device) counts as a file that cannot be opened.
    explicit PieceReader(const std::string& path);
    ~PieceReader();
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    bool IsOpen() const { return file != nullptr; }
    // Reads the next piece into `piece` (kPieceSize bytes), zero terminated,
    // with its line feed when the line ended within it. False at the end of
    // the file. A zero byte in the file ends the piece's text early, as it
    // would for any C string.
    bool Next(char* piece);
    void Close();
    // Device and inode of the open file ({0, 0} when none is open).
    std::pair<dev_t, ino_t> Identity() const { return identity; }

private:
    std::FILE* file = nullptr;
    std::pair<dev_t, ino_t> identity{0, 0};
};

}  // namespace mibsift::reference
