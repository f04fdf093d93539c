// The remembered answers of the pattern matcher.
#include "statrpt/name_match_cache.h"

#include <cstring>
#include <utility>

#include "statrpt/pattern.h"

namespace {

// The remembered names take at most this many bytes before all are
// forgotten.
constexpr size_t kNameBytesLimit = 4 << 20;

uint64_t HashName(const char* name, size_t size) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, name + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    uint64_t last = 0;
    std::memcpy(&last, name + i, size - i);
    hash = (hash ^ last) * 0xC4CEB9FE1A85EC53ull;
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
        size_t i = slot.hash & mask;
        while (slots[i].nameSize != 0) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

NameMatchCache::Entry& NameMatchCache::Find(const char* name, size_t size) {
    if (size == 0) {
        emptyName = Entry{false, kNoNumber};
        return emptyName;
    }
    const uint64_t hash = HashName(name, size);
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; slots[i].nameSize != 0; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.hash == hash && slot.nameSize == size && std::memcmp(names.data() + slot.nameAt, name, size) == 0) {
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
    slots[i] = Slot{hash, static_cast<uint32_t>(names.size()), static_cast<uint32_t>(size), Entry{matches, kNoNumber}};
    names.append(name, size);
    ++used;
    return slots[i].entry;
}
