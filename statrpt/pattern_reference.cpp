// The step-by-step pattern matcher (see pattern_reference.h).
#include "statrpt/pattern_reference.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "statrpt/pattern.h"

// Tries the starts in the text one after another, walks the pattern atom by atom from each, and
// returns the position just after the match, or nullptr. A group, or a ".*" with more pattern
// behind it, passes the work to recursive calls and ends the search with their outcome; the
// exception is a failed "(...)*", which is stepped over. matched tells whether the last atom
// fitted, and since a failed "+" or counted atom does not stop the walk, the verdict falls only
// after the loop. Empty text and an empty pattern never match.
const char* ReferenceSearch(const char* text, const char* pattern, bool exactCase, bool anywhere) {
    for (const char* s = text;; ++s) {
        if (!*s) return nullptr;
        const char* t = s;
        const char* p = pattern;
        bool matched = false;
        bool running = true;
        long minCount = 0;
        long extra = 0;
        while (running && *t && *p) {
            if (*p == '(') {
                // Once an earlier atom has fitted, the group must fit right at t: "x(router)"
                // finds nothing in "xyrouter xrouter".
                if (matched) anywhere = false;
                matched = false;
                const char* g = t;
                ++p;
                std::string alt;
                for (;;) {
                    if (!*p) return nullptr;
                    if (*p != '|' && *p != ')') {
                        alt += *p++;
                        continue;
                    }
                    // alt ends at the first '|' or ')', so groups cannot nest: "((a))" tries "(a",
                    // which is unclosed and fails.
                    const char* r = ReferenceSearch(t, alt.c_str(), exactCase, anywhere);
                    if (r) {
                        const char* q = p;
                        while (*q && *q != ')') ++q;
                        if (*q) ++q;
                        if (*q == '+' || *q == '*') ++q;
                        if (!*q) return r;
                        // The rest must follow directly. For "(a|ab)c" on "abc", "a" leaves "bc",
                        // where "c" fails, so "ab" is tried next.
                        const char* r2 = ReferenceSearch(r, q, exactCase, false);
                        if (r2) return r2;
                        t = g;
                        ++p;
                        alt.clear();
                        if (!*p || *p == ')') return nullptr;
                        continue;
                    }
                    if (*p == ')') {
                        ++p;
                        if (*p == '*') {
                            ++p;
                            if (!*p) return t;
                            // A failed "(...)*" counts as fitted and takes no text. Control falls
                            // through to the atom code, which reads a "(" coming next as a plain
                            // character.
                            matched = true;
                            break;
                        }
                        return nullptr;
                    }
                    ++p;
                    alt.clear();
                    if (*p == ')') return nullptr;
                }
            }
            int kind;  // 0 wildcard, 1 class, 2 exact, 3 plain
            char v;
            if (*p == '\\') {
                if (!p[1]) return nullptr;
                v = p[1];
                // v cannot be zero here, which matters because strchr would also find the
                // terminator.
                kind = std::strchr("dDsSwWpP", v) ? 1 : 2;
                p += 2;
            } else if (*p == '%') {
                if (!p[1]) return nullptr;
                ++p;
                if (*p < '0' || *p > '9') {
                    kind = 2;
                    v = *p++;
                } else {
                    int d = 0;
                    while (d < 4 && p[d] >= '0' && p[d] <= '9') ++d;
                    int take = d == 4 ? 3 : d;
                    int value = std::atoi(std::string(p, take).c_str());
                    // "%256" does not fit a byte, so it becomes code 25 and leaves "6" as a plain
                    // character.
                    if (value > 255) {
                        take = 2;
                        value = std::atoi(std::string(p, 2).c_str());
                    }
                    kind = 2;
                    v = static_cast<char>(value);
                    p += take;
                }
            } else {
                kind = *p == '.' ? 0 : 3;
                v = *p++;
            }
            auto fits = [&](char c) {
                unsigned char u = static_cast<unsigned char>(c);
                if (kind == 0) return true;
                if (kind == 1) return ClassMatches(v, u, 0);
                if (c == v) return true;
                // Escaped and %-coded characters compare with case in either mode.
                if (kind == 2 || exactCase) return false;
                auto fold = [](char x) { return (x >= 'A' && x <= 'Z') ? static_cast<char>(x + 32) : x; };
                return fold(c) == fold(v);
            };
            char q = *p;
            if (q == '{') {
                ++p;
                long m = std::atol(p);
                long L = static_cast<long>(std::strlen(t));
                while (*p && *p != '}') {
                    if (*p == ',') extra = std::atol(p + 1) - 1;
                    ++p;
                }
                if (*p) ++p;
                minCount = m;
                long left = m;
                // extra becomes the room beyond m, less one: "{2,3}" gives 3 - 1 - 2 = 0, so the
                // loop below runs once. Without a comma it starts from what an earlier count left.
                extra -= m;
                for (long i = 0; i < L; ++i) {
                    if (fits(*t)) {
                        ++t;
                        --left;
                        matched = true;
                        if (left > 0) continue;
                        minCount = 0;
                        while (extra >= 0) {
                            --extra;
                            if (*t && fits(*t)) ++t;
                        }
                        break;
                    }
                    // A failed count still consumes one character and the walk goes on, so "a{0}b"
                    // fits "xb".
                    ++t;
                    matched = false;
                    break;
                }
            } else if (q == '+') {
                ++p;
                const char* before = t;
                while (*t && fits(*t)) {
                    matched = true;
                    ++t;
                }
                if (t == before) {
                    matched = false;
                    // Steps back so that the "+" is read next as a plain character: "x+b" fits
                    // "+b".
                    --p;
                }
            } else if (q == '*') {
                ++p;
                if (kind == 0) {
                    if (!*p) return t;
                    // An inner ".*" skips at least one character, so "a.*b" fails on "ab". The
                    // rest may then fit anywhere, even in a start-only search.
                    ++t;
                    return ReferenceSearch(t, p, exactCase, true);
                }
                while (*t && fits(*t)) ++t;
                // Zero repeats count as fitted, and nothing taken is given back: "a*a" fails on
                // "aaa".
                matched = true;
            } else if (fits(*t)) {
                ++t;
                matched = true;
            } else {
                matched = false;
                running = false;
                ++t;
            }
        }
        // minCount is still above zero when a count was not reached, as for "a{3}" on "aa", though
        // matched is true.
        if (!*p && minCount <= 0 && matched) return t;
        if (!anywhere && !matched) return nullptr;
    }
}

