// WordFinder: which of a few fixed words occur in a text. Each word is
// looked for only where a rare pair of its adjacent characters stands: one
// pass over the text finds every place of such a pair (sixteen bytes at a
// time), and only there are the words compared, so a text that holds none
// of those pairs costs one pass and no comparison. Normalising tests every
// log line for up to eight words; this is much of its speed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "eventrpt/text_block.h"

class WordFinder {
public:
    // At most 32 words, each of at least two characters and none holding a
    // NUL, line feed or carriage return; at most 16 distinct anchor pairs.
    explicit WordFinder(const std::vector<std::string>& words);

    // Bit i is set when words[i] occurs in `text` (exact letter case).
    uint32_t Find(std::string_view text) const;

    // As Find over the text of a line: `text` up to its first NUL, line
    // feed or carriage return, whose length is stored in `lineLength`; the
    // same pass finds the words and the line's end.
    uint32_t FindInLine(std::string_view text, size_t& lineLength) const;

private:
    // Bits of the words anchored at the places of `hits`, which start at
    // `at` of `text`.
    uint32_t Check(std::string_view text, size_t at, uint32_t hits) const;

    struct Anchored {
        char first;     // the anchor pair
        char second;
        uint32_t word;  // index in words
        size_t offset;  // of the pair in the word
    };

    std::vector<std::string> words;
    std::vector<Anchored> anchored;
    CharSet pairs{""};  // the distinct anchor pairs
};

// The offset of the pair of adjacent characters of `word` that is likely
// the rarest in log texts (word of at least two characters).
size_t RarePairOffset(std::string_view word);
