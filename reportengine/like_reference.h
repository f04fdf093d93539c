// The "like" and "startswith" operators of selection formulas written out
// plainly, for the fuzz targets to check the engine's matching against: a
// table over pattern and text positions instead of the engine's one
// backtrack point. Kept for tests only.
#pragma once

#include <string>
#include <vector>

namespace reportengine {

inline char ReferenceFold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whole `text` matches `pattern`: "?" one character, "*" any run, A-Z
// without case.
inline bool ReferenceLike(const std::string& pattern, const std::string& text) {
    // matches[t]: the pattern read so far matches text[0..t).
    std::vector<char> matches(text.size() + 1, 0), next(text.size() + 1, 0);
    matches[0] = 1;
    for (char p : pattern) {
        next.assign(text.size() + 1, 0);
        for (size_t t = 0; t <= text.size(); ++t) {
            if (p == '*') {
                next[t] = matches[t] || (t > 0 && next[t - 1]);
            } else if (t > 0 && matches[t - 1] && (p == '?' || ReferenceFold(p) == ReferenceFold(text[t - 1]))) {
                next[t] = 1;
            }
        }
        matches.swap(next);
    }
    return matches[text.size()] != 0;
}

// `text` begins with `prefix`, A-Z without case.
inline bool ReferenceStartsWith(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ReferenceFold(text[i]) != ReferenceFold(prefix[i])) return false;
    return true;
}

}  // namespace reportengine
