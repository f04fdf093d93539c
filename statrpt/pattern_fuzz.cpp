// Fuzz target of the pattern matcher: the input is a pattern, a NUL byte and
// a text, with the first byte choosing case and anchoring. The search must
// end, and any match must end inside the text. Where the step-by-step
// matcher can follow (pattern_reference.h: short patterns, few groups and
// stars, short counts), the two must give the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "statrpt/pattern.h"
#include "statrpt/pattern_reference.h"

namespace {

// Small enough for the step-by-step matcher, whose work grows with the
// text length to the power of the groups and stars, to answer at once.
bool ReferenceCanFollow(const std::string& pattern, const std::string& text) {
    if (pattern.size() > 16 || text.size() > 32) return false;
    int nesting = 0;
    int digits = 0;
    for (char c : pattern) {
        if (c == '(' || c == '*') ++nesting;
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
        if (digits > 4) return false;  // counts up to 9999: its room is walked a step at a time
    }
    return nesting <= 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool exactCase = (data[0] & 1) != 0;
    bool anywhere = (data[0] & 2) != 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t split = rest.find('\0');
    std::string pattern = rest.substr(0, split);
    std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
    // Both matchers read the text as a C string: up to its first NUL.
    text.resize(std::char_traits<char>::length(text.c_str()));
    const char* end = PatternSearch(text.c_str(), pattern.c_str(), exactCase, anywhere);
    if (end != nullptr && (end < text.c_str() || end > text.c_str() + text.size())) std::abort();
    if (ReferenceCanFollow(pattern, text)) {
        const char* expected = ReferenceSearch(text.c_str(), pattern.c_str(), exactCase, anywhere);
        if (end != expected) {
            std::fprintf(stderr, "pattern \"%s\" text \"%s\" exactCase %d anywhere %d: %ld, reference %ld\n",
                         pattern.c_str(), text.c_str(), exactCase, anywhere,
                         end ? static_cast<long>(end - text.c_str()) : -1L,
                         expected ? static_cast<long>(expected - text.c_str()) : -1L);
            std::abort();
        }
    }
    return 0;
}
