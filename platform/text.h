// Byte-text helpers shared by every program: case folding of A-Z only,
// byte-wise comparisons, the C library's leading-digit conversions with
// saturation at the 32-bit limits, and printf into a text.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string FoldCase(std::string text);
std::string UpperCase(std::string text);

// Compares as unsigned bytes after folding A-Z to a-z; <0, 0 or >0.
int CompareNoCase(const char* a, const char* b);
int CompareNoCase(const std::string& a, const std::string& b);
// The first `count` bytes only (strnicmp).
int CompareNoCaseN(const char* a, const char* b, size_t count);
bool EqualsNoCase(const std::string& a, const std::string& b);
// Position of `needle` in `haystack` ignoring case, or npos.
size_t FindNoCase(const std::string& haystack, const std::string& needle, size_t from = 0);

// atol / atoi: white space (9-13, 32) skipped, optional sign, decimal digits
// up to the first other character; 0 when there are none. Values beyond the
// 32-bit range saturate at INT32_MIN / INT32_MAX.
int32_t AtoL(const char* text);
inline int32_t AtoL(const std::string& text) { return AtoL(text.c_str()); }
inline int AtoI(const char* text) { return AtoL(text); }
// The same over at most `count` characters of `text` (e.g. the month in
// characters five and six of "20010307").
int32_t AtoLN(const char* text, size_t count);

// The text without the characters of `blanks` at either end.
std::string Trim(const std::string& text, const char* blanks = " \t");

// The lines of a text, each without its "\n" or "\r\n"; a last line
// without a line end counts, an empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

// A program's arguments (argv[1] on) as one command line, joined by single
// spaces; "" when there are none. Quoting is not restored.
std::string CommandLineText(int argc, char** argv);

// printf into a text, with C's meaning of every conversion.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

// Copies `text` into `buffer` of `size` bytes, cut to size - 1 and zero
// terminated (size 0: nothing written). Returns the bytes copied.
size_t CopyCut(char* buffer, size_t size, const std::string& text);

}  // namespace platform
