// Fuzz target of the pattern matcher: the input is a pattern, a NUL byte and
// a text, with the first byte choosing case and anchoring. The search must
// end, and any match must end inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "statrpt/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool exactCase = (data[0] & 1) != 0;
    bool anywhere = (data[0] & 2) != 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t split = rest.find('\0');
    std::string pattern = rest.substr(0, split);
    std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
    const char* end = PatternSearch(text.c_str(), pattern.c_str(), exactCase, anywhere);
    if (end != nullptr && (end < text.c_str() || end > text.c_str() + text.size())) std::abort();
    return 0;
}
