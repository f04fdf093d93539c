// TextBlock: sixteen bytes of a text compared with a few characters at
// once, one bit per byte, so that normalising looks for the tabs, the line
// end and the characters its words are anchored at in one pass over a line
// instead of one search per character (SSE2 where the machine has it, a
// plain loop elsewhere).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Up to sixteen characters looked for together (TextBlock::MatchesAnyOf),
// or, with a second character each, up to sixteen pairs of adjacent
// characters (TextBlock::MatchesPairs).
class CharSet {
public:
    static constexpr size_t kLimit = 16;
    // The first kLimit characters of `chars` count; character i of `seconds`
    // (when given) is the one that follows character i in its pair.
    explicit CharSet(std::string_view chars, std::string_view seconds = {}) {
        count = chars.size() < kLimit ? chars.size() : kLimit;
        for (size_t i = 0; i < count; ++i) {
            Set(each[i], chars[i]);
            Set(second[i], i < seconds.size() ? seconds[i] : '\0');
        }
    }

private:
    friend class TextBlock;
#if defined(__SSE2__)
    static void Set(__m128i& to, char c) { to = _mm_set1_epi8(c); }
    __m128i each[kLimit];
    __m128i second[kLimit];
#else
    static void Set(char& to, char c) { to = c; }
    char each[kLimit];
    char second[kLimit];
#endif
    size_t count;
};

class TextBlock {
public:
    static constexpr size_t kSize = 16;

    // The bytes of `text` from `at` (at < text.size()) to at + 16 or to the
    // text's end; the bits of bytes past the end stay clear.
    TextBlock(std::string_view text, size_t at) {
        size_t left = text.size() - at;
        if (left >= kSize) {
            Load(text.data() + at);
            // The block one byte further, for pairs, unless it would reach
            // past the text.
            if (left > kSize) after = text.data() + at + 1;
        } else if (text.size() >= kSize) {
            // The text's last sixteen bytes, shifted so that bit 0 is `at`.
            Load(text.data() + text.size() - kSize);
            shift = static_cast<unsigned>(kSize - left);
            valid = (1u << left) - 1;
        } else {
            char padded[kSize] = {};
            std::memcpy(padded, text.data() + at, left);
            Load(padded);
            valid = (1u << left) - 1;
        }
    }

    // Bit i set when byte at + i is one of `chars`.
    template <typename... Chars>
    uint32_t Matches(Chars... chars) const {
#if defined(__SSE2__)
        __m128i equal = _mm_setzero_si128();
        ((equal = _mm_or_si128(equal, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(chars)))), ...);
        uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(equal));
#else
        uint32_t bits = 0;
        for (size_t i = 0; i < kSize; ++i) bits |= uint32_t{((bytes[i] == chars) || ...)} << i;
#endif
        return (bits >> shift) & valid;
    }

    // Bit i set when byte at + i is one of the characters of `set`.
    uint32_t MatchesAnyOf(const CharSet& set) const {
#if defined(__SSE2__)
        __m128i equal = _mm_setzero_si128();
        for (size_t c = 0; c < set.count; ++c)
            equal = _mm_or_si128(equal, _mm_cmpeq_epi8(bytes, set.each[c]));
        uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(equal));
#else
        uint32_t bits = 0;
        for (size_t i = 0; i < kSize; ++i)
            if (std::memchr(set.each, bytes[i], set.count)) bits |= uint32_t{1} << i;
#endif
        return (bits >> shift) & valid;
    }

    // Bit i set when byte at + i and the byte after it are one of the pairs
    // of `set` (a pair never starts at the text's last byte).
    uint32_t MatchesPairs(const CharSet& set) const {
#if defined(__SSE2__)
        // The following bytes, lane by lane: a load one byte further, or at
        // the text's end this block moved down a byte (the last lane empty).
        __m128i next = after ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(after))
                             : _mm_srli_si128(bytes, 1);
        __m128i equal = _mm_setzero_si128();
        for (size_t c = 0; c < set.count; ++c)
            equal = _mm_or_si128(equal, _mm_and_si128(_mm_cmpeq_epi8(bytes, set.each[c]),
                                                      _mm_cmpeq_epi8(next, set.second[c])));
        uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(equal));
#else
        uint32_t bits = 0;
        for (size_t i = 0; i < kSize; ++i) {
            char next = after ? after[i] : i + 1 < kSize ? bytes[i + 1] : '\0';
            for (size_t c = 0; c < set.count; ++c)
                if (bytes[i] == set.each[c] && next == set.second[c]) bits |= uint32_t{1} << i;
        }
#endif
        return (bits >> shift) & valid;
    }

private:
    void Load(const char* from) {
#if defined(__SSE2__)
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
#else
        std::memcpy(bytes, from, kSize);
#endif
    }

#if defined(__SSE2__)
    __m128i bytes;
#else
    char bytes[kSize];
#endif
    const char* after = nullptr;  // the text from at + 1, when 16 bytes are there
    unsigned shift = 0;
    uint32_t valid = 0xFFFF;
};
