// Byte-text helpers: A-Z case folding, byte-wise comparisons, saturating
// leading-digit conversions and printf into a text.
#include "platform/text.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

// Compares, searches, converts, formats and splits byte strings without using the locale for
// letter case. The case-blind functions fold one byte at a time through the inline FoldCase, so
// bytes outside A-Z must match exactly. The number conversions share ParseLeading, and Format
// hands its arguments to FormatV.
std::string FoldCase(std::string text) {
    for (char& c : text) c = FoldCase(c);
    return text;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = UpperCase(c);
    return text;
}

int CompareNoCase(const char* a, const char* b) {
    // A null pointer compares as an empty text, so it equals "" and sorts before anything else.
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        // Compared as unsigned, so bytes from 0x80 up sort after the ASCII letters even where char
        // is signed.
        unsigned char ca = static_cast<unsigned char>(FoldCase(*a));
        unsigned char cb = static_cast<unsigned char>(FoldCase(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(FoldCase(a[i]));
        unsigned char cb = static_cast<unsigned char>(FoldCase(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first: "ab" before "ABC". Unlike the
    // pointer version, a zero byte does not end the comparison.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int CompareNoCaseN(const char* a, const char* b, size_t count) {
    if (!a) a = "";
    if (!b) b = "";
    for (size_t i = 0; i < count; ++i) {
        unsigned char ca = static_cast<unsigned char>(FoldCase(a[i]));
        unsigned char cb = static_cast<unsigned char>(FoldCase(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both texts end here, so a count larger than their length never reads past the
        // terminator.
        if (ca == 0) return 0;
    }
    return 0;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

size_t FindNoCase(const std::string& haystack, const std::string& needle, size_t from) {
    if (from > haystack.size()) return std::string::npos;
    // An empty needle is found at `from`, even when that is the very end of the haystack.
    if (needle.empty()) return from;
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && FoldCase(haystack[i + j]) == FoldCase(needle[j])) ++j;
        if (j == needle.size()) return i;
    }
    return std::string::npos;
}

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The conversion shared by AtoL and AtoLN; `end` bounds the text.
int32_t ParseLeading(const char* p, const char* end) {
    while (p < end && *p && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    bool saturated = false;
    while (p < end && *p >= '0' && *p <= '9') {
        if (!saturated) {
            value = value * 10 + (*p - '0');
            // One more than INT32_MAX is let through because it is the magnitude of INT32_MIN:
            // "-2147483648" is exact, while "2147483648" is cut to INT32_MAX below. Past that
            // limit digits are skipped without being added, so the 64-bit value cannot overflow
            // however long the number is.
            if (value > static_cast<int64_t>(INT32_MAX) + 1) saturated = true;
        }
        ++p;
    }
    if (negative) value = -value;
    if (saturated || value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t AtoL(const char* text) {
    if (!text) return 0;
    return ParseLeading(text, text + std::strlen(text));
}

int32_t AtoLN(const char* text, size_t count) {
    if (!text) return 0;
    // Looks for the terminator within `count` bytes only, so the text need not be zero-terminated
    // if it has that many.
    size_t n = 0;
    while (n < count && text[n]) ++n;
    return ParseLeading(text, text + n);
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string FormatV(const char* format, va_list args) {
    char small[256];
    va_list copy;
    // vsnprintf uses up the list it is given; the copy keeps `args` usable for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // n excludes the terminator: 255 characters still fit the 256-byte buffer, 256 take the second
    // pass.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

size_t CopyCut(char* buffer, size_t size, const std::string& text) {
    if (!buffer || size == 0) return 0;
    // One byte is kept for the terminator: size 4 and "abcdef" give "abc" and return 3. A result
    // below text.size() means that the text was cut.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Takes off one carriage return only. "a\r\nb" gives "a" and "b"; "a\n" gives just "a", as
        // the loop ends when start reaches the end of the text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string CommandLineText(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::string Trim(const std::string& text, const char* blanks) {
    size_t b = text.find_first_not_of(blanks);
    // A text made up of blanks alone, or an empty one, ends here, so the second search is sure to
    // find a character.
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(blanks);
    return text.substr(b, e - b + 1);
}

}  // namespace platform
