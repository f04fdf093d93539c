// The remembered answers of the pattern matcher.
#include "statrpt/name_match_cache.h"

#include <utility>

#include "statrpt/pattern.h"

namespace {

// The remembered names take at most this many bytes before all are
// forgotten.
constexpr size_t kNameBytesLimit = 4 << 20;

}  // namespace

NameTable::NameTable(size_t capacity)
    : capacity(capacity < 1 ? 1 : capacity), slots(64, Slot{}), mask(63) {}

void NameTable::Forget() {
    slots.assign(64, Slot{});
    mask = slots.size() - 1;
    names.clear();
    used = 0;
    previous = kNoSlot;
}

void NameTable::Grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.size() * 2, Slot{});
    mask = slots.size() - 1;
    // The slots move, so the names that came after each other are learnt
    // anew.
    for (const Slot& slot : old) {
        if (slot.nameSize == 0) continue;
        const char* name = slot.nameSize > 16 ? names.data() + slot.nameAt : nullptr;
        size_t i = Hash(name, slot.nameSize, slot.first, slot.last) & mask;
        while (slots[i].nameSize != 0) i = (i + 1) & mask;
        slots[i] = slot;
        slots[i].next = kNoSlot;
    }
    previous = kNoSlot;
}

uint32_t NameTable::AddSlot(const char* name, size_t size, NameEntry entry) {
    if (used >= capacity || names.size() + size > kNameBytesLimit) Forget();
    if ((used + 1) * 2 > slots.size()) Grow();
    const Key key = KeyOf(name, size);
    size_t i = key.hash & mask;
    while (slots[i].nameSize != 0) i = (i + 1) & mask;
    slots[i] = Slot{key.first, key.last, static_cast<uint32_t>(size <= 16 ? 0 : names.size()),
                    static_cast<uint32_t>(size), entry, kNoSlot, 0};
    if (size > 16) names.append(name, size);
    ++used;
    return static_cast<uint32_t>(i);
}

NameEntry& NameTable::Add(const char* name, size_t size, NameEntry entry) {
    return slots[AddSlot(name, size, entry)].entry;
}

NameEntry& NameTable::AddNext(const char* name, size_t size, NameEntry entry) {
    return Followed(AddSlot(name, size, entry));
}

NameMatchCache::NameMatchCache(std::string pattern, size_t capacity)
    : pattern(std::move(pattern)), table(capacity) {}

NameMatchCache::Entry& NameMatchCache::Find(const char* name, size_t size) {
    if (size == 0) {
        emptyName = Entry{false, kNoNumber};
        return emptyName;
    }
    if (Entry* found = table.Find(name, size)) return *found;
    // A new name: ask the matcher, with the name as a text of its own.
    const std::string text(name, size);
    const bool matches = PatternSearch(text.c_str(), pattern.c_str(), false, true) != nullptr;
    return table.Add(name, size, Entry{matches, kNoNumber});
}
