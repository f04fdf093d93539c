// NameMatchCache: the answer of the pattern matcher for each distinct map or
// device name of a log, found once and remembered, with a number the caller
// may attach to a name. A log names a few thousand maps and devices over
// millions of lines, so the matcher runs once per name instead of once per
// line. NameTable is its store, which the line filter also uses on its own
// for the answers per map and device pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An entry per remembered name: whether it is selected, and the caller's
// number for it.
struct NameEntry {
    bool matches;
    int32_t number;
};

// Names (byte strings) and their entries, at most `capacity` of them; when
// more come, all are forgotten and remembering starts again, so memory
// stays bounded however many distinct names a damaged log holds.
class NameTable {
public:
    explicit NameTable(size_t capacity);

    // The entry of `name` (`size` bytes, size > 0), or nullptr when it is
    // not remembered. Valid until the next Add.
    NameEntry* Find(const char* name, size_t size) {
        const uint32_t i = FindSlot(name, size, KeyOf(name, size));
        return i == kNoSlot ? nullptr : &slots[i].entry;
    }
    // Remembers `name` (not remembered, size > 0) with `entry`; forgets all
    // first when full. The reference is valid until the next Add.
    NameEntry& Add(const char* name, size_t size, NameEntry entry);

    // Find and Add for names that come in an order that repeats, as the
    // map and device pairs of one poll's lines after another's: each name
    // remembers the name that came after it last time; that one is tried
    // first, without hashing, and its slot is fetched while the caller
    // works on the line.
    NameEntry* FindNext(const char* name, size_t size) {
        Key key = KeyBytes(name, size);
        if (previous != kNoSlot) {
            const uint32_t guess = slots[previous].next;
            if (guess != kNoSlot && Holds(slots[guess], key, name, size)) return &Followed(guess);
        }
        key.hash = Hash(name, size, key.first, key.last);
        const uint32_t i = FindSlot(name, size, key);
        return i == kNoSlot ? nullptr : &Followed(i);
    }
    NameEntry& AddNext(const char* name, size_t size, NameEntry entry);

private:
    struct Key {
        uint64_t first;  // the name's first and last bytes (see KeyOf)
        uint64_t last;
        uint64_t hash;
    };
    // The first and last eight bytes of a name (overlapping when shorter
    // than sixteen; four and four below eight, three bytes below four).
    // For names of at most sixteen bytes they hold every byte, so together
    // with the size they tell such names apart without comparing the
    // names themselves.
    static Key KeyOf(const char* name, size_t size) {
        Key key = KeyBytes(name, size);
        key.hash = Hash(name, size, key.first, key.last);
        return key;
    }
    static Key KeyBytes(const char* name, size_t size) {
        Key key{0, 0, 0};
        if (size >= 8) {
            std::memcpy(&key.first, name, 8);
            std::memcpy(&key.last, name + size - 8, 8);
        } else if (size >= 4) {
            uint32_t first, last;
            std::memcpy(&first, name, 4);
            std::memcpy(&last, name + size - 4, 4);
            key.first = first;
            key.last = last;
        } else {
            key.first = static_cast<unsigned char>(name[0]) | static_cast<unsigned char>(name[size / 2]) << 8 |
                        static_cast<uint64_t>(static_cast<unsigned char>(name[size - 1])) << 16;
        }
        return key;
    }
    static uint64_t Hash(const char* name, size_t size, uint64_t first, uint64_t last) {
        uint64_t hash = (first * 0x9E3779B97F4A7C15ull) ^ (last + size) * 0xC2B2AE3D27D4EB4Full;
        for (size_t i = 8; i + 8 < size; i += 8) {  // the middle of a long name
            uint64_t word;
            std::memcpy(&word, name + i, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        }
        hash ^= hash >> 31;
        hash *= 0xC4CEB9FE1A85EC53ull;
        return hash ^ (hash >> 29);
    }

    static constexpr uint32_t kNoSlot = UINT32_MAX;
    // Slot{} is a free slot.
    struct Slot {
        uint64_t first = 0;
        uint64_t last = 0;
        uint32_t nameAt = 0;    // offset of a name of over 16 bytes in `names`
        uint32_t nameSize = 0;  // 0: a free slot (an empty name is never stored)
        NameEntry entry{};
        uint32_t next = kNoSlot;  // FindNext: the slot of the name that came after, or kNoSlot
        uint32_t nextNameAt = 0;  // that slot's nameAt, to fetch its name without waiting for the slot
    };
    bool Holds(const Slot& slot, const Key& key, const char* name, size_t size) const {
        return slot.first == key.first && slot.last == key.last && slot.nameSize == size &&
               (size <= 16 || SameMiddle(names.data() + slot.nameAt, name, size));
    }
    // Names of over 16 bytes whose first and last eight bytes are equal:
    // equal in the rest too. Up to 32 bytes the rest lies within the two
    // words that follow the first eight and precede the last eight, so
    // two compares do (the map and device pairs are mostly of that size).
    static bool SameMiddle(const char* a, const char* b, size_t size) {
        if (size > 32) return std::memcmp(a, b, size) == 0;
        uint64_t a1, a2, b1, b2;
        std::memcpy(&a1, a + 8, 8);
        std::memcpy(&b1, b + 8, 8);
        std::memcpy(&a2, a + size - 16, 8);
        std::memcpy(&b2, b + size - 16, 8);
        return a1 == b1 && a2 == b2;
    }
    uint32_t FindSlot(const char* name, size_t size, const Key& key) const {
        for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.nameSize == 0) return kNoSlot;
            if (Holds(slot, key, name, size)) return static_cast<uint32_t>(i);
        }
    }
    // Slot `i` came after `previous`: remembered, and its own successor
    // fetched.
    NameEntry& Followed(uint32_t i) {
        if (previous != kNoSlot) {
            slots[previous].next = i;
            slots[previous].nextNameAt = slots[i].nameAt;
        }
        previous = i;
        const uint32_t guess = slots[i].next;
        if (guess != kNoSlot) {
            __builtin_prefetch(&slots[guess]);
            __builtin_prefetch(names.data() + slots[i].nextNameAt);
        }
        return slots[i].entry;
    }
    uint32_t AddSlot(const char* name, size_t size, NameEntry entry);
    void Forget();
    void Grow();

    size_t capacity;
    std::vector<Slot> slots;  // open addressing, a power of two in size
    size_t mask;
    std::string names;        // the remembered names of over 16 bytes, one after the other
    size_t used = 0;
    uint32_t previous = kNoSlot;  // FindNext: the slot of the last name found or added
};

class NameMatchCache {
public:
    // `pattern` is searched anywhere in the names, letters without regard
    // to case. At most `capacity` names are remembered (see NameTable).
    explicit NameMatchCache(std::string pattern, size_t capacity = kDefaultCapacity);

    using Entry = NameEntry;

    // The entry of `name` (`size` bytes, no NUL among them), found with
    // the pattern matcher when the name is not remembered; its number is
    // kNoNumber until the caller sets it. The reference stays valid until
    // the next call.
    Entry& Find(const char* name, size_t size);

    static constexpr int32_t kNoNumber = -1;
    static constexpr size_t kDefaultCapacity = 1 << 16;

private:
    std::string pattern;
    NameTable table;
    Entry emptyName{false, kNoNumber};
};
