// The few printf conversions the event records and report lines use,
// appending to a text without a format string to parse: the reports write
// millions of lines. Each gives exactly the bytes its printf conversion
// gives.
#pragma once

#include <string>
#include <string_view>

// "%ld"
void AppendNumber(std::string& text, long value);
// "%04ld": at least four characters, zero-padded after a minus sign.
void AppendTime4(std::string& text, long value);
// "%-*s": `value`, then spaces up to `width` characters.
void AppendLeft(std::string& text, std::string_view value, size_t width);
// "%*ld": spaces up to `width` characters, then the number.
void AppendRight(std::string& text, long value, size_t width);
