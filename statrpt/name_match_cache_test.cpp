// Tests of the remembered pattern answers: the same answers as the matcher,
// remembered numbers, forgetting when full, names told apart by any one
// byte, and names found in the order they came before.
#include "statrpt/name_match_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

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

// Names of every length up to 48 bytes, each differing from another in
// one byte only, at every place: each found as itself and only itself.
TEST(NameTableTest, NamesDifferingInOneByteAreApart) {
    for (size_t size = 1; size <= 48; ++size) {
        NameTable table(1 << 12);
        std::vector<std::string> names;
        const std::string base(size, 'a');
        names.push_back(base);
        for (size_t at = 0; at < size; ++at) {
            std::string changed = base;
            changed[at] = 'b';
            names.push_back(changed);
        }
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(table.Find(names[i].data(), size), nullptr) << size << " " << i;
            table.Add(names[i].data(), size, NameEntry{true, static_cast<int32_t>(i)});
        }
        for (size_t i = 0; i < names.size(); ++i) {
            NameEntry* found = table.Find(names[i].data(), size);
            ASSERT_NE(found, nullptr) << size << " " << i;
            EXPECT_EQ(found->number, static_cast<int32_t>(i)) << size << " " << i;
        }
    }
}

// Names in an order that repeats, with changes in it, found by FindNext:
// each name's own entry whether its guess holds or not, and across
// growing and forgetting.
TEST(NameTableTest, FindNextFollowsARepeatingOrder) {
    for (size_t capacity : {size_t{5}, size_t{40}, size_t{1} << 16}) {
        SCOPED_TRACE(capacity);
        NameTable table(capacity);
        std::map<std::string, int32_t> numbers;  // what each name was added with
        std::mt19937 random(capacity);
        std::vector<std::string> order;
        for (int i = 0; i < 30; ++i) order.push_back((i % 3 ? "Map1\tdevice-" : "d") + std::to_string(i));
        for (int round = 0; round < 200; ++round) {
            if (round % 10 == 9) std::swap(order[random() % order.size()], order[random() % order.size()]);
            for (const std::string& name : order) {
                if (random() % 20 == 0) continue;  // a poll that missed a device
                NameEntry* found = table.FindNext(name.data(), name.size());
                if (!found) {
                    const int32_t number = static_cast<int32_t>(numbers.size() + round);
                    numbers[name] = number;
                    found = &table.AddNext(name.data(), name.size(), NameEntry{number % 2 == 0, number});
                }
                ASSERT_EQ(found->number, numbers[name]) << name;
                NameEntry* plain = table.Find(name.data(), name.size());
                ASSERT_EQ(plain, found) << name;
            }
        }
    }
}

}  // namespace
