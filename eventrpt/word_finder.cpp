// One-pass search for several words.
#include "eventrpt/word_finder.h"

#include <algorithm>
#include <cstring>

WordFinder::WordFinder(const std::vector<std::string>& words)
    : words(words), shortest(SIZE_MAX), shift(1 << 12), candidates(1 << 12) {
    for (const std::string& word : words) shortest = std::min(shortest, word.size());
    size_t longestShift = shortest - 1;
    std::fill(shift.begin(), shift.end(), static_cast<uint8_t>(std::min<size_t>(longestShift, 255)));
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        // The window covers the word's first `shortest` characters; a pair
        // at j of it lets the window slide until that pair is its last.
        for (size_t j = 0; j + 1 < shortest; ++j) {
            unsigned pair = Pair(word[j], word[j + 1]);
            size_t distance = shortest - 2 - j;
            if (distance < shift[pair]) shift[pair] = static_cast<uint8_t>(distance);
        }
        candidates[Pair(word[shortest - 2], word[shortest - 1])].push_back(static_cast<uint8_t>(w));
    }
}

uint32_t WordFinder::Find(std::string_view text) const {
    uint32_t found = 0;
    if (text.size() < shortest) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t size = text.size();
    // `last` is the position of the window's last pair.
    for (size_t last = shortest - 2; last + 1 < size;) {
        unsigned pair = Pair(bytes[last], bytes[last + 1]);
        size_t step = shift[pair];
        if (step > 0) {
            last += step;
            continue;
        }
        size_t start = last + 2 - shortest;
        for (uint8_t w : candidates[pair]) {
            const std::string& word = words[w];
            if (start + word.size() <= size &&
                std::memcmp(bytes + start, word.data(), word.size()) == 0)
                found |= uint32_t{1} << w;
        }
        last += 1;
    }
    return found;
}
