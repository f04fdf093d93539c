/*
 * Pins down the edge behaviour of the text helpers: number parsing, ASCII case folding, searching,
 * formatting, bounded copying, command line joining and line splitting. The tests share no state,
 * so they can run in any order. Table tests walk their rows in a loop, and SCOPED_TRACE names the
 * row a failure belongs to. The last two tests stand outside namespace platform and therefore
 * qualify their calls.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform {
namespace {

// Both functions must agree on each row. A sign counts only directly before a digit, so "- 7"
// gives 0.
TEST(AtoLTest, LeadingDigitsWithSaturation) {
    struct Row {
        const char* text;
        int32_t expected;
    } rows[] = {
        {"", 0},
        {"abc", 0},
        {"514", 514},
        {"  \t\n514xyz", 514},
        {"-42", -42},
        {"+7", 7},
        {"- 7", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},            // one past the limit saturates
        {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"007", 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(AtoL(row.text), row.expected);
        EXPECT_EQ(AtoI(row.text), row.expected);
    }
    EXPECT_EQ(AtoL(static_cast<const char*>(nullptr)), 0);
}

TEST(AtoLTest, CountLimitsTheDigits) {
    // The pointer starts at "0307" and two digits are taken, so "03" gives 3.
    EXPECT_EQ(AtoLN("20010307" + 4, 2), 3);
    EXPECT_EQ(AtoLN("20010307", 4), 2001);
    // A count beyond the text is harmless: parsing stops at the terminator.
    EXPECT_EQ(AtoLN("12", 10), 12);
    EXPECT_EQ(AtoLN("12", 0), 0);
}

TEST(CompareNoCaseTest, FoldsOnlyAsciiLetters) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"LogPath", "logpath", 0},
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"[", "a", -1},        // '[' (0x5B) sorts below 'a' once 'A'-'Z' fold down
        {"\xC4", "\xE4", -1},  // bytes above 127 are not folded
        {"Z", "a", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        int r = CompareNoCase(row.a, row.b);
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 first: -32
        // becomes 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), row.sign);
        int s = CompareNoCase(std::string(row.a), std::string(row.b));
        EXPECT_EQ((s > 0) - (s < 0), row.sign);
    }
    // The first seven characters differ only in case; the eighth compares 'x' with 'y'.
    EXPECT_EQ(CompareNoCaseN("SVCDOWNxx", "svcdownyy", 7), 0);
    EXPECT_NE(CompareNoCaseN("SVCDOWNxx", "svcdownyy", 8), 0);
    EXPECT_TRUE(EqualsNoCase("HKLM", "hklm"));
    EXPECT_FALSE(EqualsNoCase("HKLM", "hklm "));
}

TEST(FindNoCaseTest, Positions) {
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6u);
    // Starting at 5 skips the 'o' at index 4, and the result still counts from the beginning of
    // the text.
    EXPECT_EQ(FindNoCase("Hello World", "o", 5), 7u);
    EXPECT_EQ(FindNoCase("Hello", "xyz"), std::string::npos);
    EXPECT_EQ(FindNoCase("Hi", "Hi there"), std::string::npos);
}

TEST(CaseTest, WholeTexts) {
    EXPECT_EQ(FoldCase(std::string("AbC-\xC4")), "abc-\xC4");
    EXPECT_EQ(UpperCase(std::string("aBc-z")), "ABC-Z");
}

TEST(FormatTest, PrintfMeaning) {
    EXPECT_EQ(Format("%ld|%5s|%02d", 42L, "ab", 7), "42|   ab|07");
    std::string longText(1000, 'x');
    EXPECT_EQ(Format("%s!", longText.c_str()), longText + "!");
}

TEST(CopyCutTest, CutsAtSizeMinusOne) {
    char buf[5];
    // The size includes the terminator, so five bytes hold four characters, and the return value
    // counts the characters copied.
    EXPECT_EQ(CopyCut(buf, sizeof buf, "abcd"), 4u);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(CopyCut(buf, sizeof buf, "abcdef"), 4u);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(CopyCut(buf, 1, "abc"), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(CopyCut(buf, 0, "abc"), 0u);
}

}  // namespace
}  // namespace platform

TEST(CommandLineTextTest, ArgumentsAfterTheProgramJoinedBySpaces) {
    char program[] = "prog", first[] = "-m", second[] = "a b", empty[] = "";
    char* argv[] = {program, first, second, empty, nullptr};
    EXPECT_EQ(platform::CommandLineText(1, argv), "");
    EXPECT_EQ(platform::CommandLineText(2, argv), "-m");
    // Arguments are joined without quotes, and the empty one still gets its separator, hence the
    // trailing space.
    EXPECT_EQ(platform::CommandLineText(4, argv), "-m a b ");
}

// A line end closes a line and opens no further one, so "a\n" is one line, while "\n\n" inside the
// text yields an empty line.
TEST(SplitLinesTest, EitherLineEnd) {
    struct Row {
        const char* text;
        std::vector<std::string> lines;
    } rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\rb\r\n", {"a\rb"}},  // only a CR before LF is part of the line end
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(platform::SplitLines(row.text), row.lines);
    }
}
