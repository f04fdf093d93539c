// The terminal view's escaping: a table of controls and plain bytes, and
// the byte-at-a-time reference on random texts of every byte value.
#include "syslog/receiver_loop.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace qvnsyslog {
namespace {

std::string ReferenceEscape(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            shown += platform::Format("\\x%02x", c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += platform::Format("\\x%02x\\x%02x", c, next);
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

TEST(EscapeForTerminalTest, C0AndC1ControlsEscapedOtherBytesKept) {
    struct Row { std::string text, shown; } rows[] = {
        {"plain\ttab", "plain\ttab"},
        {"\x1b[31m red \x07\x7f", "\\x1b[31m red \\x07\\x7f"},
        // U+0080 to U+009F in UTF-8: C2 80 (first), C2 85 (NEL), C2 9B (CSI), C2 9F (last).
        {"a\xc2\x80" "b", "a\\xc2\\x80" "b"},
        {"\xc2\x85next", "\\xc2\\x85next"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b" "31m"},
        {"\xc2\x9f", "\\xc2\\x9f"},
        // U+00A0 and above, other letters and invalid UTF-8 stay as they are.
        {"\xc2\xa0nbsp \xc2\xa9 \xc3\xa9", "\xc2\xa0nbsp \xc2\xa9 \xc3\xa9"},
        {"lone \x85 and \x9b", "lone \x85 and \x9b"},
        {"ends in \xc2", "ends in \xc2"},
        {"\xc2\xc2\x90", "\xc2\\xc2\\x90"},
        {"\xc2\x1b", "\xc2\\x1b"},
    };
    for (const Row& row : rows) EXPECT_EQ(EscapeForTerminal(row.text), row.shown) << row.text;
}

TEST(EscapeForTerminalTest, MatchesReferenceOnRandomTexts) {
    EXPECT_EQ(EscapeForTerminal("red \x1b[31m\ttab \x7f\x01 end\xff"), "red \\x1b[31m\ttab \\x7f\\x01 end\xff");
    std::mt19937 random(1);
    for (int i = 0; i < 5000; ++i) {
        std::string text(std::uniform_int_distribution<size_t>(0, 30)(random), ' ');
        for (char& c : text) {
            // Mostly plain text, with every byte value now and then.
            int r = std::uniform_int_distribution<int>(0, 9)(random);
            c = r < 6 ? static_cast<char>('a' + r)
                : r == 6 ? '\xc2'
                         : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        ASSERT_EQ(EscapeForTerminal(text), ReferenceEscape(text)) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace qvnsyslog
