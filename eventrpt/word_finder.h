// WordFinder: which of a few fixed words occur in a text, found in one
// pass (Wu-Manber: a window as long as the shortest word slides by up to
// that length less one at a time, steered by a table of character pairs).
// Normalising tests every log line for up to eight words; one pass instead
// of one search per word is most of its speed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WordFinder {
public:
    // At most 32 words, each of at least two characters.
    explicit WordFinder(const std::vector<std::string>& words);

    // Bit i is set when words[i] occurs in `text` (exact letter case).
    uint32_t Find(std::string_view text) const;

private:
    // Pairs are hashed into a small table that stays in the first-level
    // cache; pairs that share a slot share the smaller slide.
    static unsigned Pair(unsigned char a, unsigned char b) { return ((a << 5) ^ b) & 0xfff; }

    std::vector<std::string> words;
    size_t shortest;
    std::vector<uint8_t> shift;                   // per pair: how far the window may slide
    std::vector<std::vector<uint8_t>> candidates; // per pair ending a word's window: the words
};
