// Block reads cut into bounded text-mode pieces.
#include "monlog/block_line_reader.h"

#include "monlog/append_in_progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first line feed of the `size` bytes at `text`, or null. A log line
// is short: its first 64 bytes are searched in place, sixteen at a time,
// which costs less than the call of a general search; the rest, if any,
// goes to memchr.
const char* FindLineFeed(const char* text, size_t size) {
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; at + 16 <= size && at < 64; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
        if (found != 0) return text + at + __builtin_ctz(found);
    }
#endif
    if (at == size) return nullptr;
    return static_cast<const char*>(std::memchr(text + at, '\n', size - at));
}

}  // namespace

BlockLineReader::BlockLineReader(int fd, size_t blockBytes, LineEnds lineEnds)
    : fd(fd),
      blockBytes(blockBytes < 4096 ? 4096 : blockBytes),
      lineEnds(lineEnds),
      buffer(new char[this->blockBytes]),
      capacity(this->blockBytes) {}

size_t BlockLineReader::Available(size_t count) {
    while (used - next < count && !atEnd && !failed) {
        if (next > 0) {
            // Keep the unread tail at the start of the buffer.
            std::memmove(buffer.get(), buffer.get() + next, used - next);
            used -= next;
            next = 0;
        }
        if (capacity < count + blockBytes / 2) {
            std::unique_ptr<char[]> larger(new char[count + blockBytes]);
            std::memcpy(larger.get(), buffer.get(), used);
            buffer = std::move(larger);
            capacity = count + blockBytes;
        }
        ssize_t n = ::read(fd, buffer.get() + used, capacity - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
        } else if (n == 0) {
            if (appendRounds < kAppendRounds && LineStillArriving()) {
                ++appendRounds;
                continue;
            }
            atEnd = true;
        } else {
            used += static_cast<size_t>(n);
            lastRead = buffer[used - 1];
        }
    }
    return used - next;
}

bool BlockLineReader::LineStillArriving() const {
    off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0) return false;
    return AppendInProgress(static_cast<uint64_t>(end), lastRead, [this]() -> int64_t {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        return static_cast<int64_t>(st.st_size);
    });
}

bool BlockLineReader::NextPiece(size_t limit, std::string_view& piece) {
    if (limit == 0) return false;
    if (lineEnds == LineEnds::kAsRead) return NextPieceAsRead(limit, piece);
    // A piece of `limit` characters may take limit + 1 bytes when it ends
    // in "\r\n". Only near the end of the bytes read is there more to read.
    size_t available = used - next;
    if (available <= limit) available = Available(limit + 1);
    if (available == 0) return false;
    char* start = buffer.get() + next;
    size_t window = available < limit + 1 ? available : limit + 1;
    const char* lf = FindLineFeed(start, window);
    size_t length;
    if (lf) {
        size_t end = static_cast<size_t>(lf - start);  // offset of the line feed
        bool crlf = end > 0 && start[end - 1] == '\r';
        if (end + 1 <= limit || (end == limit && crlf)) {
            next += end + 1;
            if (crlf) {
                start[end - 1] = '\n';
                piece = std::string_view(start, end);
            } else {
                piece = std::string_view(start, end + 1);
            }
            return true;
        }
    }
    length = available < limit ? available : limit;
    next += length;
    piece = std::string_view(start, length);
    return true;
}

bool BlockLineReader::NextPieceAsRead(size_t limit, std::string_view& piece) {
    size_t available = Available(limit);
    if (available == 0) return false;
    const char* start = buffer.get() + next;
    size_t length = available < limit ? available : limit;
    const char* lf = FindLineFeed(start, length);
    if (lf) length = static_cast<size_t>(lf - start) + 1;
    next += length;
    piece = std::string_view(start, length);
    return true;
}

std::string_view CutAtNul(std::string_view piece) {
    const void* nul = piece.empty() ? nullptr : std::memchr(piece.data(), '\0', piece.size());
    return nul ? piece.substr(0, static_cast<const char*>(nul) - piece.data()) : piece;
}
