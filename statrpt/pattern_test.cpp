// Tests of the pattern matcher: the language's rules as tables, a check of
// the real matcher against a plain step-by-step version on generated
// patterns, and hostile patterns that must neither crash nor hang.
#include "statrpt/pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "statrpt/pattern_reference.h"

namespace {

struct Row {
    const char* text;
    const char* pattern;
    int end;  // offset just after the match; -1 for no match
};

int EndOf(const char* text, const char* pattern, bool exactCase, bool anywhere) {
    const char* r = PatternSearch(text, pattern, exactCase, anywhere);
    return r ? static_cast<int>(r - text) : -1;
}

void CheckRows(const Row* rows, size_t count, bool exactCase, bool anywhere) {
    for (size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string("text \"") + row.text + "\" pattern \"" + row.pattern + "\"");
        EXPECT_EQ(EndOf(row.text, row.pattern, exactCase, anywhere), row.end);
    }
}

// As the report reader asks: letters without regard to case, anywhere.
TEST(PatternSearchTest, LanguageRules) {
    static const Row rows[] = {
        {"Local Net", "local.*", 5},        // ".*" at the end takes nothing
        {"local", "local.*", -1},           // text ends with ".*" still left
        {"Main\\Sub", "Main.Sub", 8},       // the wildcard fits the backslash
        {"ab", "a.*b", -1},                 // ".*" inside skips at least one
        {"axxb", "a.*b", 4},
        {"xab", "^ab", -1},                 // no anchors
        {"x^ab", "^ab", 4},
        {"aaa", "a*a", -1},                 // "*" never gives back
        {"aaab", "a+b", 4},
        {"+b", "x+b", 2},                   // failed "x+" leaves a plain "+"
        {"RTR7", "rtr\\d", 4},              // plain letters fold case
        {"xR", "\\r", -1},                  // escaped letters keep theirs
        {"xr", "\\r", 2},
        {"ab1", "\\d{2}", -1},
        {"a1234", "\\d{2,3}", 4},
        {"xb", "a{0}b", 2},                 // failed counted atom consumes x
        {"myrouter", "(router|server)", 8}, // alternative searched anywhere
        {"yrouter", "x(router|server)", -1},
        {"ab", "(x)*ab", 2},
        {"ab", "(x)ab", -1},
        {"a b", "a%32b", 3},
        {"Ab", "a%98", 2},
        {"AB", "a%98", -1},                 // %-codes compare with case
        {"xa{4y", "a%1234", 4},             // a, code 123, plain 4
        {"a.b", "a\\.b", 3},
        {"axb", "a\\.b", -1},
        {"\xC4" "bc", "\xC4" "BC", 3},      // high bytes compare as they are
        {"\xE4" "bc", "\xC4" "bc", -1},
        {"", ".", -1},                      // empty text never matches
        {"abc", "", -1},                    // nor does an empty pattern
    };
    CheckRows(rows, std::size(rows), false, true);
}

TEST(PatternSearchTest, AtomsAndCodes) {
    static const Row rows[] = {
        {"a\\", "a\\", -1},                 // pattern ends after a backslash
        {"a%", "a%", -1},                   // ... or after a percent sign
        {"50%", "50%%", 3},                 // % + non-digit: that character
        {"A", "%a", -1},
        {"x\x19" "6", "%256", 3},           // 256 too big: code 25, plain 6
        {"d0", "%1000", 2},                 // first three digits: 100 = d
        {"c9", "%999", 2},                  // 999 and 99? 99 = c, plain 9
        {"a\tb", "a\\sb", 3},
        {"a_b", "a\\wb", -1},
        {"a_b", "a\\Wb", 3},
        {"a-b", "a\\pb", 3},
        {"a\xE9" "b", "a\\Pb", 3},          // high bytes are in no class
        {"ab)", "ab)", 3},                  // ")" outside a group is plain
        {"a|b", "a|b", 3},
    };
    CheckRows(rows, std::size(rows), false, true);
}

TEST(PatternSearchTest, CountedStep) {
    static const Row rows[] = {
        {"aaaa", "a{2}", 2},
        {"aaaa", "a{2,3}", 3},
        {"aaaaa", "a{1,}", 1},              // "," without a number adds none
        {"aa", "a{3}", -1},                 // count not reached
        {"aab", "a{3}", -1},
        {"aa", "a{2", 2},                   // unclosed brace ends the pattern
        {"xbbbb", "z{0,3}b{1}", 4},         // the room left by a failed count carries over
        {"aaa", "a{0,99999999999}", 3},     // huge room, bounded by the text
        {"aaa", "a{99999999999}", -1},
        {"x7", "\\d{-2}", 2},               // a negative count needs one
    };
    CheckRows(rows, std::size(rows), false, true);
}

TEST(PatternSearchTest, Groups) {
    static const Row rows[] = {
        {"xrouterz", "x(router|server)z", 8},
        {"xyrouter xrouter", "x(router)", -1}, // after a match the group must fit at once
        {"server1", "(router|server)\\d", 7},
        {"abc", "(a|ab)c", 3},              // next alternative when the rest fails
        {"ab", "(x)*", 0},                  // a failed "(...)*" at the end matches nothing
        {"ab", "(x)+", -1},
        {"ab", "(ab", -1},                  // unclosed group fails
        {"a", "(a|", 1},                    // found, and nothing after the group
        {"b", "(a|b", -1},                  // an unfinished alternative is not tried
        {"a", "((a))", -1},                 // groups do not nest
        {"(a", "(x)*(a", 2},                // "(" after "(...)*" is plain
        {"ab", "()ab", -1},                 // an empty alternative never fits
        {"ab", "(|a)b", 2},
    };
    CheckRows(rows, std::size(rows), false, true);
}

TEST(PatternSearchTest, ExactCaseAndStartOnly) {
    static const Row exactRows[] = {
        {"ROUTER", "router", -1},
        {"Router", "Router", 6},
        {"RTR7", "RTR\\d", 4},
    };
    CheckRows(exactRows, std::size(exactRows), true, true);
    static const Row startRows[] = {
        {"router1", "router", 6},
        {"xrouter", "router", -1},
        {"2001\t0930", "\\d{8}", -1},
        {"20010105\t0930", "\\d{8}\\s", 9},
    };
    CheckRows(startRows, std::size(startRows), false, false);
}

TEST(ClassMatchesTest, Classes) {
    struct ClassRow {
        char kind;
        unsigned char c;
        bool fits;
    };
    static const ClassRow rows[] = {
        {'d', '0', true},  {'d', '9', true},   {'d', '/', false}, {'d', ':', false},
        {'D', 'a', true},  {'D', '5', false},  {'s', 9, true},    {'s', 13, true},
        {'s', ' ', true},  {'s', 8, false},    {'s', 14, false},  {'S', 'x', true},
        {'w', 'A', true},  {'w', 'z', true},   {'w', '5', true},  {'w', '_', false},
        {'W', '_', true},  {'p', 33, true},    {'p', 47, true},   {'p', 58, true},
        {'p', 64, true},   {'p', 91, true},    {'p', 96, true},   {'p', 123, true},
        {'p', 126, true},  {'p', ' ', false},  {'p', '0', false}, {'p', 127, false},
        {'P', 0x80, true}, {'W', 0xE4, true},  {'S', 0xA0, true}, {'D', 0xFF, true},
        {'w', 0xE4, false},
    };
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(std::string("kind ") + row.kind + " code " + std::to_string(row.c));
        EXPECT_EQ(ClassMatches(row.kind, row.c, 0), row.fits);
    }
    // Any other letter stands for itself, with case.
    EXPECT_TRUE(ClassMatches('r', 'r', 'r'));
    EXPECT_FALSE(ClassMatches('r', 'R', 'r'));
}

TEST(PatternSearchTest, AgreesWithStepByStepVersion) {
    static const char kPatternChars[] = "aaab..*+{},12(()|\\%d";
    static const char kTextChars[] = "aaabbA1 +(";
    std::mt19937 random(20010105);
    int differences = 0;
    for (int round = 0; round < 60000 && differences < 10; ++round) {
        std::string pattern, text;
        int patternLength = 1 + static_cast<int>(random() % 8);
        int textLength = static_cast<int>(random() % 11);
        for (int i = 0; i < patternLength; ++i) pattern += kPatternChars[random() % (sizeof kPatternChars - 1)];
        for (int i = 0; i < textLength; ++i) text += kTextChars[random() % (sizeof kTextChars - 1)];
        for (int mode = 0; mode < 4; ++mode) {
            bool exactCase = mode & 1;
            bool anywhere = mode & 2;
            const char* expected = ReferenceSearch(text.c_str(), pattern.c_str(), exactCase, anywhere);
            int expectedEnd = expected ? static_cast<int>(expected - text.c_str()) : -1;
            int end = EndOf(text.c_str(), pattern.c_str(), exactCase, anywhere);
            if (end != expectedEnd) {
                ++differences;
                ADD_FAILURE() << "text \"" << text << "\" pattern \"" << pattern << "\" exactCase "
                              << exactCase << " anywhere " << anywhere << ": " << end << " instead of "
                              << expectedEnd;
            }
        }
    }
}

// Patterns a user could type to hurt the program: they must come back,
// with the result the rules give, and never crash.
TEST(PatternSearchTest, HostilePatternsFinish) {
    const std::string longText(255, 'a');
    std::string manyGroups;
    for (int i = 0; i < 51; ++i) manyGroups += "(a|a)";
    EXPECT_EQ(PatternSearch(longText.c_str(), (manyGroups + "b").c_str(), false, true), nullptr);
    const std::string groupsThenB = std::string(51, 'a') + "b";
    EXPECT_EQ(EndOf(groupsThenB.c_str(), (manyGroups + "b").c_str(), false, true), 52);

    std::string stars;
    for (int i = 0; i < 129; ++i) stars += ".*";
    EXPECT_EQ(EndOf(longText.c_str(), stars.c_str(), false, true), 128);

    // 259 characters of "(" and "*" in every mix.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string pattern;
        static const char* pieces[] = {"(", "*", "(*", ".*", "|", ")", "a", "+", "{9,", "(.*|a)"};
        while (pattern.size() < 259) pattern += pieces[random() % std::size(pieces)];
        pattern.resize(259);
        for (bool anywhere : {true, false}) {
            (void)PatternSearch(longText.c_str(), pattern.c_str(), false, anywhere);
        }
    }

    // Deeper than the nesting limit: no match, and no exhausted stack.
    std::string deep;
    for (int i = 0; i < kMaxPatternNesting + 1; ++i) deep += ".*";
    EXPECT_EQ(PatternSearch(longText.c_str(), deep.c_str(), false, true), nullptr);
}

TEST(PatternSearchTest, NullArgumentsNeverMatch) {
    EXPECT_EQ(PatternSearch(nullptr, ".", false, true), nullptr);
    EXPECT_EQ(PatternSearch("a", nullptr, false, true), nullptr);
}

}  // namespace
