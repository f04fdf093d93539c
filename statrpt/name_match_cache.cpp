// The remembered answers of the pattern matcher.
#include "statrpt/name_match_cache.h"

#include <cstring>
#include <utility>

#include "statrpt/pattern.h"

namespace {

// The remembered names take at most this many bytes before all are
// forgotten.
constexpr size_t kNameBytesLimit = 4 << 20;

// The first and last eight bytes of a name (overlapping when shorter than
// sixteen; four and four below eight, three bytes below four). For names
// of at most sixteen bytes they hold every byte, so together with the size
// they tell such names apart without comparing the names themselves.
struct NameWords {
    uint64_t first;
    uint64_t last;
};

NameWords WordsOf(const char* name, size_t size) {
    NameWords words{0, 0};
    if (size >= 8) {
        std::memcpy(&words.first, name, 8);
        std::memcpy(&words.last, name + size - 8, 8);
    } else if (size >= 4) {
        uint32_t first, last;
        std::memcpy(&first, name, 4);
        std::memcpy(&last, name + size - 4, 4);
        words.first = first;
        words.last = last;
    } else if (size > 0) {
        words.first = static_cast<unsigned char>(name[0]) | static_cast<unsigned char>(name[size / 2]) << 8 |
                      static_cast<uint64_t>(static_cast<unsigned char>(name[size - 1])) << 16;
    }
    return words;
}

uint64_t HashName(const char* name, size_t size, const NameWords& words) {
    uint64_t hash = (words.first * 0x9E3779B97F4A7C15ull) ^ (words.last + size) * 0xC2B2AE3D27D4EB4Full;
    for (size_t i = 8; i + 8 < size; i += 8) {  // the middle of a long name
        uint64_t word;
        std::memcpy(&word, name + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    }
    hash ^= hash >> 31;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 29);
}

}  // namespace

NameMatchCache::NameMatchCache(std::string pattern, size_t capacity)
    : pattern(std::move(pattern)), capacity(capacity < 1 ? 1 : capacity), slots(64) {}

void NameMatchCache::Forget() {
    slots.assign(64, Slot{});
    names.clear();
    used = 0;
}

void NameMatchCache::Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.size() * 2, Slot{});
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.nameSize == 0) continue;
        const char* name = slot.nameSize > 16 ? names.data() + slot.nameAt : nullptr;
        size_t i = HashName(name, slot.nameSize, NameWords{slot.first, slot.last}) & mask;
        while (slots[i].nameSize != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

NameMatchCache::Entry& NameMatchCache::Find(const char* name, size_t size) {
    if (size == 0) {
        emptyName = Entry{false, kNoNumber};
        return emptyName;
    }
    const NameWords words = WordsOf(name, size);
    const uint64_t hash = HashName(name, size, words);
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; slots[i].nameSize != 0; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.first == words.first && slot.last == words.last && slot.nameSize == size &&
            (size <= 16 || std::memcmp(names.data() + slot.nameAt, name, size) == 0)) {
            return slots[i].entry;
        }
    }
    // A new name: ask the matcher, with the name as a text of its own.
    const std::string text(name, size);
    const bool matches = PatternSearch(text.c_str(), pattern.c_str(), false, true) != nullptr;
    if (used >= capacity || names.size() + size > kNameBytesLimit) Forget();
    if ((used + 1) * 2 > slots.size()) Grow();
    mask = slots.size() - 1;
    i = hash & mask;
    while (slots[i].nameSize != 0) i = (i + 1) & mask;
    slots[i] = Slot{words.first, words.last, static_cast<uint32_t>(size <= 16 ? 0 : names.size()),
                    static_cast<uint32_t>(size), Entry{matches, kNoNumber}};
    if (size > 16) names.append(name, size);
    ++used;
    return slots[i].entry;
}
