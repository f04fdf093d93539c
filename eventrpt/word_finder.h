// WordFinder: which of a few fixed words occur in a text. Each word is
// looked for only where its rarest character stands (a memchr for that
// character, then a comparison around each hit), so a text that holds none
// of those characters costs a few memchr calls. Normalising tests every log
// line for up to eight words; this is most of its speed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WordFinder {
public:
    // At most 32 words, none empty.
    explicit WordFinder(const std::vector<std::string>& words);

    // Bit i is set when words[i] occurs in `text` (exact letter case).
    uint32_t Find(std::string_view text) const;

private:
    struct Anchored {
        uint32_t word;  // index in words
        size_t offset;  // of the anchor character in the word
    };
    struct Anchor {
        char character;
        std::vector<Anchored> words;
    };

    std::vector<std::string> words;
    std::vector<Anchor> anchors;
};
