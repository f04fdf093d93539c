// The statement reader and the facts its statement text keeps.
#include "mibsift/statement_reader.h"

#include <algorithm>
#include <cstring>

namespace mibsift {

namespace {

// A statement that just passes this check takes 16381 characters, one space and the terminating
// zero: 16383 bytes of the buffer.
constexpr size_t kOverflowLimit = 16381;  // piece + statement beyond this overflows
constexpr size_t kOverflowKeep = 100;     // what an overflowing statement keeps

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts the piece at its line feed, skips spaces and tabs at its start and
// turns tabs, carriage returns and line feeds into spaces.
char* PreparePiece(char* piece) {
    // Works in place: the caller's buffer is changed, and the result points into it.
    if (char* lf = std::strchr(piece, '\n')) *lf = '\0';
    while (IsBlank(*piece)) ++piece;
    for (char* p = piece; *p; ++p)
        if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
    return piece;
}

// The first `needle` that ends at or after `from` (the text before it was
// searched already), or kNone.
size_t FindFrom(const char* text, size_t from, const char* needle, size_t needleLength) {
    // Steps back by one less than the needle's length, so a needle straddling the border is found:
    // for "::=" and from = 10 the search starts at 8. The test keeps the unsigned subtraction from
    // wrapping near the start.
    size_t start = from >= needleLength - 1 ? from - (needleLength - 1) : 0;
    const char* found = std::strstr(text + start, needle);
    return found ? static_cast<size_t>(found - text) : StatementText::kNone;
}

bool HasCharIn(const char* text, size_t from, size_t to, char c) {
    return from < to && std::memchr(text + from, c, to - from) != nullptr;
}

size_t FindChar(const char* text, size_t from, size_t to, char c) {
    const void* found = from < to ? std::memchr(text + from, c, to - from) : nullptr;
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text) : StatementText::kNone;
}

}  // namespace

// The buffer comes uninitialized; Clear writes the zero that makes it an empty text.
StatementText::StatementText() : text(std::make_unique_for_overwrite<char[]>(kStatementSize)) { Clear(); }

void StatementText::Clear() {
    text[0] = '\0';
    Forget();
}

// Resets the facts but leaves the text alone, which is what lets Rescan rebuild them from it.
void StatementText::Forget() {
    length = 0;
    quotes = 0;
    lastQuote = lastNonBlank = firstSemicolon = firstClose = kNone;
    firstAssign = firstDefinitions = firstBegin = kNone;
    keywordsSearchedTo = 0;
    openAfterAssign = closeAfterAssign = false;
    tailAssign = kNone;
    tailClose = false;
}

// Needed after the text was edited directly, because the stored length and offsets would no longer
// match it.
void StatementText::Rescan() {
    Forget();
    length = std::strlen(text.get());
    Learn(0);
}

bool StatementText::StartsWith(const char* prefix) const {
    return std::strncmp(text.get(), prefix, std::strlen(prefix)) == 0;
}

bool StatementText::Append(const char* piece) {
    size_t pieceLength = std::strlen(piece);
    bool overflow = length + pieceLength > kOverflowLimit;
    if (overflow) {
        size_t kept = std::min(length, kOverflowKeep);
        size_t dropped = std::count(text.get() + kept, text.get() + length, '"');
        // If an odd number of quotes is cut off, one is put back so that the statement stays
        // inside or outside a quoted text as before. With a single opening quote at offset 300,
        // the kept 100 characters gain a quote and the following pieces still count as quoted.
        if (dropped % 2 != 0) text[kept++] = '"';
        text[kept] = '\0';
        Rescan();
    }
    size_t from = length;
    std::memcpy(text.get() + length, piece, pieceLength);
    length += pieceLength;
    // Separates the pieces, so the last word of one line does not run into the first word of the
    // next.
    text[length++] = ' ';
    text[length] = '\0';
    Learn(from);
    return overflow;
}

// Brings the facts up to date from the new characters, so a long statement is not searched from
// its start for each piece. "First" offsets stay once set, while "last" ones move on.
void StatementText::Learn(size_t from) {
    const char* t = text.get();
    for (const char* q = t + from; (q = static_cast<const char*>(std::memchr(q, '"', length - (q - t))));) {
        ++quotes;
        lastQuote = static_cast<size_t>(q - t);
        ++q;
    }
    if (firstSemicolon == kNone) firstSemicolon = FindChar(t, from, length, ';');
    if (firstClose == kNone) firstClose = FindChar(t, from, length, '}');
    // Searches backwards and stops at the first hit; when the new part is all blank, the earlier
    // offset stays.
    for (size_t i = length; i > from; --i) {
        char c = t[i - 1];
        if (c != ' ' && c != '\t' && c != '\n') {
            lastNonBlank = i - 1;
            break;
        }
    }
    if (firstAssign == kNone) {
        firstAssign = FindFrom(t, from, "::=", 3);
        if (firstAssign != kNone) {
            openAfterAssign = HasCharIn(t, firstAssign, length, '{');
            closeAfterAssign = HasCharIn(t, firstAssign, length, '}');
        }
    } else {
        openAfterAssign = openAfterAssign || HasCharIn(t, from, length, '{');
        closeAfterAssign = closeAfterAssign || HasCharIn(t, from, length, '}');
    }
    // The tail: the text from the last quote on (all of it without quotes).
    if (lastQuote != kNone && lastQuote >= from) {
        // A new quote starts a new tail, so what was known about the old one is replaced, even by
        // "none".
        const char* found = std::strstr(t + lastQuote, "::=");
        tailAssign = found ? static_cast<size_t>(found - t) : kNone;
        tailClose = tailAssign != kNone && HasCharIn(t, tailAssign, length, '}');
    } else if (tailAssign == kNone) {
        size_t tailStart = lastQuote == kNone ? 0 : lastQuote + 1;
        // The added 2 cancels the step back in FindFrom: with the last quote at 20 the tail starts
        // at 21, and the search never begins before it.
        tailAssign = FindFrom(t, std::max(from, tailStart + 2), "::=", 3);
        tailClose = tailAssign != kNone && HasCharIn(t, tailAssign, length, '}');
    } else {
        tailClose = tailClose || HasCharIn(t, from, length, '}');
    }
}

// Compares totals outside quotes. "SYNTAX INTEGER { up(1)," leaves depth 1, which tells Feed that
// a following line still belongs to the open list.
bool StatementText::HasBalancedBraces() const {
    long depth = 0;
    bool quoted = false;
    for (const char* p = text.get(); *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            depth += (*p == '{') - (*p == '}');
        }
    }
    return depth == 0;
}

bool IsDefinitionHead(const char* piece) {
    if (!(*piece >= 'a' && *piece <= 'z')) return false;
    const char* p = piece + 1;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-') ++p;
    if (*p != ' ') return false;
    while (*p == ' ') ++p;
    // The keyword must end at a space or at the end of the piece, so "OBJECT" does not match the
    // start of "OBJECT-GROUP".
    auto word = [](const char* at, const char* keyword) -> const char* {
        size_t n = std::strlen(keyword);
        if (std::strncmp(at, keyword, n) != 0 || (at[n] != '\0' && at[n] != ' ')) return nullptr;
        return at + n;
    };
    static const char* const kMacros[] = {"OBJECT-TYPE", "OBJECT-IDENTITY", "MODULE-IDENTITY",
                                          "NOTIFICATION-TYPE", "TRAP-TYPE", "OBJECT-GROUP",
                                          "NOTIFICATION-GROUP", "MODULE-COMPLIANCE", "AGENT-CAPABILITIES"};
    for (const char* macro : kMacros)
        if (word(p, macro)) return true;
    const char* after = word(p, "OBJECT");
    if (!after) return false;
    while (*after == ' ') ++after;
    if (std::strncmp(after, "IDENTIFIER", 10) != 0) return false;
    after += 10;
    while (*after == ' ') ++after;
    // "acme OBJECT IDENTIFIER" counts with "::=" after it or with nothing, as the assignment may
    // follow on the next line. A comma after it, as in a SEQUENCE member, does not.
    return *after == '\0' || std::strncmp(after, "::=", 3) == 0;
}

void StatementText::CatchUpKeywords() {
    // Remembers how far the search went, so repeated calls without new text cost nothing.
    if (keywordsSearchedTo == length) return;
    if (firstDefinitions == kNone) firstDefinitions = FindFrom(text.get(), keywordsSearchedTo, "DEFINITIONS", 11);
    if (firstBegin == kNone) firstBegin = FindFrom(text.get(), keywordsSearchedTo, "BEGIN", 5);
    keywordsSearchedTo = length;
}

// First settles the statement stored so far, then adds the new piece and checks for completion. An
// IMPORTS clause or module header is therefore handed over when the next piece arrives. False
// comes back only when the sink refuses one of these two.
bool StatementReader::Feed(char* raw) {
    char* piece = PreparePiece(raw);
    if (!statement.Empty()) {
        if (parsing) {
            char* t = statement.Text();
            size_t skip = std::strspn(t, " \r\n");
            if (skip) {
                // The extra 1 moves the terminating zero along; all offsets shift, hence the
                // rescan.
                std::memmove(t, t + skip, statement.Length() - skip + 1);
                statement.Rescan();
            }
        }
        // An IMPORTS clause.
        if (statement.StartsWith("IMPORTS") && statement.HasSemicolon()) {
            if (!sink.Imports(statement)) return false;
            statement.Clear();
        }
        // A module header.
        if (statement.FirstAssign() != StatementText::kNone &&
            statement.FirstDefinitions() != StatementText::kNone &&
            statement.FirstBegin() != StatementText::kNone) {
            if (!sink.ModuleHeader(statement)) return false;
            statement.Clear();
        }
        // An SMIv1 trap ("... ::= 3") has no closing brace: an empty line
        // ends it.
        if (piece[0] == '\0' && !statement.HasUnbalancedQuote() && statement.HasTextAfterAssign() &&
            (!statement.HasOpenAfterAssign() || statement.HasCloseAfterAssign())) {
            // "::= 3" has no opening brace and ends here, while "::= { enterprises" waits for its
            // closing brace.
            sink.Complete(statement);
            statement.Clear();
            return true;
        }
    }
    // "--" starts a comment, except inside a quoted text.
    if (piece[0] != '"' && !statement.HasUnbalancedQuote()) {
        // Cutting before Append keeps quotes, braces and "::=" of the removed comment out of the
        // statement's facts.
        if (char* dash = std::strstr(piece, "--")) *dash = '\0';
    }
    while (IsBlank(*piece)) ++piece;
    // Must come after the trap check above, which needs to see the empty line. A line holding just
    // a comment is not empty there and does not end a trap.
    if (!*piece) return true;
    if (!statement.Empty() && !statement.StartsWith("IMPORTS") && !statement.HasUnbalancedQuote() &&
        IsDefinitionHead(piece) && statement.HasBalancedBraces()) {
        // A new definition begins while the old statement is still open: the old one is handed
        // over if something follows its "::=" and dropped otherwise.
        if (statement.HasTextAfterAssign()) sink.Complete(statement);
        statement.Clear();
    }
    if (statement.Append(piece)) sink.Overflow(statement);

    // "::=" with a "}" after it completes a statement, unless the "::=" is
    // inside a quoted text: then only a "::= ... }" after the last quote
    // does.
    if (statement.FirstAssign() != StatementText::kNone && statement.HasCloseAfterAssign() &&
        !statement.HasUnbalancedQuote()) {
        if (!statement.HasQuote() || statement.TailHasAssignAndClose()) {
            sink.Complete(statement);
            statement.Clear();
        }
        return true;
    }
    if (parsing) {
        if (statement.StartsWith("SYNTAX") && statement.HasClose()) {
            statement.Clear();
        } else if (std::strncmp(piece, "SYNTAX", 6) == 0) {
            sink.SyntaxPiece(statement);
            // The facts are rebuilt to match whatever text the sink leaves.
            statement.Rescan();
        }
    }
    return true;
}

}  // namespace mibsift
