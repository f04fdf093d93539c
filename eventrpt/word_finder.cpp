// Several words found by their rarest characters.
#include "eventrpt/word_finder.h"

#include <cstring>

namespace {
// Characters from the rarest to the most common in log texts; a character
// not listed counts as rare.
constexpr char kCommonness[] =
    "qjzxQJZXkKvVwWgGbByYfFpPmMhHuUcCdDlLrRnNiIoOsStTaAeE0123456789.: \t";

size_t Commonness(char c) {
    const char* at = std::strchr(kCommonness, c);
    return c != '\0' && at ? static_cast<size_t>(at - kCommonness) + 1 : 0;
}
}  // namespace

WordFinder::WordFinder(const std::vector<std::string>& words) : words(words) {
    for (uint32_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        size_t best = 0;
        for (size_t i = 1; i < word.size(); ++i)
            if (Commonness(word[i]) < Commonness(word[best])) best = i;
        Anchor* anchor = nullptr;
        for (Anchor& a : anchors)
            if (a.character == word[best]) anchor = &a;
        if (!anchor) {
            anchors.push_back({word[best], {}});
            anchor = &anchors.back();
        }
        anchor->words.push_back({w, best});
    }
}

uint32_t WordFinder::Find(std::string_view text) const {
    uint32_t found = 0;
    if (text.empty()) return 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const Anchor& anchor : anchors) {
        const char* from = begin;
        while (from < end) {
            const char* hit = static_cast<const char*>(std::memchr(from, anchor.character, end - from));
            if (!hit) break;
            for (const Anchored& a : anchor.words) {
                const std::string& word = words[a.word];
                size_t before = static_cast<size_t>(hit - begin);
                if (a.offset > before) continue;
                const char* start = hit - a.offset;
                if (static_cast<size_t>(end - start) >= word.size() &&
                    std::memcmp(start, word.data(), word.size()) == 0)
                    found |= uint32_t{1} << a.word;
            }
            from = hit + 1;
        }
    }
    return found;
}
