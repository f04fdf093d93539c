// WordFinder against one search per word.
#include "eventrpt/word_finder.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(WordFinderTest, SameAsOneSearchPerWord) {
    std::mt19937 random(9);
    const std::vector<std::string> words = {"changed", "deleted host", "saved", "loaded",
                                            "acknowledged host", "The console acknowledged all"};
    WordFinder finder(words);
    const char kLetters[] = "acdeghklnostTvw \t";
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 60, ' ');
        for (char& c : text) c = kLetters[random() % (sizeof kLetters - 1)];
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
