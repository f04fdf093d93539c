// BlockLineReader: reads a text file in large blocks and hands out its
// lines in the pieces a bounded line read makes of them, without an
// allocation or a copy per line. Written for the statistics log; nothing in
// it is particular to that log, so any program that reads logs a bounded
// line at a time can share it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class BlockLineReader {
public:
    // `pieceLimit` is the most characters one piece holds (the line
    // buffer's size less its terminating NUL); `blockSize` the size of one
    // file read. Both at least 1.
    explicit BlockLineReader(size_t pieceLimit, size_t blockSize = kDefaultBlockSize);
    ~BlockLineReader();
    BlockLineReader(const BlockLineReader&) = delete;
    BlockLineReader& operator=(const BlockLineReader&) = delete;

    // Opens `path` for reading; false when it cannot be opened.
    bool Open(const std::string& path);

    // The next piece of the file: the bytes up to and including the next
    // line feed, at most pieceLimit of them (a longer line comes as several
    // pieces), then cut before its first NUL byte; the bytes of the piece
    // after that NUL are dropped. This is what a line read into a buffer of
    // pieceLimit + 1 bytes leaves as a text. The piece stays valid until the
    // next call. False at the end of the file, also after a read error.
    bool Next(const char*& piece, size_t& size);

    static constexpr size_t kDefaultBlockSize = 1 << 20;

private:
    // Reads until at least pieceLimit bytes follow `at` or the file ends.
    void Fill();

    size_t pieceLimit;
    size_t blockSize;
    std::FILE* file = nullptr;
    std::unique_ptr<char[]> buffer;  // blockSize + pieceLimit bytes
    size_t at = 0;                   // start of the next piece in buffer
    size_t end = 0;                  // end of the bytes read
    size_t nextNul = 0;              // first NUL at or after `at`, or `end`
    bool atEnd = false;              // the file has no more bytes
};
