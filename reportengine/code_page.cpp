// UTF-8 decoding and 8-bit code pages through the C library's iconv.
#include "reportengine/code_page.h"

namespace reportengine {

// Decodes in one pass: the lead byte gives the sequence length and its first bits, and each
// continuation byte adds six more. The bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
std::u32string DecodeText(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the text is refused here, before the loop reads past
        // the last byte.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        // Only the one byte is consumed, so decoding resumes at the very next byte and a valid
        // character after a stray one is kept.
        if (!valid) {
            out.push_back(b);
            ++i;
        } else {
            out.push_back(c);
            i += static_cast<size_t>(length);
        }
    }
    return out;
}

CodePageEncoder::CodePageEncoder(const char* codePage) : converter(iconv_open(codePage, "UTF-32LE")) {}

CodePageEncoder::~CodePageEncoder() {
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
}

int CodePageEncoder::EncodeChar(char32_t c) {
    // ASCII bypasses the converter and so still encodes when iconv_open failed.
    if (c < 0x80) return static_cast<int>(c);
    if (converter == reinterpret_cast<iconv_t>(-1)) return -1;
    // The bytes are laid out low to high by hand to match UTF-32LE on a host of either byte order.
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                  static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    // Resets the conversion state, so a character that failed earlier cannot affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
        outPtr - out != 1)
        return -1;
    return static_cast<unsigned char>(out[0]);
}

std::string CodePageEncoder::Encode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : DecodeText(text)) {
        int byte = EncodeChar(c);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

}  // namespace reportengine
