// BlockLineReader: reads a text file in large blocks and hands out its
// lines as views into the block, the way a bounded text-mode line read
// (fgets into a buffer of limit + 1) would cut them, without an allocation
// or a copy per line. The report programs read logs of millions of lines
// with it.
#pragma once

#include <cstddef>
#include <string_view>
#include <memory>

class BlockLineReader {
public:
    // What a piece makes of a "\r\n" line end: one "\n", as a text-mode
    // read gives it, or the two bytes as they are in the file, for readers
    // that deal with the carriage return themselves.
    enum class LineEnds { kFoldCrLf, kAsRead };

    // Reads the open descriptor `fd` from its current offset; does not own
    // it. `blockBytes` is the size of one read (the buffer grows to hold
    // the longest piece asked for).
    explicit BlockLineReader(int fd, size_t blockBytes = 1 << 20, LineEnds lineEnds = LineEnds::kFoldCrLf);

    // The next piece: at most `limit` characters (limit >= 1), up to and
    // including the next line feed. With kFoldCrLf "\r\n" reads as one
    // "\n" (and counts as one character); with kAsRead every byte is one
    // character. A lone "\r" is an ordinary character; NUL bytes are handed
    // out as they are (CutAtNul cuts a piece where a C string would end).
    // The view stays valid until the next call. False at the end of the
    // file or on a read error (Failed() tells them apart). When the file
    // ends inside a line that its writer is still appending
    // (AppendInProgress), the reader reads on for the rest of that line.
    bool NextPiece(size_t limit, std::string_view& piece);

    // True when a read failed.
    bool Failed() const { return failed; }

private:
    // Makes at least `count` bytes available from `next`, unless the file
    // ends first. Returns the bytes available.
    size_t Available(size_t count);

    // True when the end just met lies inside a line still being appended.
    bool LineStillArriving() const;

    // NextPiece for LineEnds::kAsRead.
    bool NextPieceAsRead(size_t limit, std::string_view& piece);

    int fd;
    size_t blockBytes;
    LineEnds lineEnds;
    std::unique_ptr<char[]> buffer;  // not cleared: only what is read is touched
    size_t capacity;
    size_t next = 0;  // first byte not handed out
    size_t used = 0;  // bytes of buffer holding data
    bool atEnd = false;
    bool failed = false;
    char lastRead = '\n';  // the last byte read from the file
    int appendRounds = 0;   // reads on past an end inside a line
};

// The piece's text as a C string sees it: cut at its first NUL byte.
std::string_view CutAtNul(std::string_view piece);
