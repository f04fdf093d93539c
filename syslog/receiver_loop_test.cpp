// The terminal view's escaping, against the byte-at-a-time reference it
// replaced, on random texts of every byte value.
#include "syslog/receiver_loop.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace qvnsyslog {
namespace {

std::string ReferenceEscape(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) shown += platform::Format("\\x%02x", c);
        else shown += static_cast<char>(c);
    }
    return shown;
}

TEST(EscapeForTerminalTest, MatchesReferenceOnRandomTexts) {
    EXPECT_EQ(EscapeForTerminal("red \x1b[31m\ttab \x7f\x01 end\xff"), "red \\x1b[31m\ttab \\x7f\\x01 end\xff");
    std::mt19937 random(1);
    for (int i = 0; i < 5000; ++i) {
        std::string text(std::uniform_int_distribution<size_t>(0, 30)(random), ' ');
        for (char& c : text) {
            // Mostly plain text, with every byte value now and then.
            int r = std::uniform_int_distribution<int>(0, 9)(random);
            c = r < 7 ? static_cast<char>('a' + r) : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        ASSERT_EQ(EscapeForTerminal(text), ReferenceEscape(text)) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace qvnsyslog
