// WordFinder against one search per word.
#include "eventrpt/word_finder.h"

#include <gtest/gtest.h>

#include <random>

// Bit i of `found` belongs to words[i]. "ab" and "abab" share an anchor pair, "added hos" has the
// anchor "dd" of "added host" but is one character too short, and "Map changed and saved" needs a
// second block.
TEST(WordFinderTest, FindsEveryWordThatOccurs) {
    const std::vector<std::string> words = {"changed", "saved", "added host", "ab", "abab"};
    WordFinder finder(words);
    const struct {
        const char* text;
        uint32_t found;
    } rows[] = {
        {"", 0},
        {"a", 0},
        {"ab", 1 << 3},
        {"Map changed and saved", 1 << 0 | 1 << 1},
        {"Changed", 0},  // exact letter case
        {"added hos", 0},
        {"xxabab", 1 << 3 | 1 << 4},
        {"an added host", 1 << 2},
    };
    for (const auto& row : rows) EXPECT_EQ(finder.Find(row.text), row.found) << row.text;
}

// Compares Find with std::string::find on random texts; the fixed seed lets a failure be repeated.
// Two of the words share the anchor "ck", at offsets 1 and 13, so the same hit must be tried at
// different starts.
TEST(WordFinderTest, SameAsOneSearchPerWord) {
    std::mt19937 random(9);
    const std::vector<std::string> words = {"changed", "deleted host", "saved", "loaded",
                                            "acknowledged host", "The console acknowledged all"};
    WordFinder finder(words);
    // These letters make anchor pairs turn up by chance, so that comparisons which fail are
    // exercised too.
    const char kLetters[] = "acdeghklnostTvw \t";
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 60, ' ');
        for (char& c : text) c = kLetters[random() % (sizeof kLetters - 1)];
        // About half the texts get a word at a random place, the ends included, and half of those
        // words lack their last character: a near miss unless the next character happens to
        // complete it.
        if (random() % 2) {
            const std::string& word = words[random() % words.size()];
            text.insert(random() % (text.size() + 1), word.substr(0, word.size() - random() % 2));
        }
        uint32_t expected = 0;
        for (size_t w = 0; w < words.size(); ++w)
            if (text.find(words[w]) != std::string::npos) expected |= uint32_t{1} << w;
        ASSERT_EQ(finder.Find(text), expected) << text;
    }
}

TEST(WordFinderTest, FindInLineStopsAtTheLineEnd) {
    // Words and line ends (NUL, line feed, carriage return) anywhere, in
    // texts long enough to span several blocks of the search.
    std::mt19937 random(4);
    const std::vector<std::string> words = {"changed", "created a new map", "acknowledged host",
                                            "Access table lockout"};
    WordFinder finder(words);
    const char kLetters[] = "acdeghklnostTvw \t";
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 70, ' ');
        for (char& c : text) c = kLetters[random() % (sizeof kLetters - 1)];
        for (int i = static_cast<int>(random() % 3); i > 0; --i) {
            const std::string& word = words[random() % words.size()];
            text.insert(random() % (text.size() + 1), word);
        }
        // The stop may land inside a word inserted above, which then must not be reported.
        if (random() % 2) text.insert(random() % (text.size() + 1), 1, "\0\n\r"[random() % 3]);
        // The length 3 is needed because the set begins with a NUL, which would otherwise end it
        // at once. Without a stop `end` is npos and substr takes the whole text.
        size_t end = text.find_first_of(std::string("\0\n\r", 3));
        std::string line = text.substr(0, end);
        uint32_t expected = 0;
        for (size_t w = 0; w < words.size(); ++w)
            if (line.find(words[w]) != std::string::npos) expected |= uint32_t{1} << w;
        // No text here gets this long, so a length that FindInLine failed to store would show.
        size_t length = 9999;
        ASSERT_EQ(finder.FindInLine(text, length), expected) << text;
        ASSERT_EQ(length, line.size()) << text;
    }
}
