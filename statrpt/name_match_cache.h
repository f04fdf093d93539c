// NameMatchCache: the answer of the pattern matcher for each distinct map or
// device name of a log, found once and remembered, with a number the caller
// may attach to a name. A log names a few thousand maps and devices over
// millions of lines, so the matcher runs once per name instead of once per
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NameMatchCache {
public:
    // `pattern` is searched anywhere in the names, letters without regard
    // to case. At most `capacity` names are remembered; when more come, all
    // are forgotten and remembering starts again, so memory stays bounded
    // however many distinct names a damaged log holds.
    explicit NameMatchCache(std::string pattern, size_t capacity = kDefaultCapacity);

    // An entry per remembered name: whether the pattern matches it, and the
    // caller's number for it (kNoNumber until set).
    struct Entry {
        bool matches;
        int32_t number;
    };

    // The entry of `name` (`size` bytes, no NUL among them), found with
    // the pattern matcher when the name is not remembered. The reference
    // stays valid until the next call.
    Entry& Find(const char* name, size_t size);

    static constexpr int32_t kNoNumber = -1;
    static constexpr size_t kDefaultCapacity = 1 << 16;

private:
    struct Slot {
        uint64_t first;     // the name's first and last bytes (see WordsOf)
        uint64_t last;
        uint32_t nameAt;    // offset of a name of over 16 bytes in `names`
        uint32_t nameSize;  // 0: a free slot (an empty name is never stored)
        Entry entry;
    };
    void Forget();
    void Grow();

    std::string pattern;
    size_t capacity;
    std::vector<Slot> slots;  // open addressing, a power of two in size
    std::string names;        // the remembered names of over 16 bytes, one after the other
    size_t used = 0;
    Entry emptyName{false, kNoNumber};
};
