// The MIB module parser and its pre-pass. All statement work happens in
// place in fixed buffers that each (nested) parse allocates once.
#include "mibsift/mib_parser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mibsift/piece_reader.h"
#include "mibsift/statement_reader.h"
#include "platform/text.h"

namespace mibsift {

namespace {

// Turns the statements of a MIB file into OID tree entries and traps, following its imports depth
// first. ParseMibFile feeds pieces to a StatementReader, which calls back into a ParseSink; from
// there import lists go to ProcessImports, which may call ParseMibFile again for another file, and
// other statements go to HandleStatement and on to the object or trap handler. Nested parses share
// the MibRun: its counters, its module lists and the stack of files being parsed that breaks
// import cycles. ScanMibFile is the lighter pre-pass, which records which file holds which module
// so that ProcessImports can find it.
constexpr size_t kOidBufferSize = 512;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Works in place; memmove is needed because source and target overlap, and the extra byte carries
// the terminator along.
void RemoveLeading(char* text, const char* characters) {
    size_t skip = std::strspn(text, characters);
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

// Squeezes each run of spaces to one, a leading run included. ProcessImports relies on this: it
// looks for " FROM " and takes the module name from the very next character.
void CollapseSpaces(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (!(*in == ' ' && out > text && out[-1] == ' ')) *out++ = *in;
    *out = '\0';
}

// Cuts a module header statement down to the module name, its first word.
// The END of a module before it in the same file joins the header's
// statement; it is not part of the name.
void CutModuleName(char* statement) {
    // With "END B-MIB DEFINITIONS" the four characters of "END " go first, then the cut at the
    // first space leaves "B-MIB".
    if (StartsWith(statement, "END ")) {
        std::memmove(statement, statement + 4, std::strlen(statement + 4) + 1);
        RemoveLeading(statement, " ");
    }
    if (char* space = std::strchr(statement, ' ')) *space = '\0';
}

// Marks a file as being parsed for as long as the parse runs.
class BeingParsed {
public:
    // The destructor pops on each return path of ParseMibFile, the early ones too. Nested parses
    // finish before the outer one, so the last entry is the object's own; a copy would pop a
    // second time, hence the deleted copy operations.
    BeingParsed(MibRun& mib, std::pair<dev_t, ino_t> identity) : mib(mib) {
        mib.filesBeingParsed.push_back(identity);
    }
    ~BeingParsed() { mib.filesBeingParsed.pop_back(); }
    BeingParsed(const BeingParsed&) = delete;
    BeingParsed& operator=(const BeingParsed&) = delete;

private:
    MibRun& mib;
};

// Compares device and inode rather than path text, so one file reached by two spellings or a link
// is still recognised. A path that stat can't read counts as not being parsed, which leaves it to
// ParseMibFile to report the failed open.
bool IsBeingParsed(const MibRun& mib, const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    return std::find(mib.filesBeingParsed.begin(), mib.filesBeingParsed.end(), identity) !=
           mib.filesBeingParsed.end();
}

const char* SkipAssignment(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == ':' || *p == '=') ++p;
    return p;
}

// The format must hold four %u, in the order added, aliased, rejected, warnings.
void PrintModuleSummary(RunState& run, const char* format) {
    run.Print(format, run.added, run.aliased, run.rejected, run.warnings);
}

}  // namespace

// A doubled quote inside a string counts as two and leaves the parity alone, so an odd count means
// that a string is still open at the end of the text.
bool HasUnbalancedQuote(const char* text) {
    size_t quotes = 0;
    for (; *text; ++text)
        if (*text == '"') ++quotes;
    return quotes % 2 != 0;
}

// Prefers the last "::=", since a quoted description earlier in the statement may contain one too.
// If the last colon belongs to something else, as in "x ::= { a 1 } b:c", it falls back to the
// first "::=". Returns null when there is none.
const char* AssignmentPosition(const char* text) {
    const char* colon = std::strrchr(text, ':');
    if (colon && colon > text && colon[-1] == ':' && colon[1] == '=') return colon;
    return std::strstr(text, "::=");
}

// Checking the first occurrence is enough: if that one isn't wholly before the first quote, no
// later one can be.
const char* FindBeforeQuote(const char* text, const char* keyword) {
    const char* found = std::strstr(text, keyword);
    if (!found) return nullptr;
    const char* quote = std::strchr(text, '"');
    return !quote || found + std::strlen(keyword) <= quote ? found : nullptr;
}

std::string OpenModuleBaseName(const std::string& path) {
    std::string base = path.substr(0, path.find('.'));
    size_t slash = base.rfind('/');
    return slash == std::string::npos ? base : base.substr(slash + 1);
}

// For "mibs/A-MIB.my" importing B-MIB this gives "mibs/B-MIB.my": the importer's folder and its
// extension, from the last dot on, are kept. Without a slash the name is relative to the current
// directory.
std::string ImportFileBeside(const std::string& importingPath, const std::string& module) {
    size_t slash = importingPath.rfind('/');
    size_t dot = importingPath.rfind('.');
    std::string file = slash == std::string::npos ? std::string() : importingPath.substr(0, slash + 1);
    file += module;
    if (dot != std::string::npos) file += importingPath.substr(dot);
    return file;
}

namespace {

// What a parse does with the statements of its file.
class ParseSink : public StatementSink {
public:
    ParseSink(MibRun& mib, const std::string& path, OidTree& tree) : mib(mib), run(mib.state), path(path), tree(tree) {}

    bool Imports(StatementText& statement) override {
        char* text = statement.Text();
        char* semicolon = std::strchr(text, ';');
        // The length includes the semicolon itself, so up to two characters after it pass without
        // a warning. They do no harm, as ProcessImports stops at the semicolon.
        if (std::strlen(semicolon) > 3) {
            run.Print("  WARNING losing data after ; in IMPORT header '%s'\n", semicolon + 1);
            ++run.warnings;
            semicolon[1] = '\0';
        }
        CollapseSpaces(text);
        // A failed import ends this file only if the run asks for it. ParseMibFile then returns 0,
        // so a file importing this one sees a failed import in turn. The error is counted here
        // because that early return skips the count at the end of ParseMibFile.
        if (ProcessImports(mib, text, path, tree) == 0 && run.abortOnImportErrors) {
            run.Print("* file processing aborted\n");
            ++run.filesWithErrors;
            aborted = true;
            return false;
        }
        return true;
    }

    // A header also closes the module before it in the same file, so the summary of the old module
    // has to be printed before the counters are reset for the new one.
    bool ModuleHeader(StatementText& statement) override {
        char* text = statement.Text();
        const char* begin = text + statement.FirstBegin();
        // This has to come before CutModuleName, which moves and cuts the same buffer. Up to three
        // characters after the five of BEGIN are let through without a warning.
        if (std::strlen(begin) > 8) {
            run.Print("  WARNING losing data after DEFINITION '%s'\n", begin + 5);
            ++run.warnings;
        }
        CutModuleName(text);
        // Returning false ends the reading of the whole file, not just of this module. The result
        // stays 1 unless an earlier module had rejects, so an importer takes this as success.
        if (mib.processedModules.Find(text)) {
            run.Print("  already processed definition %s\n", text);
            return false;
        }
        if (haveModule) {
            // A module with rejects is not entered as processed. Its failure stays in result, so
            // the file returns 0 even if the modules after it have no rejects.
            if (run.rejected == 0) {
                mib.processedModules.Add(moduleName, path);
                PrintModuleSummary(run, "  added %u, aliased %u, rejected %u, warnings %u\n");
            } else {
                run.Print("* ERROR in %s; added %u, aliased %u, REJECTED %u, warnings %u\n",
                          moduleName.c_str(), run.added, run.aliased, run.rejected, run.warnings);
                result = 0;
            }
        }
        run.ResetCounters();
        run.Print("  processing new definition of %s\n", text);
        moduleName = text;
        haveModule = true;
        return true;
    }

    // The handlers' return values are dropped here; rejects reach the summary through the counters
    // in RunState.
    void Complete(StatementText& statement) override { HandleStatement(mib, statement.Text(), tree); }
    void SyntaxPiece(StatementText& statement) override { HandleStatement(mib, statement.Text(), tree); }

    void Overflow(const StatementText& statement) override {
        run.Print("  WARNING line overflow with line starting with \"%20.20s\"\n", statement.Text());
        ++run.warnings;
    }

    MibRun& mib;
    RunState& run;
    const std::string& path;
    OidTree& tree;
    int result = 1;
    bool aborted = false;  // a failed import ended the file
    bool haveModule = false;
    std::string moduleName;
};

// What the pre-pass does: only module headers count.
class ScanSink : public StatementSink {
public:
    ScanSink(MibRun& mib, const std::string& path) : mib(mib), path(path) {}

    bool Imports(StatementText&) override { return true; }
    // Cuts the name just as ParseSink does, so that the names recorded here match those that
    // imports look up.
    bool ModuleHeader(StatementText& statement) override {
        char* text = statement.Text();
        CutModuleName(text);
        mib.moduleFiles.Add(text, path);
        mib.state.Print(" %s = %s\n", text, path.c_str());
        return true;
    }
    void Complete(StatementText&) override {}
    void SyntaxPiece(StatementText&) override {}
    void Overflow(const StatementText&) override {}

    MibRun& mib;
    const std::string& path;
};

}  // namespace

// Returns 0 if the file can't be opened, a failed import aborted it or a module in it had rejects,
// otherwise 1. ProcessImports turns a 0 into a warning and a failed import.
int ParseMibFile(MibRun& mib, const std::string& path, OidTree& tree) {
    RunState& run = mib.state;
    PieceReader reader(path);
    if (!reader.IsOpen()) {
        run.Print("  WARNING failed to open %s\n", path.c_str());
        ++run.warnings;
        return 0;
    }
    // Must be in place before the first piece is fed, since an import in this file may lead back
    // to it.
    BeingParsed nesting(mib, reader.Identity());
    mib.openModules.Add(OpenModuleBaseName(path), path);
    run.Print("# processing %s\n", path.c_str());
    ++run.filesProcessed;

    ParseSink sink(mib, path, tree);
    StatementReader statements(sink, true);
    char piece[kPieceSize];
    while (reader.Next(piece)) {
        // A sink that stops the file skips the closing summary below; it has already printed its
        // own message.
        if (!statements.Feed(piece)) return sink.aborted ? 0 : sink.result;
    }
    reader.Close();

    int result = sink.result;
    // The last module has no following header to close it, so it is entered here, under the same
    // condition as in ParseSink::ModuleHeader.
    if (sink.haveModule) {
        if (run.rejected == 0) mib.processedModules.Add(sink.moduleName, path);
        mib.openModules.Remove(sink.moduleName);
    }
    // The counters were reset at the latest header, so this judges the last module; rejects of
    // earlier ones are already in sink.result.
    if (run.rejected == 0) {
        PrintModuleSummary(run, "  complete; added %u, aliased %u, rejected %u, warnings %u\n");
    } else {
        run.Print("* ERROR in %s; added %u, aliased %u, REJECTED %u, warnings %u\n",
                  sink.haveModule ? sink.moduleName.c_str() : "(null)", run.added, run.aliased,
                  run.rejected, run.warnings);
        ++run.filesWithErrors;
        result = 0;
    }
    return result;
}

int ProcessImports(MibRun& mib, const char* statement, const std::string& importingPath,
                   OidTree& tree) {
    RunState& run = mib.state;
    // The loop below writes terminators into the text, so it works on a copy and leaves the
    // caller's statement whole.
    auto copy = std::make_unique_for_overwrite<char[]>(kStatementSize);
    platform::CopyCut(copy.get(), kStatementSize, statement);
    std::replace(copy.get(), copy.get() + std::strlen(copy.get()), '\t', ' ');
    int result = 1;
    char* text = copy.get();
    for (;;) {
        // Each round takes one module. "IMPORTS a FROM X-MIB b FROM Y-MIB;" first gives X-MIB with
        // "b FROM Y-MIB;" as the rest, then Y-MIB, where the semicolon ends the list.
        char* from = std::strstr(text, " FROM ");
        if (!from) return result;
        *from = '\0';
        char* module = from + 6;
        char* rest = nullptr;
        if (char* space = std::strchr(module, ' ')) {
            *space = '\0';
            rest = space + 1;
        }
        // In "Y-MIB; more" the space was found first and left "more" as the rest; the semicolon
        // overrules that, as nothing after it belongs to the imports.
        if (char* semicolon = std::strchr(module, ';')) {
            *semicolon = '\0';
            rest = nullptr;
        }
        // Modules already processed or still open need no parse. For others the file found by the
        // pre-pass wins over a guess from the importer's own path.
        if (!mib.processedModules.Find(module) && !mib.openModules.Find(module)) {
            const ModuleEntry* known = mib.moduleFiles.Find(module);
            std::string file = known ? known->file : ImportFileBeside(importingPath, module);
            // A module whose file is open further out (a cycle of imports, or
            // a module importing itself under another name) is not parsed
            // again inside its own nesting.
            if (!IsBeingParsed(mib, file)) {
                // A failure doesn't stop the loop: the remaining imports are still tried, and the
                // 0 is kept for the caller.
                if (ParseMibFile(mib, file, tree) == 0) {
                    run.Print("  WARNING have not processed import of %s\n", module);
                    result = 0;
                    ++run.warnings;
                }
                // The nested parse used the same counters. Without this its rejects would make the
                // importing module look faulty and keep it out of processedModules. Warnings are
                // left alone, so the one just counted still shows in the importer's summary.
                run.added = run.rejected = run.duplicates = run.aliased = 0;
            }
        }
        if (!rest) return result;
        text = rest;
    }
}

int HandleStatement(MibRun& mib, char* statement, OidTree& tree) {
    RunState& run = mib.state;
    if (run.outputLevel & kLevelLines) run.Print("# LINE> %s\n", statement);
    // Traps are tested first, because the object keywords below are searched for in the whole
    // statement, quoted text included, and a trap's description may well name one.
    if (FindBeforeQuote(statement, "TRAP-TYPE") || FindBeforeQuote(statement, "NOTIFICATION-TYPE")) {
        const char* assign = AssignmentPosition(statement);
        if (!assign) return 0;
        // This is the number of a TRAP-TYPE, as in "::= 2". A NOTIFICATION-TYPE has a braced value
        // instead, from which HandleTrapDefinition reads the number itself.
        int32_t number = platform::AtoL(SkipAssignment(assign));
        return HandleTrapDefinition(mib, statement, number);
    }
    if (std::strstr(statement, "OBJECT-TYPE") || std::strstr(statement, "OBJECT IDENTIFIER") ||
        std::strstr(statement, "OBJECT-IDENTITY") || std::strstr(statement, "MODULE-IDENTITY")) {
        const char* assign = AssignmentPosition(statement);
        if (!assign) return 0;
        // Rebuilds the position as a writable pointer into the statement, because
        // HandleObjectDefinition cuts the value in place.
        char* value = statement + (SkipAssignment(assign) - statement);
        if (*value != '{') return 0;
        ++value;
        // Ends the statement after its first word, the name. This has to wait until the assignment
        // is found, since the rest can no longer be searched from the start; value still points at
        // its text further on in the buffer.
        if (char* space = std::strchr(statement, ' ')) *space = '\0';
        if (char* tab = std::strchr(statement, '\t')) *tab = '\0';
        return HandleObjectDefinition(mib, statement, value, tree);
    }
    return 0;
}

int HandleObjectDefinition(MibRun& mib, const char* name, char* value, OidTree& tree) {
    RunState& run = mib.state;
    OidTree& global = *mib.globalTree;
    while (*value == '{' || IsBlank(*value)) ++value;
    std::replace(value, value + std::strlen(value), '\t', ' ');
    if (char* close = std::strchr(value, '}')) *close = '\0';
    // Trailing spaces must go, because any space left after the number is taken below as a sign of
    // a longer path.
    for (size_t n = std::strlen(value); n > 0 && value[n - 1] == ' '; --n) value[n - 1] = '\0';

    char* space = std::strchr(value, ' ');
    if (!space) return 0;
    *space = '\0';
    std::string parent = value;
    char* numberText = space + 1;
    while (*numberText == ' ') ++numberText;
    int32_t number = platform::AtoL(numberText);
    // More text after the first number means several components, which are rejected. The exception
    // has to match exactly, single spaces included: "iso org(3) dod(6) 1" becomes parent dod,
    // number 1.
    if (std::strchr(numberText, ' ')) {
        // The one spelled-out path that is taken: internet's own definition.
        if (parent == "iso" && std::strcmp(numberText, "org(3) dod(6) 1") == 0) {
            parent = "dod";
            number = 1;
        } else {
            if (run.outputLevel & kLevelRejects)
                run.Print("* REJECT %s has mulitple digits of (%s)\n", name, numberText);
            ++run.rejected;
            return 0;
        }
    }
    if (StartsWith(name, "IMPORTS")) return 0;

    char oidText[kOidBufferSize];
    // The tree passed in is asked before the global one, so a parent defined there wins over one
    // of the same name from elsewhere.
    std::string parentOid = tree.LookupOid(parent);
    if (!parentOid.empty()) {
        std::snprintf(oidText, sizeof oidText, "%s.%u", parentOid.c_str(), static_cast<uint32_t>(number));
        global.AddOid(name, oidText);
    } else {
        std::string globalParentOid = global.LookupOid(parent);
        if (globalParentOid.empty()) {
            // An unknown parent "0", as in "{ 0 0 }", is skipped without counting as a reject; any
            // other unknown parent counts, which marks the module as failed.
            if (parent != "0") {
                if (run.outputLevel & kLevelRejects)
                    run.Print("* REJECT %s %s %u, \"%s\" not found\n", name, parent.c_str(),
                              static_cast<uint32_t>(number), parent.c_str());
                ++run.rejected;
            }
            return 0;
        }
        std::snprintf(oidText, sizeof oidText, "%s.%u", globalParentOid.c_str(),
                      static_cast<uint32_t>(number));
        // The old OID has to be read before AddOid enters the new one. A difference brings a
        // warning, but the new definition is added all the same.
        std::string known = global.LookupOid(name);
        if (!known.empty() && platform::CompareNoCase(known.c_str(), oidText) != 0) {
            run.Print("  warning: redefinition of %s (%s) exists with id=%s\n", name, oidText,
                      known.c_str());
            ++run.warnings;
        }
        global.AddOid(name, oidText);
        std::string perFile = tree.LookupOid(name);
        if (!perFile.empty() && platform::CompareNoCase(perFile.c_str(), oidText) != 0)
            run.Print("  WARNING: redefinition of %s (%s) old=%s\n", name, oidText, perFile.c_str());
    }
    // Both branches end here, so a name stored in the global tree is also in the tree passed in
    // and can serve as a parent for later statements.
    tree.AddOid(name, oidText);
    return 1;
}

// The number passed in holds for TRAP-TYPE; a NOTIFICATION-TYPE replaces it with the one in its
// braces. The return value is 0 even when a trap was added, so it doesn't tell success.
int HandleTrapDefinition(MibRun& mib, const char* statement, int32_t number) {
    std::string text = statement;
    std::replace(text.begin(), text.end(), '\t', ' ');
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                   : text.find_first_not_of(' '));
    std::string name, enterprise;
    // The macro is looked for before the first quote only: a DESCRIPTION
    // may name it.
    const std::string_view head = std::string_view(text).substr(0, text.find('"'));
    size_t trapType = head.find("TRAP-TYPE");
    if (trapType != std::string::npos) {
        name = text.substr(0, trapType);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // Starts behind the nine characters of TRAP-TYPE, so a trap name containing ENTERPRISE
        // can't match.
        size_t keyword = text.find("ENTERPRISE", trapType + 9);
        if (keyword == std::string::npos) return 0;
        size_t space = text.find(' ', keyword);
        if (space == std::string::npos) return 0;
        size_t start = text.find_first_not_of(' ', space);
        if (start == std::string::npos) start = text.size();
        enterprise = text.substr(start, text.find(' ', start) - start);
        // Only a plain name will do as the enterprise; a braced OID value drops the trap.
        if (!enterprise.empty() && enterprise[0] == '{') return 0;
    } else if (head.find("NOTIFICATION-TYPE") != std::string_view::npos) {
        size_t space = text.find(' ');
        name = text.substr(0, space);
        size_t assign = text.find("::=", space == std::string::npos ? text.size() : space);
        if (assign == std::string::npos) return 0;
        size_t brace = text.find('{', assign);
        if (brace == std::string::npos) return 0;
        size_t start = text.find_first_not_of(' ', brace + 1);
        if (start == std::string::npos) start = text.size();
        size_t end = text.find(' ', start);
        enterprise = text.substr(start, end - start);
        // For "::= { snmpTraps 3 }" the enterprise is snmpTraps and the number 3. With no space
        // after the first word, the number passed in stands.
        if (end != std::string::npos) number = platform::AtoL(text.c_str() + end);
    } else {
        return 0;
    }
    // Follows the SNMPv1 trap scheme: under enterprise snmp the number is the generic trap with
    // specific 0, so "ENTERPRISE snmp ::= 2" gives 2 and 0. Under any other enterprise the generic
    // trap is 6, enterpriseSpecific, and the number is the specific one.
    if (platform::EqualsNoCase(enterprise, "snmp")) {
        mib.traps->AddTrap(name, enterprise, static_cast<uint32_t>(number), 0);
    } else {
        mib.traps->AddTrap(name, enterprise, 6, static_cast<uint32_t>(number));
    }
    return 0;
}

// Returns 0 without a message if the file can't be opened, otherwise 1, whether or not it held a
// module.
int ScanMibFile(MibRun& mib, const std::string& path) {
    PieceReader reader(path);
    if (!reader.IsOpen()) return 0;
    ScanSink sink(mib, path);
    StatementReader statements(sink, false);
    // A module header needs a BEGIN in the statement text, and the text is
    // made of the file's bytes (pieces joined by spaces): once the pending
    // text holds none and the rest of the file has none, no header can
    // follow, and reading on would change nothing.
    const size_t lastBegin = reader.LastOccurrence("BEGIN");
    char piece[kPieceSize];
    while (reader.Next(piece)) {
        // The result can be ignored because ScanSink never asks to stop.
        statements.Feed(piece);
        // Both conditions are needed: a BEGIN may have been read but still wait in the pending
        // statement for its header to be complete. A file with no BEGIN at all is left after its
        // first piece.
        if (statements.statement.FirstBegin() == StatementText::kNone &&
            (lastBegin == PieceReader::kNowhere || reader.Offset() > lastBegin))
            break;
    }
    return 1;
}

}  // namespace mibsift
