// Tests of the remembered pattern answers: the same answers as the matcher,
// remembered numbers, and forgetting when full.
#include "statrpt/name_match_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "statrpt/pattern.h"

namespace {

TEST(NameMatchCacheTest, AnswersOfTheMatcher) {
    const char* names[] = {"router1", "Router1", "switch", "", "r", "rOuTeR", "Main\\Sub", "x\xff"};
    for (const char* pattern : {"router", "(router|switch)\\d", ".", "r.*1", "\\d"}) {
        NameMatchCache cache(pattern, 3);  // small: forgets as it goes
        for (int round = 0; round < 3; ++round) {
            for (const char* name : names) {
                SCOPED_TRACE(std::string(pattern) + " " + name);
                const std::string text(name);
                EXPECT_EQ(cache.Find(text.data(), text.size()).matches,
                          PatternSearch(name, pattern, false, true) != nullptr);
            }
        }
    }
}

TEST(NameMatchCacheTest, RemembersNumbersUntilFull) {
    NameMatchCache cache(".", 2);
    cache.Find("a", 1).number = 5;
    cache.Find("b", 1).number = 6;
    EXPECT_EQ(cache.Find("a", 1).number, 5);
    EXPECT_EQ(cache.Find("b", 1).number, 6);
    // A name past the capacity: everything is forgotten.
    EXPECT_EQ(cache.Find("c", 1).number, NameMatchCache::kNoNumber);
    EXPECT_EQ(cache.Find("a", 1).number, NameMatchCache::kNoNumber);
    // Names differ by their bytes, not by letter case or by a prefix.
    NameMatchCache exact(".");
    exact.Find("abc", 3).number = 1;
    EXPECT_EQ(exact.Find("ABC", 3).number, NameMatchCache::kNoNumber);
    EXPECT_EQ(exact.Find("abcd", 3).number, 1);  // the first three bytes only
    EXPECT_EQ(exact.Find("ab", 2).number, NameMatchCache::kNoNumber);
}

}  // namespace
