// printf conversions of the record and report lines.
#include "eventrpt/line_format.h"

#include <charconv>

namespace {
// The digits of |value| with its sign, into `buffer`; returns the length.
size_t Digits(long value, char (&buffer)[24]) {
    // to_chars writes no terminator, so the length marks the end. A 64-bit long needs at most 20
    // characters with its sign, so it fits.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return static_cast<size_t>(result.ptr - buffer);
}
}  // namespace

void AppendNumber(std::string& text, long value) {
    char buffer[24];
    text.append(buffer, Digits(value, buffer));
}

void AppendTime4(std::string& text, long value) {
    char buffer[24];
    size_t length = Digits(value, buffer);
    // The length includes a minus sign: -123 is already four characters and needs no zeros.
    if (length >= 4) {
        text.append(buffer, length);
        return;
    }
    const char* digits = buffer;
    if (value < 0) {
        text.push_back('-');
        ++digits;
        --length;
        // For -5 the length is now 1, so two zeros follow the sign: -005.
        text.append(3 - length, '0');
    } else {
        text.append(4 - length, '0');
    }
    text.append(digits, length);
}

void AppendLeft(std::string& text, std::string_view value, size_t width) {
    text.append(value);
    if (value.size() < width) text.append(width - value.size(), ' ');
}

void AppendRight(std::string& text, long value, size_t width) {
    char buffer[24];
    size_t length = Digits(value, buffer);
    // Testing first keeps the unsigned subtraction from wrapping when the number is wider than the
    // column.
    if (length < width) text.append(width - length, ' ');
    text.append(buffer, length);
}
