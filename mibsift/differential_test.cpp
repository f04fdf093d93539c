// The extractor against its reference (mibsift/testing/): thousands of
// small generated MIB folders, each run twice by both, must give the same
// messages, exit codes and data files byte for byte. The generator mixes
// well-formed definitions with what breaks naive readers: quotes and "--"
// in descriptions, "::=" inside text, lines longer than a piece,
// statements that overflow, tabs, CR LF, NUL bytes, case variants of
// names, aliases and duplicates, late parents, cycles of imports and
// several modules in one file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mibsift/driver.h"
#include "mibsift/mib_parser.h"
#include "mibsift/piece_reader.h"
#include "mibsift/statement_reader.h"
#include "mibsift/testing/reference_driver.h"
#include "mibsift/testing/reference_mib_parser.h"
#include "mibsift/testing/reference_oid_tree.h"
#include "mibsift/testing/reference_piece_reader.h"
#include "testsupport/test_environment.h"

namespace mibsift {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Writes random MIB text from one generator, random, seeded with the case number, so a case can be
// made again from its number. Each draw moves random on: a Pick() put in or taken out changes
// everything drawn after it, Arguments() included. The list defined grows through all modules of a
// folder, so a parent can come from another module or file.
class MibGenerator {
public:
    explicit MibGenerator(uint32_t seed) : random(seed) {}

    // Gives 0 to n - 1. n must be at least 1: for 0 the bound n - 1 wraps round to the largest
    // size_t.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
    template <class T, size_t N>
    const T& Any(const T (&items)[N]) { return items[Pick(N)]; }

    // Takes any index: after F-MIB (5) comes 6 % 6 = 0, A-MIB, so callers can add to an index
    // without a check.
    std::string Module(size_t i) { return kModules[i % kModuleCount]; }

    std::string Name() {
        static const char* const names[] = {"alpha", "beta", "gamma", "Alpha", "ALPHA", "delta",
                                            "eps", "zeta", "etaTable", "etaEntry", "theta", "iota",
                                            "acme", "acmeTraps", "mib-2", "mib", "internet",
                                            "IMPORTSx", "kappa;lambda", "Mu"};
        return Any(names);
    }
    std::string Parent() {
        // The check for an empty list comes first because Pick(0) has no valid range. Otherwise 60
        // parents in 100 are names already drawn. The rest come from the list below, where nowhere
        // is a name that Name() cannot give.
        if (!defined.empty() && Chance(60)) return defined[Pick(defined.size())];
        static const char* const parents[] = {"iso", "org", "dod", "internet", "mib-2", "mib",
                                              "enterprises", "private", "snmp", "0", "zeroDotZero",
                                              "nowhere", "MIB-2", "acme", "alpha", "beta",
                                              "gamma", "etaTable", "acmeTraps", "SNMPv2"};
        return Any(parents);
    }
    std::string Number() {
        static const char* const numbers[] = {"0", "1", "2", "3", "4", "5", "1", "2", "99999",
                                              "4294967295", "-1", "3x", "07"};
        return Any(numbers);
    }
    // Six of the twelve draws (6 to 11) give the usual { parent number }. The others give whole
    // paths, a parent with no number, or unusual spacing: no blanks, tabs, or a line break inside
    // the braces.
    std::string Value() {
        switch (Pick(12)) {
            case 0: return "{ iso org(3) dod(6) 1 }";
            case 1: return "{ iso 3 6 1 }";
            case 2: return "{ " + Parent() + " }";
            case 3: return "{" + Parent() + " " + Number() + "}";
            case 4: return "{\t" + Parent() + "\t" + Number() + "\t}";
            case 5: return "{ " + Parent() + "\n " + Number() + " }";
            default: return "{ " + Parent() + " " + Number() + " }";
        }
    }
    std::string Text() {
        static const char* const texts[] = {
            "plain words", "", "has -- dashes inside", "a ::= { alpha 1 } inside text",
            "two\n   lines of\n   text", "mentions TRAP-TYPE and OBJECT IDENTIFIER",
            "ends with a brace }", "one \" stray quote", "SYNTAX inside", "tab\there",
            "\n\n   empty lines inside\n\n", "NOTIFICATION-TYPE ::= { acmeTraps 9 }",
            "Q-MIB DEFINITIONS ::= BEGIN inside a text", "a BEGIN late in the file"};
        std::string text = Any(texts);
        if (Chance(3)) text += std::string(400 + Pick(500), 'x');  // longer than a piece
        // Inner quotes are not escaped, so the text with a stray quote gives three quotes in all
        // and leaves the quoting open behind it.
        return "\"" + text + "\"";
    }
    // A gap of one blank puts the next definition on the same line; after the comment of case 15
    // it can thus begin inside that comment. The gap with two blanks between line feeds is a line
    // that only looks empty.
    std::string Gap() {
        static const char* const gaps[] = {"\n", "\n\n", " ", "\r\n", "\n\t\n", "\n  \n", "\n-- note\n"};
        return Any(gaps);
    }

    std::string Definition() {
        std::string name = Name();
        // The name is listed before the value is drawn, so Value() can pick it and make a
        // definition its own parent. Cases that never write the name on its own, such as 11, 12
        // and 14, list it too, so a parent can also be a name that is defined nowhere.
        defined.push_back(name);
        switch (Pick(19)) {
            case 0:
            case 1:
            case 2: return name + " OBJECT IDENTIFIER ::= " + Value();
            case 3: return name + "\tOBJECT\tIDENTIFIER\n  ::= " + Value();
            case 4:
            case 5:
                return name + " OBJECT-TYPE\n    SYNTAX  INTEGER { up(1), down(2) }\n    MAX-ACCESS read-only\n"
                              "    STATUS current\n    DESCRIPTION\n        " + Text() + "\n    ::= " + Value();
            case 6:
                return name + " OBJECT-TYPE\n    SYNTAX SEQUENCE OF EtaEntry\n    ACCESS not-accessible\n"
                              "    STATUS mandatory\n    ::= " + Value();
            case 7:
                return name + " OBJECT-IDENTITY\n    STATUS current\n    DESCRIPTION " + Text() + "\n    ::= " + Value();
            case 8:
                return name + " MODULE-IDENTITY\n    LAST-UPDATED \"200001010000Z\"\n    ORGANIZATION " + Text() +
                       "\n    CONTACT-INFO " + Text() + "\n    DESCRIPTION " + Text() + "\n    ::= " + Value();
            case 9:
                return name + " TRAP-TYPE\n    ENTERPRISE " + OneOf({"snmp", "acme", "acmeTraps", "{ x }"}) +
                       "\n    VARIABLES { alpha }\n    DESCRIPTION " + Text() + "\n    ::= " + Number() + "\n";
            case 10:
                return name + " NOTIFICATION-TYPE\n    OBJECTS { alpha, beta }\n    STATUS current\n"
                              "    DESCRIPTION " + Text() + "\n    ::= " + Value();
            case 11:
                return "Eta" + name + " ::= TEXTUAL-CONVENTION\n    STATUS current\n    DESCRIPTION " + Text() +
                       "\n    SYNTAX INTEGER { one(1), two(2) }";
            case 12: return "EtaEntry ::= SEQUENCE {\n    alpha INTEGER,\n    beta OCTET STRING\n}";
            case 17:
                // An empty line inside a TEXTUAL-CONVENTION, and no empty line after it.
                return "Eta" + name + " ::= TEXTUAL-CONVENTION\n    STATUS current\n    DESCRIPTION " + Text() +
                       "\n\n    REFERENCE " + Text() + "\n    SYNTAX BITS {\n        a(0),\n        b(1)\n    }\n" +
                       name + " OBJECT IDENTIFIER\n    ::= " + Value();
            case 13:
                return name + " OBJECT-GROUP\n    OBJECTS { alpha, beta }\n    STATUS current\n    DESCRIPTION " +
                       Text() + "\n    ::= " + Value();
            case 14: return "SYNTAX INTEGER { a(1) }";
            case 15: return "-- " + name + " OBJECT IDENTIFIER ::= " + Value();
            // A value with a line break (case 5 of Value()) puts its end outside the comment:
            // behind "-- alpha OBJECT IDENTIFIER ::= { iso" comes a line of its own with "1 }".
            case 16: return name + " OBJECT IDENTIFIER ::= " + Value() + " " + Name() + " OBJECT IDENTIFIER ::= " + Value();
            default: {
                // An enumeration long enough to overflow the statement text.
                std::string text = "Big ::= TEXTUAL-CONVENTION\n STATUS current\n DESCRIPTION " + Text() +
                                   "\n SYNTAX INTEGER {\n";
                // The long form has 700 to 999 lines of 15, 17 or 19 bytes, by the digits of i,
                // which makes 13080 to 18761 bytes.
                size_t lines = Chance(4) ? 700 + Pick(300) : 3;
                for (size_t i = 0; i < lines; ++i) text += "    value" + std::to_string(i) + "(" + std::to_string(i) + "),\n";
                return text + "    last(99999) }";
            }
        }
    }
    std::string OneOf(std::initializer_list<const char*> items) { return *(items.begin() + Pick(items.size())); }

    std::string Imports(size_t self) {
        // The first import is 1 to 3 places ahead, so it is never the module itself: E-MIB (4) can
        // import F-MIB, A-MIB or B-MIB. As the places wrap round, modules can import each other in
        // a circle. The imports drawn below can also name the module itself.
        std::string text = "IMPORTS\n    alpha, beta\n        FROM " + Module(self + 1 + Pick(3));
        size_t more = Pick(3);
        for (size_t i = 0; i < more; ++i) {
            // No generated file or module has one of these names, so the folder cannot meet such
            // an import.
            static const char* const others[] = {"RFC1155-SMI", "RFC-1215", "SNMPv2-SMI", "MISSING-MIB"};
            text += Chance(50) ? "\n    gamma FROM " + Module(Pick(kModuleCount)) : std::string("\n    delta FROM ") + Any(others);
        }
        text += Chance(90) ? ";" : "; trailing words";
        return text;
    }

    std::string ModuleText(size_t self) {
        std::string name = Module(self);
        if (Chance(5)) name = "a-mib";  // a case variant of A-MIB
        std::string text;
        // Case 1 puts IMPORTS, or a lone x, on the header's own line, and a second IMPORTS can
        // follow below. Draws 3 to 7 give the plain header.
        switch (Pick(8)) {
            case 0: text = name + " DEFINITIONS ::=\nBEGIN\n"; break;
            case 1: text = name + " DEFINITIONS ::= BEGIN " + (Chance(50) ? Imports(self) : "x") + "\n"; break;
            case 2: text = ""; break;  // no header at all
            default: text = name + " DEFINITIONS ::= BEGIN\n"; break;
        }
        if (Chance(70)) text += Imports(self) + Gap();
        size_t definitions = Pick(25);
        for (size_t i = 0; i < definitions; ++i) text += Definition() + Gap();
        // The length 5 is needed: made from the pointer alone, the string would end at its leading
        // NUL and be empty.
        if (Chance(2)) text += std::string("\0junk", 5) + "\n";
        return text + (Chance(90) ? "END\n" : "");
    }

    // Writes a folder of 1 to 5 files, one or two modules each.
    void WriteFolder(const std::string& folder) {
        fs::create_directories(folder);
        size_t files = 1 + Pick(5);
        for (size_t i = 0; i < files; ++i) {
            // Draws can repeat, so two files can hold the same module. If the extension repeats as
            // well they share one path, and the folder has fewer files than were drawn.
            size_t self = Pick(kModuleCount);
            std::string text = ModuleText(self);
            // The file keeps the name of its first module only. Index self + 2 may pass the last
            // module; Module() brings it back into range.
            if (Chance(10)) text += "\n" + ModuleText(self + 2);
            static const char* const extensions[] = {".mib", ".my", ".txt", "-V1SMI.my", ""};
            WriteFile(folder + "/" + Module(self) + Any(extensions), text);
        }
    }

private:
    static constexpr size_t kModuleCount = 6;
    // The masks in Arguments() rely on these names: "?-MIB*" needs a single letter before -MIB,
    // and "B*" must find B-MIB.
    static constexpr const char* kModules[kModuleCount] = {"A-MIB", "B-MIB", "C-MIB", "D-MIB", "E-MIB", "F-MIB"};
    std::mt19937 random;
    std::vector<std::string> defined;  // names defined so far: likely parents
};

struct Outcome {
    std::string messages, mib, traps, defs;
    int exitCode;
};

// Runs one implementation in `folder` (its data files live there).
template <class Run>
Outcome RunIn(const std::string& folder, const std::vector<std::string>& args, Run run) {
    fs::create_directories(folder);
    const fs::path home = fs::current_path();
    // The data files are opened by bare names, so the current folder decides which ones a run
    // sees. The masks under ../m work from here because m lies beside this folder. Files of an
    // earlier run are left in place for the next one.
    fs::current_path(folder);
    Outcome outcome;
    outcome.exitCode = run(args, outcome.messages);
    for (auto [file, text] : {std::pair{"mib.txt", &outcome.mib}, {"traps.txt", &outcome.traps}, {"defs.txt", &outcome.defs}})
        *text = fs::exists(file) ? ReadFile(file) : "<none>";
    // The caller's next paths, such as m and program, are relative to the old folder.
    fs::current_path(home);
    return outcome;
}

// Makes a new MibRun for each call, so the second run of a case starts from the data files and not
// from the state object of the first.
int RunProgram(const std::vector<std::string>& args, std::string& messages) {
    MibRun mib;
    mib.state.capture = &messages;
    return RunMibSift(mib, args);
}

int RunReference(const std::vector<std::string>& args, std::string& messages) {
    reference::MibRun mib;
    mib.state.capture = &messages;
    return reference::RunMibSift(mib, args);
}

// Draws from the generator that wrote the folder, so the arguments depend on the case number too,
// and the two runs of a case get separate draws. The first element takes the place of argv[0]; it
// is the same for both implementations, so messages that name the program can agree.
std::vector<std::string> Arguments(MibGenerator& g) {
    std::vector<std::string> args{"mibsift"};
    static const char* const options[] = {"-p", "-p0", "-p1", "-p7", "-p16", "-P2", "-p1543", "-a", "-i"};
    size_t count = 1 + g.Pick(3);
    for (size_t i = 0; i < count; ++i) {
        if (g.Chance(40)) args.push_back(options[g.Pick(std::size(options))]);
        static const char* const masks[] = {"../m/*", "..\\m\\*", "../m/*.my", "../m/?-MIB*", "../m/B*", "../m/none*"};
        args.push_back(masks[g.Pick(std::size(masks))]);
    }
    return args;
}

// Uses EXPECT and not ASSERT, so one failing run shows all the values that differ; the caller
// stops afterwards.
void ExpectSame(const Outcome& program, const Outcome& reference, const std::string& what) {
    EXPECT_EQ(program.messages, reference.messages) << what;
    EXPECT_EQ(program.exitCode, reference.exitCode) << what;
    EXPECT_EQ(program.mib, reference.mib) << what;
    EXPECT_EQ(program.traps, reference.traps) << what;
    EXPECT_EQ(program.defs, reference.defs) << what;
}

TEST(DifferentialTest, ProgramAgreesWithReferenceOnGeneratedFolders) {
    const char* override = std::getenv("QVN_MIBSIFT_CASES");
    // atoi() gives 0 for a word that is no number, and then no case runs. To reach case 17 the
    // variable must be at least 18.
    const int cases = override ? std::atoi(override) : 1000;
    for (int c = 0; c < cases; ++c) {
        // Each case starts afresh: its own MIB folder, no data files.
        for (const char* folder : {"m", "program", "reference"}) fs::remove_all(folder);
        MibGenerator g(static_cast<uint32_t>(c));
        g.WriteFolder("m");
        // Run 0 finds no data files. Run 1 draws new arguments over the same MIB folder and starts
        // from the files run 0 left, so reading them back is compared as well.
        for (int run = 0; run < 2; ++run) {
            std::vector<std::string> args = Arguments(g);
            const std::string what = "case " + std::to_string(c) + " run " + std::to_string(run);
            Outcome program = RunIn("program", args, RunProgram);
            Outcome reference = RunIn("reference", args, RunReference);
            ExpectSame(program, reference, what);
            // Stops with m, program and reference on disk as the failing run left them; the next
            // case would delete them.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The same insertions into both trees: same messages, same tree in
// pre-order, same answers to lookups by name and by OID. Wide levels (as
// under enterprises), OIDs whose parent is missing (nodes hung under a
// distant ancestor), case variants and aliases.
TEST(DifferentialTest, TreeAgreesWithReferenceTree) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
        std::string out, referenceOut;
        RunState run, referenceRun;
        run.capture = &out;
        referenceRun.capture = &referenceOut;
        // 1543 is 1536 + 7, so it has the bits 1, 2 and 4, which the usage text gives for rejects,
        // adds and aliases.
        run.outputLevel = referenceRun.outputLevel = 1543;
        Ref<OidTree> tree(CreateOidTree(run));
        Ref<reference::OidTree> referenceTree(reference::CreateOidTree(referenceRun));
        static const char* const names[] = {"a", "A", "b", "c", "d;e", "E", "mib", "MIB-2", "iso", ""};
        // Two names in three get a number from 0 to 39. The empty stem can thus give an empty name
        // or a bare number, and 400 insertions from so few names bring many repeats.
        auto name = [&] { return std::string(names[pick(std::size(names))]) + (pick(3) ? std::to_string(pick(40)) : ""); };
        auto oid = [&] {
            static const char* const stems[] = {"1.3.6.1.4.1", "1.3.6.1.2.1", "1", "0", "1.3.6.1.4.1.9.9", "2.5"};
            std::string text = stems[pick(std::size(stems))];
            // Only the last component is wide (0 to 299); those before it are 0 to 3. With depth 3
            // the draws 2, 0 and 250 add .2.0.250, whose parent may never have been inserted.
            for (size_t depth = pick(4); depth > 0; --depth) text += "." + std::to_string(pick(depth == 1 ? 300 : 4));
            return text;
        };
        for (int i = 0; i < 400; ++i) {
            std::string n = name(), o = oid();
            tree->AddOid(n, o);
            referenceTree->AddOid(n, o);
        }
        ASSERT_EQ(out, referenceOut) << "seed " << seed;
        std::string dump, referenceDump;
        tree->ForEachPreOrder([&](const OidNode& node) { dump += node.name + "," + node.oidText + "," + node.aliasList + "\n"; });
        referenceTree->ForEachPreOrder(
            [&](const reference::OidNode& node) { referenceDump += node.name + "," + node.oidText + "," + node.aliasList + "\n"; });
        ASSERT_EQ(dump, referenceDump) << "seed " << seed;
        for (int i = 0; i < 300; ++i) {
            std::string n = name(), o = oid();
            EXPECT_EQ(tree->LookupOid(n), referenceTree->LookupOid(n)) << "seed " << seed << " name " << n;
            Ref<OidNode> found = tree->FindByName(n);
            Ref<reference::OidNode> referenceFound = referenceTree->FindByName(n);
            // Must be an ASSERT: the lines below use the reference's node after testing only
            // found.
            ASSERT_EQ(bool(found), bool(referenceFound)) << n;
            if (found) {
                EXPECT_EQ(found->name, referenceFound->name) << "seed " << seed << " name " << n;
            }
            Ref<OidNode> byOid = tree->FindByOid(o);
            Ref<reference::OidNode> referenceByOid = referenceTree->FindByOid(o);
            ASSERT_EQ(bool(byOid), bool(referenceByOid)) << "seed " << seed << " oid " << o;
            if (byOid) {
                EXPECT_EQ(byOid->name + byOid->oidText, referenceByOid->name + referenceByOid->oidText) << o;
            }
        }
    }
}

// Random bytes, dense in carriage returns, line feeds and NULs, in lines
// around the piece length: the block reader cuts the same pieces.
TEST(DifferentialTest, PieceReaderAgreesWithReference) {
    for (uint32_t seed = 0; seed < 60; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
        std::string bytes;
        while (bytes.size() < 200000) {
            size_t line = pick(4) ? 505 + pick(10) : pick(1200);
            for (size_t i = 0; i < line; ++i) {
                static const char kinds[] = {'x', 'x', 'x', 'x', '\r', '\n', '\0', ' '};
                // One byte in 50 comes from kinds, and half of those are x again, so about one in
                // 100 is a CR, LF, NUL or blank. sizeof gives 8, as this array has no closing NUL.
                bytes += pick(50) ? 'x' : kinds[pick(sizeof kinds)];
            }
            bytes += pick(2) ? "\r\n" : "\n";
        }
        if (seed % 2) bytes.pop_back();  // sometimes no line end at the end, or a lone CR
        WriteFile("pieces.txt", bytes);
        PieceReader reader("pieces.txt");
        reference::PieceReader referenceReader("pieces.txt");
        char piece[kPieceSize], referencePiece[reference::kPieceSize];
        for (int n = 0;; ++n) {
            bool more = reader.Next(piece);
            // Both readers are asked before the loop can end, so one that stops early fails here.
            ASSERT_EQ(more, referenceReader.Next(referencePiece)) << "seed " << seed << " piece " << n;
            if (!more) break;
            // Both strings end at the first NUL, so bytes of a piece behind a NUL are not
            // compared.
            ASSERT_EQ(std::string(piece, std::strlen(piece)), std::string(referencePiece)) << "seed " << seed << " piece " << n;
        }
    }
}

// The facts the statement text keeps as pieces come, against the same
// questions asked of the whole text.
TEST(DifferentialTest, StatementFactsAgreeWithTheWholeText) {
    // Some pieces are halves: DEFIN and ITIONS, BEG and IN, ":" and ":=". Drawn one after the
    // other they can form a token across the border of two Append() calls, which a search in the
    // new piece alone would not find.
    static const char* const pieces[] = {"x", "::=", ":", ":=", "{", "}", "\"", "a \" b", "DEFINITIONS", "DEFIN",
                                         "ITIONS", "BEGIN", "BEG", "IN", ";", "IMPORTS", "SYNTAX", "  ", "::= { a 1 }",
                                         "\"t ::= { x }\""};
    for (uint32_t seed = 0; seed < 3000; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
        StatementText statement;
        for (int step = 0; step < 40; ++step) {
            if (pick(30) == 0) {
                // The position can be Length() itself, which leaves the text as it was. Any other
                // cut makes the kept facts stale, so Rescan() must come before the next question.
                statement.Text()[pick(statement.Length() + 1)] = '\0';  // cut in place, as handlers do
                statement.Rescan();
            } else {
                std::string piece;
                for (size_t n = 1 + pick(3); n > 0; --n) piece += pieces[pick(std::size(pieces))];
                if (pick(200) == 0) piece.assign(500, 'w');
                statement.Append(piece.c_str());
            }
            const std::string text = statement.Text();
            const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + text;
            ASSERT_EQ(statement.Length(), text.size()) << what;
            ASSERT_EQ(statement.HasUnbalancedQuote(), HasUnbalancedQuote(text.c_str())) << what;
            size_t assign = text.find("::=");
            ASSERT_EQ(statement.FirstAssign(), assign == std::string::npos ? StatementText::kNone : assign) << what;
            ASSERT_EQ(statement.FirstDefinitions() != StatementText::kNone, text.find("DEFINITIONS") != std::string::npos) << what;
            size_t begin = text.find("BEGIN");
            ASSERT_EQ(statement.FirstBegin(), begin == std::string::npos ? StatementText::kNone : begin) << what;
            ASSERT_EQ(statement.HasSemicolon(), text.find(';') != std::string::npos) << what;
            ASSERT_EQ(statement.HasClose(), text.find('}') != std::string::npos) << what;
            // These three are asked only when there is an "::="; what they answer without one is
            // not pinned.
            if (assign != std::string::npos) {
                ASSERT_EQ(statement.HasOpenAfterAssign(), text.find('{', assign) != std::string::npos) << what;
                ASSERT_EQ(statement.HasCloseAfterAssign(), text.find('}', assign) != std::string::npos) << what;
                ASSERT_EQ(statement.HasTextAfterAssign(), text.find_first_not_of(" \t\n", assign + 3) != std::string::npos) << what;
            }
            // Looks only behind the last quote. The piece "t ::= { x }" ends in a quote, so alone
            // it must give false; with ::= { a 1 } after it the answer is true.
            size_t quote = text.rfind('"');
            if (quote != std::string::npos) {
                size_t tailAssign = text.find("::=", quote);
                ASSERT_EQ(statement.TailHasAssignAndClose(),
                          tailAssign != std::string::npos && text.find('}', tailAssign) != std::string::npos) << what;
            }
            // A step adds at most 39 characters from the list, or 500 times w, so it takes at
            // least 30 of the long ones to pass 15000.
            if (statement.Length() > 15000) statement.Clear();
        }
    }
}

}  // namespace
}  // namespace mibsift
