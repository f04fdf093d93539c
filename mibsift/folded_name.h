// Hashing and comparing names without regard to case (A-Z as a-z), for the
// indexes of the OID tree and the module lists: lookups need no folded copy
// of the name they look for.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace mibsift {

struct FoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
        size_t hash = 14695981039346656037ull;  // FNV-1a over the folded bytes
        for (char c : text) hash = (hash ^ static_cast<unsigned char>(platform::FoldCase(c))) * 1099511628211ull;
        return hash;
    }
};

struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
        return true;
    }
};

// A name with its folded hash computed once: a table keyed by it compares
// hashes before texts and never hashes a text again while it probes.
struct FoldedKey {
    explicit FoldedKey(std::string_view text) : text(text), hash(FoldedHash{}(text)) {}
    std::string_view text;  // the caller keeps the text alive while the key is used
    size_t hash;
};

}  // namespace mibsift
