// The statement reader: joins the pieces of a MIB file into statements by
// the extractor's textual rules (quotes, "--" comments, "::=" followed by
// "}", an empty line after an SMIv1 trap, IMPORTS clauses and module
// headers) and hands each statement to a sink. The parser and the pre-pass
// read files through it, each with its own sink.
//
// The statement text keeps what the rules ask about (quote count, first
// "::=", braces after it, the tail after the last quote, ...) up to date as
// pieces are appended, so that a statement of thousands of lines is not
// rescanned at every line.
#pragma once

#include <cstddef>
#include <memory>

namespace mibsift {

constexpr size_t kStatementSize = 16384;  // a statement holds at most 16,382 characters

// A statement being collected, with the facts the rules test. Positions
// are offsets into the text; kNone when there is no such place.
class StatementText {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    StatementText();

    char* Text() { return text.get(); }
    const char* Text() const { return text.get(); }
    size_t Length() const { return length; }
    bool Empty() const { return length == 0; }
    void Clear();
    // Appends the piece and one space. When piece and text together exceed
    // 16,381 characters the text first keeps only its first 100, and a
    // double quote when the dropped text held an odd number of them (so
    // that a cut inside a quoted text does not leave the text looking
    // unbalanced and swallow every later statement); returns true when
    // that happened.
    bool Append(const char* piece);
    // Brings the facts back in line after the text was changed in place
    // (for instance cut by a handler that works in place).
    void Rescan();

    bool StartsWith(const char* prefix) const;
    bool HasUnbalancedQuote() const { return quotes % 2 != 0; }
    bool HasQuote() const { return quotes > 0; }
    bool HasSemicolon() const { return firstSemicolon != kNone; }
    bool HasClose() const { return firstClose != kNone; }
    // As many "{" as "}" outside quoted texts (looked for when asked).
    bool HasBalancedBraces() const;
    size_t FirstAssign() const { return firstAssign; }
    // Looked for only when asked (most statements never are): the text
    // since the last question is searched then.
    size_t FirstDefinitions() { CatchUpKeywords(); return firstDefinitions; }
    size_t FirstBegin() { CatchUpKeywords(); return firstBegin; }
    // A "{" / a "}" at or after the first "::=".
    bool HasOpenAfterAssign() const { return openAfterAssign; }
    bool HasCloseAfterAssign() const { return closeAfterAssign; }
    // Something other than spaces, tabs and line feeds after the first "::=".
    bool HasTextAfterAssign() const { return firstAssign != kNone && lastNonBlank != kNone && lastNonBlank >= firstAssign + 3; }
    // Within the text from the last double quote on: a "::=" with a "}"
    // after it.
    bool TailHasAssignAndClose() const { return tailAssign != kNone && tailClose; }

private:
    // Resets every fact as for an empty text, without touching the text.
    void Forget();
    // Updates the facts for the text appended from offset `from` on.
    void Learn(size_t from);
    void CatchUpKeywords();

    std::unique_ptr<char[]> text;  // kStatementSize bytes
    size_t length = 0;
    size_t quotes = 0;
    size_t lastQuote = kNone;
    size_t lastNonBlank = kNone;
    size_t firstSemicolon = kNone;
    size_t firstClose = kNone;
    size_t firstAssign = kNone;
    size_t firstDefinitions = kNone;
    size_t firstBegin = kNone;
    size_t keywordsSearchedTo = 0;  // DEFINITIONS and BEGIN are known up to here
    bool openAfterAssign = false;
    bool closeAfterAssign = false;
    size_t tailAssign = kNone;  // first "::=" after the last quote
    bool tailClose = false;     // a "}" after tailAssign
};

// What the reader hands over. Each call may change the text in place.
class StatementSink {
public:
    virtual ~StatementSink() = default;
    // An IMPORTS clause (the text begins with "IMPORTS" and holds ";").
    // False ends the reading. The text is cleared afterwards.
    virtual bool Imports(StatementText& statement) = 0;
    // A module header (the text holds "DEFINITIONS", "::=" and "BEGIN").
    // False ends the reading. The text is cleared afterwards.
    virtual bool ModuleHeader(StatementText& statement) = 0;
    // A complete statement. The text is cleared afterwards.
    virtual void Complete(StatementText& statement) = 0;
    // A piece beginning with SYNTAX joined a statement that is not complete;
    // the text is kept (as the call leaves it).
    virtual void SyntaxPiece(StatementText& statement) = 0;
    // The text overflowed and was cut to its first 100 characters.
    virtual void Overflow(const StatementText& statement) = 0;
};

// True when the piece begins a definition: a name that starts with a
// lower-case letter (as value names do, unlike clause keywords such as
// SYNTAX), spaces, and one of the definition macros (OBJECT-TYPE,
// OBJECT-IDENTITY, MODULE-IDENTITY, NOTIFICATION-TYPE, TRAP-TYPE,
// OBJECT-GROUP, NOTIFICATION-GROUP, MODULE-COMPLIANCE, AGENT-CAPABILITIES)
// or OBJECT IDENTIFIER followed by "::=" or the end of the piece.
bool IsDefinitionHead(const char* piece);

// Feeds pieces (as read, at most 511 characters) to a sink. A definition
// head ends a pending statement whose quotes and braces are balanced (a
// TEXTUAL-CONVENTION with no empty line after it, or the tail an empty
// line inside one leaves): the pending text is handed on as complete when
// its first "::=" is followed by text, else dropped. The parser
// takes SYNTAX pieces and trims the start of the pending text; the
// pre-pass does neither.
class StatementReader {
public:
    StatementReader(StatementSink& sink, bool parsing) : sink(sink), parsing(parsing) {}

    // Handles one piece; `piece` is changed in place. False when the sink
    // asked to end the reading.
    bool Feed(char* piece);

    StatementText statement;

private:
    StatementSink& sink;
    bool parsing;
};

}  // namespace mibsift
