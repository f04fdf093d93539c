// The block line reader.
#include "statrpt/block_line_reader.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first line feed of [from, to), or null. Lines are short: sixteen
// bytes at a time in the loop itself beats a call per line.
const char* FindLineFeed(const char* from, const char* to) {
    const char* p = from;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; to - p >= 16; p += 16) {
        const unsigned bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lineFeed)));
        if (bits != 0) return p + __builtin_ctz(bits);
    }
#endif
    for (; p < to; ++p) {
        if (*p == '\n') return p;
    }
    return nullptr;
}

}  // namespace

BlockLineReader::BlockLineReader(size_t pieceLimit, size_t blockSize)
    : pieceLimit(pieceLimit < 1 ? 1 : pieceLimit), blockSize(blockSize < 1 ? 1 : blockSize) {}

BlockLineReader::~BlockLineReader() {
    if (file) std::fclose(file);
}

bool BlockLineReader::Open(const std::string& path) {
    if (file) std::fclose(file);
    file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    std::setvbuf(file, nullptr, _IONBF, 0);  // blocks go straight into our buffer
    if (!buffer) buffer.reset(new char[blockSize + pieceLimit]);
    at = end = nextNul = 0;
    atEnd = false;
    return true;
}

void BlockLineReader::Fill() {
    if (atEnd || end - at >= pieceLimit) return;
    // Keep the unread bytes and read behind them.
    std::memmove(buffer.get(), buffer.get() + at, end - at);
    end -= at;
    nextNul -= at;
    at = 0;
    const size_t capacity = blockSize + pieceLimit;
    while (!atEnd && end < pieceLimit) {
        const size_t got = std::fread(buffer.get() + end, 1, capacity - end, file);
        if (got == 0) {
            atEnd = true;  // the end of the file, or a read error: either ends the lines
            break;
        }
        end += got;
    }
    // The bytes read since nextNul was last looked for.
    if (nextNul >= end || buffer[nextNul] != '\0') {
        const void* nul = std::memchr(buffer.get() + at, '\0', end - at);
        nextNul = nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer.get()) : end;
    }
}

bool BlockLineReader::Next(const char*& piece, size_t& size) {
    if (!file) return false;
    if (end - at < pieceLimit) Fill();
    if (at >= end) return false;
    const char* start = buffer.get() + at;
    const size_t window = end - at < pieceLimit ? end - at : pieceLimit;
    const char* lineFeed = FindLineFeed(start, start + window);
    const size_t length = lineFeed ? static_cast<size_t>(lineFeed - start) + 1 : window;
    size = length;
    if (nextNul < at + length) {
        size = nextNul - at;
        // Look for the NUL after this piece.
        const size_t from = at + length;
        const void* nul = std::memchr(buffer.get() + from, '\0', end - from);
        nextNul = nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer.get()) : end;
    }
    at += length;
    piece = start;
    return true;
}
