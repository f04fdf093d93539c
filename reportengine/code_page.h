// The 8-bit code pages of the older export formats. The report's texts are
// UTF-8; spreadsheet and document formats of that age store one byte per
// character: Windows 1252 for Excel, DIF and RTF, the IBM PC code page 437
// for Lotus 1-2-3.
#pragma once

#include <iconv.h>

#include <string>

namespace reportengine {

// Decodes UTF-8; a byte that does not start a valid sequence stands for
// itself as a Latin-1 character, so text in an 8-bit code page still comes
// through readable.
std::u32string DecodeText(const std::string& text);

// Converts text to one 8-bit code page (iconv names: "CP1252", "IBM437").
// A character the code page lacks becomes '?'.
class CodePageEncoder {
public:
    explicit CodePageEncoder(const char* codePage);
    ~CodePageEncoder();
    CodePageEncoder(const CodePageEncoder&) = delete;
    CodePageEncoder& operator=(const CodePageEncoder&) = delete;

    std::string Encode(const std::string& text);
    // The byte of one character, or -1 when the code page lacks it.
    int EncodeChar(char32_t c);

private:
    iconv_t converter;
};

}  // namespace reportengine
