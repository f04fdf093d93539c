// The pattern matcher: one forward scan per start position, recursion only
// for groups and for "." followed by "*".
//
// A search of a pattern piece is identified by where it starts in the text,
// which part of the pattern it uses (a group alternative or the rest of the
// pattern, both slices of the pattern text) and whether it may start
// anywhere. Its result depends on nothing else, so the results of nested
// searches are kept for the length of one PatternSearch call: a pattern of
// many groups whose alternatives all fit would otherwise try every
// combination of them.
#include "statrpt/pattern.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/text.h"

namespace {

constexpr long kNoMatch = -1;

enum class AtomKind { wildcard, classTest, exact, plain };

struct Atom {
    AtomKind kind = AtomKind::plain;
    char value = 0;  // the class letter, or the character to compare with
};

struct SearchKey {
    size_t from;
    size_t patternStart;
    size_t patternEnd;
    bool anywhere;
    bool operator==(const SearchKey&) const = default;
};

struct SearchKeyHash {
    size_t operator()(const SearchKey& k) const {
        size_t h = k.from;
        h = h * 1000003u ^ k.patternStart;
        h = h * 1000003u ^ k.patternEnd;
        return h * 2u + (k.anywhere ? 1u : 0u);
    }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Matcher {
public:
    Matcher(const char* text, const char* pattern, bool exactCase)
        : text(text), textLength(std::strlen(text)), pattern(pattern), exactCase(exactCase) {}

    // Offset in the text just after the match, or kNoMatch. The pattern is
    // the slice [patternStart, patternEnd) of the whole pattern text.
    long Search(size_t from, size_t patternStart, size_t patternEnd, bool anywhere);

    // A nested search: the same, with its result kept for this call.
    long SearchNested(size_t from, size_t patternStart, size_t patternEnd, bool anywhere) {
        SearchKey key{from, patternStart, patternEnd, anywhere};
        auto found = known.find(key);
        if (found != known.end()) return found->second;
        long result = Search(from, patternStart, patternEnd, anywhere);
        known.emplace(key, result);
        return result;
    }

private:
    // Reads the atom at p (p < end) and moves p past it. False when the
    // pattern ends right after a "\" or "%": the search then fails.
    bool ReadAtom(size_t& p, size_t end, Atom& atom) const;
    bool Fits(const Atom& atom, unsigned char c) const;

    const char* text;
    size_t textLength;
    const char* pattern;
    bool exactCase;
    std::unordered_map<SearchKey, long, SearchKeyHash> known;
};

bool Matcher::ReadAtom(size_t& p, size_t end, Atom& atom) const {
    char c = pattern[p];
    if (c == '\\') {
        if (p + 1 >= end) return false;
        char x = pattern[p + 1];
        atom = {IsClassLetter(x) ? AtomKind::classTest : AtomKind::exact, x};
        p += 2;
        return true;
    }
    if (c == '%') {
        if (p + 1 >= end) return false;
        ++p;
        if (!IsDigit(pattern[p])) {
            atom = {AtomKind::exact, pattern[p]};
            ++p;
            return true;
        }
        int digits = 0;
        while (digits < 4 && p + digits < end && IsDigit(pattern[p + digits])) ++digits;
        auto valueOf = [&](int count) {
            int value = 0;
            for (int i = 0; i < count; ++i) value = value * 10 + (pattern[p + i] - '0');
            return value;
        };
        int taken = digits == 4 ? 3 : digits;
        int value = valueOf(taken);
        if (value > 255) {
            taken = 2;
            value = valueOf(2);
        }
        atom = {AtomKind::exact, static_cast<char>(value)};
        p += taken;
        return true;
    }
    atom = {c == '.' ? AtomKind::wildcard : AtomKind::plain, c};
    ++p;
    return true;
}

bool Matcher::Fits(const Atom& atom, unsigned char c) const {
    switch (atom.kind) {
    case AtomKind::wildcard:
        return true;
    case AtomKind::classTest:
        return ClassMatches(atom.value, c, 0);
    case AtomKind::exact:
        return c == static_cast<unsigned char>(atom.value);
    case AtomKind::plain:
        if (c == static_cast<unsigned char>(atom.value)) return true;
        return !exactCase && platform::FoldCase(static_cast<char>(c)) == platform::FoldCase(atom.value);
    }
    return false;
}

long Matcher::Search(size_t from, size_t patternStart, size_t patternEnd, bool anywhere) {
    const size_t n = textLength;
    const size_t end = patternEnd;
    for (size_t s = from;; ++s) {
        // One attempt at start position s.
        if (s >= n) return kNoMatch;
        size_t t = s;
        size_t p = patternStart;
        bool matched = false;
        bool running = true;
        int64_t minCount = 0;
        int64_t extra = 0;  // further characters a counted atom may take

        while (running && t < n && p < end) {
            if (pattern[p] == '(') {
                // Group step: it ends the search, or (after a "(...)*" whose
                // alternatives all failed) goes on with the atom after it.
                if (matched) anywhere = false;
                matched = false;
                const size_t g = t;
                size_t altStart = p + 1;
                bool goOn = false;
                while (!goOn) {
                    size_t altEnd = altStart;
                    while (altEnd < end && pattern[altEnd] != '|' && pattern[altEnd] != ')') ++altEnd;
                    if (altEnd >= end) return kNoMatch;
                    long r = SearchNested(t, altStart, altEnd, anywhere);
                    if (r != kNoMatch) {
                        size_t rest = altEnd;
                        while (rest < end && pattern[rest] != ')') ++rest;
                        if (rest < end) ++rest;
                        if (rest < end && (pattern[rest] == '+' || pattern[rest] == '*')) ++rest;
                        if (rest >= end) return r;
                        long r2 = SearchNested(static_cast<size_t>(r), rest, end, false);
                        if (r2 != kNoMatch) return r2;
                        t = g;
                        altStart = altEnd + 1;
                        if (altStart >= end || pattern[altStart] == ')') return kNoMatch;
                    } else if (pattern[altEnd] == ')') {
                        p = altEnd + 1;
                        if (p < end && pattern[p] == '*') {
                            ++p;
                            if (p >= end) return static_cast<long>(t);
                            matched = true;
                            goOn = true;  // a "(" here is read as a plain character
                        } else {
                            return kNoMatch;  // "(...)+" or a bare group: failed
                        }
                    } else {
                        altStart = altEnd + 1;
                        if (altStart < end && pattern[altStart] == ')') return kNoMatch;
                    }
                }
            }

            Atom atom;
            if (!ReadAtom(p, end, atom)) return kNoMatch;
            const char q = p < end ? pattern[p] : '\0';

            if (q == '{') {
                ++p;
                const int64_t m = platform::AtoLN(pattern + p, end - p);
                const size_t available = n - t;
                while (p < end && pattern[p] != '}') {
                    if (pattern[p] == ',') extra = int64_t{platform::AtoLN(pattern + p + 1, end - p - 1)} - 1;
                    ++p;
                }
                if (p < end) ++p;
                minCount = m;
                int64_t left = m;
                extra -= m;
                for (size_t i = 0; i < available; ++i) {
                    if (!Fits(atom, static_cast<unsigned char>(text[t]))) {
                        ++t;
                        matched = false;
                        break;
                    }
                    ++t;
                    --left;
                    matched = true;
                    if (left > 0) continue;
                    minCount = 0;
                    // Up to extra + 1 more fitting characters; once one does
                    // not fit, none of the later rounds can move on either.
                    if (extra >= 0) {
                        int64_t more = extra + 1;
                        while (more > 0 && t < n && Fits(atom, static_cast<unsigned char>(text[t]))) {
                            ++t;
                            --more;
                        }
                        extra = -1;
                    }
                    break;
                }
            } else if (q == '+') {
                ++p;
                const size_t before = t;
                while (t < n && Fits(atom, static_cast<unsigned char>(text[t]))) {
                    matched = true;
                    ++t;
                }
                if (t == before) {
                    matched = false;
                    --p;  // the "+" is read next, as a plain atom
                }
            } else if (q == '*') {
                ++p;
                if (atom.kind == AtomKind::wildcard) {
                    if (p >= end) return static_cast<long>(t);
                    return SearchNested(t + 1, p, end, true);
                }
                while (t < n && Fits(atom, static_cast<unsigned char>(text[t]))) ++t;
                matched = true;
            } else if (Fits(atom, static_cast<unsigned char>(text[t]))) {
                ++t;
                matched = true;
            } else {
                matched = false;
                running = false;
                ++t;
            }
        }

        if (p >= end && minCount <= 0 && matched) return static_cast<long>(t);
        if (!anywhere && !matched) return kNoMatch;
    }
}

}  // namespace

bool IsClassLetter(char kind) {
    switch (kind) {
    case 'd': case 'D': case 's': case 'S': case 'w': case 'W': case 'p': case 'P':
        return true;
    default:
        return false;
    }
}

bool ClassMatches(char kind, unsigned char c, unsigned char x) {
    const bool digit = c >= '0' && c <= '9';
    switch (kind) {
    case 'd': return digit;
    case 'D': return !digit;
    case 's': return c == ' ' || (c >= 9 && c <= 13);
    case 'S': return !(c == ' ' || (c >= 9 && c <= 13));
    case 'w': return digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    case 'W': return !(digit || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    case 'p': case 'P': {
        const bool punct = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
                           (c >= 123 && c <= 126);
        return kind == 'p' ? punct : !punct;
    }
    default:
        return c == x;
    }
}

const char* PatternSearch(const char* text, const char* pattern, bool exactCase, bool anywhere) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    // Every nested search starts past a "(" or a "*" of the pattern, so
    // their count bounds the depth of the recursion.
    size_t nesting = 0;
    for (const char* c = pattern; *c; ++c) nesting += (*c == '(' || *c == '*') ? 1 : 0;
    if (nesting > static_cast<size_t>(kMaxPatternNesting)) return nullptr;
    Matcher matcher(text, pattern, exactCase);
    long result = matcher.Search(0, 0, std::strlen(pattern), anywhere);
    return result == kNoMatch ? nullptr : text + result;
}
