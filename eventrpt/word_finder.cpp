// Several words found by their rare pairs of characters.
#include "eventrpt/word_finder.h"

#include <cstring>

namespace {
// Characters from the rarest to the most common in log texts; a character
// not listed counts as rare.
constexpr char kCommonness[] =
    "qjzxQJZXkKvVwWgGbByYfFpPmMhHuUcCdDlLrRnNiIoOsStTaAeE0123456789.: \t";

// The rank is the one-based place in kCommonness, which leaves 0 for characters not listed: 'q'
// gives 1, 'g' 15, 'e' 51. strchr also finds the terminating NUL, so '\0' is tested apart; without
// that it would rank as more common than a tab.
size_t Commonness(char c) {
    const char* at = std::strchr(kCommonness, c);
    return c != '\0' && at ? static_cast<size_t>(at - kCommonness) + 1 : 0;
}

// Pairs common in English words (and so in log texts, whatever the rarity
// of their characters): "responding" holds "ng", "switch" "ch".
constexpr std::string_view kCommonPairs[] = {
    "th", "he", "in", "er", "an", "re", "on", "at", "en", "nd", "ti", "es", "or", "te", "of",
    "ed", "is", "it", "al", "ar", "st", "to", "nt", "ng", "se", "ha", "as", "ou", "io", "le",
    "ve", "co", "me", "de", "hi", "ri", "ro", "ic", "ne", "ea", "ra", "ce", "li", "ch", "ll",
    "be", "ma", "si", "om", "ur", "ss"};

// Adds both ranks, and for a listed pair 67 more (the size of kCommonness with its NUL), which
// outweighs the rank of any single character. "ng" comes to 39 + 15 + 67 = 121, while "ge", not
// listed, stays at 66.
size_t PairCommonness(std::string_view pair) {
    size_t commonness = Commonness(pair[0]) + Commonness(pair[1]);
    for (std::string_view common : kCommonPairs)
        if (pair == common) commonness += sizeof kCommonness;
    return commonness;
}
}  // namespace

// Only a smaller sum replaces the best so far, so a tie keeps the leftmost pair. For "changed" the
// sums are 125, 143, 155, 121, 66 and 151: the anchor is "ge" at offset 4.
size_t RarePairOffset(std::string_view word) {
    size_t best = 0;
    for (size_t i = 1; i + 1 < word.size(); ++i)
        if (PairCommonness(word.substr(i, 2)) < PairCommonness(word.substr(best, 2))) best = i;
    return best;
}

WordFinder::WordFinder(const std::vector<std::string>& words) : words(words) {
    std::string firsts;
    std::string seconds;
    for (uint32_t w = 0; w < words.size(); ++w) {
        size_t offset = RarePairOffset(words[w]);
        char first = words[w][offset];
        char second = words[w][offset + 1];
        anchored.push_back({first, second, w, offset});
        bool known = false;
        // Words can share an anchor pair, as "ab" and "abab" do. It goes in once, because CharSet
        // takes no more than sixteen and a word whose pair is left out would not be found. firsts
        // and seconds must grow together: equal indexes form a pair.
        for (size_t p = 0; p < firsts.size(); ++p)
            known = known || (firsts[p] == first && seconds[p] == second);
        if (!known) {
            firsts.push_back(first);
            seconds.push_back(second);
        }
    }
    pairs = CharSet(firsts, seconds);
}

uint32_t WordFinder::Check(std::string_view text, size_t at, uint32_t hits) const {
    uint32_t found = 0;
    // Each turn clears the lowest set bit, so the places are visited from left to right and
    // __builtin_ctz, undefined for 0, gets a nonzero value.
    for (; hits; hits &= hits - 1) {
        size_t hit = at + static_cast<size_t>(__builtin_ctz(hits));
        // The loop goes on after a match because several words may hang on one pair: in "xxabab"
        // the hit at 2 yields both "ab" and "abab".
        for (const Anchored& a : anchored) {
            if (text[hit] != a.first || text[hit + 1] != a.second) continue;
            const std::string& word = words[a.word];
            // The word would start a.offset characters before the hit. Both bounds are tested
            // before memcmp; the first also keeps the unsigned subtraction from wrapping.
            if (a.offset > hit || text.size() - (hit - a.offset) < word.size()) continue;
            if (std::memcmp(text.data() + hit - a.offset, word.data(), word.size()) == 0)
                found |= uint32_t{1} << a.word;
        }
    }
    return found;
}

// Blocks do not overlap, yet a pair across two of them is seen, as MatchesPairs also looks at the
// byte after the block. Check gets the whole text, so a word may extend beyond the block on either
// side.
uint32_t WordFinder::Find(std::string_view text) const {
    uint32_t found = 0;
    for (size_t at = 0; at < text.size(); at += TextBlock::kSize) {
        uint32_t hits = TextBlock(text, at).MatchesPairs(pairs);
        if (hits) found |= Check(text, at, hits);
    }
    return found;
}

uint32_t WordFinder::FindInLine(std::string_view text, size_t& lineLength) const {
    uint32_t found = 0;
    for (size_t at = 0; at < text.size(); at += TextBlock::kSize) {
        TextBlock block(text, at);
        uint32_t hits = block.MatchesPairs(pairs);
        uint32_t stops = block.Matches('\0', '\n', '\r');
        if (stops) {
            // The lowest stop bit is the line's end. With first = 5 the mask below is 0x1F,
            // keeping places 0 to 4; with first = 0 nothing is kept.
            unsigned first = static_cast<unsigned>(__builtin_ctz(stops));
            lineLength = at + first;
            // No word holds a line end, so none found before it reaches past it.
            hits &= (1u << first) - 1;
            return hits ? found | Check(text, at, hits) : found;
        }
        if (hits) found |= Check(text, at, hits);
    }
    lineLength = text.size();
    return found;
}
