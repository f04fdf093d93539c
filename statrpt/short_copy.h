// CopyShort: copies the few bytes of a field or a line with a few
// fixed-size moves. For the sizes of log fields a block copy costs more to
// start than to run; the one-pass reader copies millions of them.
#pragma once

#include <cstddef>
#include <cstring>

// Copies `size` bytes from `from` to `to` (not overlapping); reads and
// writes only those bytes.
inline void CopyShort(char* to, const char* from, size_t size) {
    while (size > 16) {
        std::memcpy(to, from, 16);
        to += 16;
        from += 16;
        size -= 16;
    }
    if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}
