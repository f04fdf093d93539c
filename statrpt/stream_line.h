// StreamLine: copies whole cache lines with stores that pass the cache by,
// for text that another pass or another processor reads next, so it does
// not push out what this one is using.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr size_t kCacheLine = 64;

// Copies a line of 64 bytes (both ends aligned to 64) past the cache.
inline void StreamLine(char* to, const char* from) {
#if defined(__SSE2__)
    for (size_t i = 0; i < kCacheLine; i += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
#else
    std::memcpy(to, from, kCacheLine);
#endif
}

// Lines written past the cache reach memory before what is stored after.
inline void SettleStreamedLines() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
