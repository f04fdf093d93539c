// Number texts as printf's "%W.0f", "%W.2f" and "%W.0d" make them, written
// straight into a buffer. The daily report prints a line of six numbers
// per device and day, tens of thousands of them; the general formatter
// costs several thousand instructions per line.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `value` as printf("%*.*f", width, precision, value) does for a
// precision of 0 to 2: the exact value rounded to nearest, ties to even,
// right-aligned in `width` characters. Returns the length, or 0 (nothing
// written) when the value is not finite or not below 2^53 in magnitude,
// which the caller formats the general way. At most
// max(width, 20) characters.
size_t WriteFixed(char* to, double value, int width, int precision);

// Writes `value` as printf("%*.0d", width, value) does: a 0 has no digits.
// At most max(width, 11) characters.
size_t WriteWholePadded(char* to, int32_t value, int width);
