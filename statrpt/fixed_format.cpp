// Fixed-point number texts without the general formatter.
#include "statrpt/fixed_format.h"

#include <cmath>
#include <cstring>

namespace {

// Writes the spaces that right-align the `length` characters at `text` in
// `width`, then the characters; returns the total length.
size_t Place(char* to, const char* text, size_t length, int width) {
    size_t at = 0;
    for (; static_cast<int>(at + length) < width; ++at) to[at] = ' ';
    for (size_t i = 0; i < length; ++i) to[at + i] = text[i];
    return at + length;
}

}  // namespace

size_t WriteFixed(char* to, double value, int width, int precision) {
    static constexpr uint64_t kScale[3] = {1, 10, 100};
    if (precision < 0 || precision > 2) return 0;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (!(magnitude < 9007199254740992.0)) return 0;  // 2^53; also NaN
    // magnitude = mantissa / 2^shift exactly; scaled = magnitude * 10^precision,
    // rounded to nearest with ties to even, as the C library rounds.
    uint64_t scaled = 0;
    if (magnitude != 0) {
        // The bits of the double: 52 stored bits of mantissa, the leading
        // 1 implied above the smallest exponent.
        uint64_t bits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        const int biased = static_cast<int>(bits >> 52);
        uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
        if (biased != 0) mantissa |= uint64_t{1} << 52;
        const int shift = 1075 - (biased != 0 ? biased : 1);  // magnitude = mantissa / 2^shift, shift >= 0 below 2^53
        const uint64_t product = mantissa * kScale[precision];  // below 2^60
        if (shift == 0) {
            scaled = product;
        } else if (shift < 64) {
            scaled = product >> shift;
            const uint64_t rest = product & ((uint64_t{1} << shift) - 1);
            const uint64_t half = uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
        }  // else below a quarter: 0
    }
    char text[24];
    size_t at = sizeof text;
    for (int i = 0; i < precision; ++i) {
        text[--at] = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    }
    if (precision > 0) text[--at] = '.';
    do {
        text[--at] = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
    } while (scaled > 0);
    if (negative) text[--at] = '-';
    return Place(to, text + at, sizeof text - at, width);
}

size_t WriteWholePadded(char* to, int32_t value, int width) {
    char text[12];
    size_t at = sizeof text;
    int64_t v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    while (v > 0) {
        text[--at] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    if (negative) text[--at] = '-';
    return Place(to, text + at, sizeof text - at, width);
}
