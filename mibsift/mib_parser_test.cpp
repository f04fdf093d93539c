// The MIB module parser: how lines become statements, what the statements
// add, and how imports are followed.
#include "mibsift/mib_parser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mibsift/driver.h"
#include "testsupport/test_environment.h"

namespace mibsift {
namespace {

namespace fs = std::filesystem;
using testsupport::WriteFile;

// Gives each test a run of its own: a trap list, a global tree and the list of built-in modules,
// with the printed text captured in `out`. Parse() feeds one file through the parser, then
// Traps(), Oid() and `out` show what it left behind. Tests that parse several unrelated files call
// SetUp() again between them, which renews the trap list and the global tree but leaves the
// processed and open modules as they are.
class MibParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The capture is set before the trees exist, because building a tree inserts the
        // well-known roots through the same run state and may print them; the clear at the end
        // drops such lines, so that a test compares only what its own parse prints.
        mib.state.capture = &out;
        mib.traps = Ref<TrapList>(new TrapList(mib.state));
        mib.globalTree = Ref<OidTree>(CreateOidTree(mib.state));
        AddBuiltInModules(mib.processedModules);
        out.clear();
    }

    // Parses one file into a fresh per-file tree, as the driver does.
    int Parse(const std::string& path) {
        // The tree is created before the counters are reset, so its root nodes do not show up in
        // the "added" and "aliased" numbers of the summary. One definition then counts as 2 added:
        // one node in this tree and one in the global tree.
        Ref<OidTree> fileTree(CreateOidTree(mib.state));
        mib.state.ResetCounters();
        return ParseMibFile(mib, path, *fileTree);
    }

    // One line per trap in list order, as name, enterprise, generic and specific number. A trap of
    // enterprise acme with value 3 reads "acmeTrap,acme,6,3", while under enterprise snmp the
    // value becomes the generic number: "coldTrap,snmp,3,0".
    std::string Traps() const {
        std::string text;
        for (const TrapRecord* r = mib.traps->anchor.next; r; r = r->next)
            text += r->name + "," + r->enterprise + "," + std::to_string(r->generic) + "," +
                    std::to_string(r->specific) + "\n";
        return text;
    }

    // Looks in the global tree, which outlives the per-file tree that Parse() drops on return. An
    // unknown name gives an empty string, which the tests use to check that a definition was not
    // added.
    std::string Oid(const std::string& name) const { return mib.globalTree->LookupOid(name); }

    // Copies a fixture folder of testdata into the working directory.
    static void CopyTestData(const std::string& folder) {
        // Copied by relative name, so the paths in the expected output stay short and the same on
        // each machine. Overwriting lets a folder be copied again where it already exists.
        fs::copy(fs::path(testsupport::SourceDir()) / "mibsift" / "testdata" / folder, folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    MibRun mib;
    // The run state holds a pointer to this string, so it has to stay in place while the parser
    // prints.
    std::string out;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(MibParserTest, StatementRules) {
    // `traps` is compared with the whole trap list, so an empty text demands that no trap was
    // added, whereas the entries of `output` need only occur somewhere in the printed text.
    // `result` is the return value of the parse: 0 as soon as a definition was rejected.
    struct Case {
        const char* what;
        const char* body;  // between the module header and END
        std::vector<std::pair<const char*, const char*>> oids;  // "" = must stay unknown
        const char* traps;
        std::vector<const char*> output;  // texts the output must hold
        int result;
    };
    const Case cases[] = {
        {"a \"--\" inside an open quote is text, and closes the quote",
         "b OBJECT-TYPE\n    DESCRIPTION \"one\n    -- two\" ::= { mib-2 97 }\n",
         {{"b", "1.3.6.1.2.1.97"}}, "", {}, 1},
        {"a line beginning with a quote is never cut at \"--\"",
         "c OBJECT-TYPE\n    DESCRIPTION\n    \"x -- y\" ::= { mib-2 96 }\n",
         {{"c", "1.3.6.1.2.1.96"}}, "", {}, 1},
        {"\"--\" outside quotes starts a comment",
         "-- e OBJECT IDENTIFIER ::= { mib-2 94 }\nd OBJECT IDENTIFIER ::= { mib-2 95 } -- { mib-2 1 }\n",
         {{"d", "1.3.6.1.2.1.95"}, {"e", ""}}, "", {}, 1},
        {"\"::=\" inside a description does not complete the statement",
         "f OBJECT-TYPE\n  DESCRIPTION \"see f ::= { mib-2 1 }\"\n  ::= { mib-2 93 }\n",
         {{"f", "1.3.6.1.2.1.93"}}, "", {}, 1},
        {"SMIv1 traps complete at the next empty line",
         "acmeTrap TRAP-TYPE\n    ENTERPRISE acme\n    VARIABLES { x }\n    DESCRIPTION \"d\"\n"
         "    ::= 3\n\ncoldTrap TRAP-TYPE\n    ENTERPRISE snmp\n    ::= 3\n\n",
         {}, "acmeTrap,acme,6,3\ncoldTrap,snmp,3,0\n",
         {"added TRAP acmeTrap acme 6 3\r\n\n", "added TRAP coldTrap snmp 3 0\r\n\n"}, 1},
        {"a notification takes its parent as enterprise",
         "x NOTIFICATION-TYPE\n    OBJECTS { a }\n    STATUS current\n    DESCRIPTION \"d\"\n"
         "    ::= { acmeTraps 5 }\n",
         {}, "x,acmeTraps,6,5\n", {}, 1},
        {"a trap with the same name and enterprise keeps its first numbers",
         "t TRAP-TYPE\n ENTERPRISE e\n ::= 1\n\nt TRAP-TYPE\n ENTERPRISE e\n ::= 2\n\n"
         "t TRAP-TYPE\n ENTERPRISE other\n ::= 2\n\n",
         {}, "t,e,6,1\nt,other,6,2\n", {}, 1},
        {"internet's own spelled-out value is taken as child 1 of dod",
         "myInternet OBJECT IDENTIFIER ::= { iso org(3) dod(6) 1 }\n",
         {{"myInternet", "1.3.6.1"}}, "", {}, 1},
        {"any other value with several numbers is rejected",
         "bad OBJECT IDENTIFIER ::= { iso 3 6 1 }\n", {{"bad", ""}}, "",
         {"* REJECT bad has mulitple digits of (3 6 1)\n",
          "* ERROR in T-MIB; added 0, aliased 0, REJECTED 1, warnings 0\n"}, 0},
        {"a value with only a parent, or parent 0, adds and counts nothing",
         "z1 OBJECT IDENTIFIER ::= { 0 }\nz2 OBJECT IDENTIFIER ::= { zeroDotZero }\n"
         "z3 OBJECT IDENTIFIER ::= { 0 5 }\n",
         {{"z1", ""}, {"z2", ""}, {"z3", ""}}, "",
         {"  complete; added 0, aliased 0, rejected 0, warnings 0\n"}, 1},
        {"a parent defined later in the file is not known yet",
         "late OBJECT IDENTIFIER ::= { laterParent 1 }\nlaterParent OBJECT IDENTIFIER ::= { mib-2 92 }\n",
         {{"late", ""}, {"laterParent", "1.3.6.1.2.1.92"}}, "",
         {"* REJECT late laterParent 1, \"laterParent\" not found\n"}, 0},
        {"a statement longer than the buffer is cut and parsing goes on",
         "long OBJECT-TYPE\n    DESCRIPTION \"unbalanced\n" /* 40 lines of 500 characters follow */,
         {}, "", {}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = std::string("T-MIB DEFINITIONS ::= BEGIN\n\n") + c.body;
        // The overflow case is picked out by the wording of its `what`, so that text cannot be
        // reworded without changing this test too.
        bool overflow = Contains(c.what, "longer than the buffer");
        if (overflow) {
            // The body left a quote open, so these 40 lines of 501 characters, 20040 in all, are
            // joined to one statement and push it past the buffer.
            for (int i = 0; i < 40; ++i) text += std::string(500, 'w') + "\n";
            text += "after OBJECT IDENTIFIER ::= { mib-2 91 }\n";
        }
        text += "\nEND\n";
        // The number gives each case a file name of its own, from case1.mib on, while the module
        // inside is T-MIB each time.
        std::string path = "case" + std::to_string(++n) + ".mib";
        WriteFile(path, text);
        // Renews the tree and the trap list, so that names and traps of the case before cannot
        // satisfy or disturb this one. The output level is set afterwards so that the setup itself
        // runs at the level the case before left, and its output is cleared anyway.
        SetUp();
        mib.state.outputLevel = kLevelRejects;
        EXPECT_EQ(Parse(path), c.result) << out;
        for (const auto& [name, oid] : c.oids) EXPECT_EQ(Oid(name), oid) << name;
        EXPECT_EQ(Traps(), c.traps);
        for (const char* part : c.output) EXPECT_TRUE(Contains(out, part)) << part << "\n" << out;
        if (overflow) {
            // The warning quotes the first 20 characters of the joined statement. The line break
            // and the indent before DESCRIPTION have become a single space there.
            EXPECT_TRUE(Contains(out, "  WARNING line overflow with line starting with \""
                                      "long OBJECT-TYPE DES\"\n")) << out;
            EXPECT_TRUE(Contains(out, "warnings 1\n")) << out;
        }
        // SetUp() does not empty the processed modules. With T-MIB still listed, the next case
        // would be reported as already processed and none of its statements read.
        mib.processedModules.Remove("T-MIB");
    }
}

// vendorRoot is put into the global tree only, so the parser has to resolve it there while the
// per-file tree does not know it. The three definitions count as 6 added, two nodes each, and the
// redefinitions are warnings that leave the result at 1.
TEST_F(MibParserTest, RedefinitionsUnderAParentKnownOnlyFromEarlierRuns) {
    mib.globalTree->AddOid("vendorRoot", "1.3.6.1.4.1.5");
    // A different OID from the one the file gives x: 1.3.6.1.4.1.5.9 here against 1.3.6.1.4.1.5.1
    // there, which is what sets off the first warning.
    mib.globalTree->AddOid("x", "1.3.6.1.4.1.5.9");
    WriteFile("r.mib",
              "R-MIB DEFINITIONS ::= BEGIN\n"
              "x OBJECT IDENTIFIER ::= { vendorRoot 1 }\n"
              "y OBJECT IDENTIFIER ::= { mib-2 70 }\n"
              "y OBJECT IDENTIFIER ::= { vendorRoot 2 }\n"
              "END\n");
    out.clear();
    EXPECT_EQ(Parse("r.mib"), 1);
    // y is reported twice, as its first definition in the same file is found as well as the one in
    // the global tree. Three warning lines are printed, yet the counter ends at 2.
    EXPECT_EQ(out,
              "# processing r.mib\n"
              "  processing new definition of R-MIB\n"
              "  warning: redefinition of x (1.3.6.1.4.1.5.1) exists with id=1.3.6.1.4.1.5.9\n"
              "  warning: redefinition of y (1.3.6.1.4.1.5.2) exists with id=1.3.6.1.2.1.70\n"
              "  WARNING: redefinition of y (1.3.6.1.4.1.5.2) old=1.3.6.1.2.1.70\n"
              "  complete; added 6, aliased 0, rejected 0, warnings 2\n");
}

// NOWHERE-MIB has no file, so an attempt to import it would print a warning about opening it. The
// exact output shows that the text after BEGIN is dropped before any import is tried, and that the
// following line is still parsed.
TEST_F(MibParserTest, HeaderWithImportsOnItsLineLosesTheImports) {
    WriteFile("h.mib",
              "H-MIB DEFINITIONS ::= BEGIN IMPORTS mib-2 FROM NOWHERE-MIB;\n"
              "h OBJECT IDENTIFIER ::= { mib-2 90 }\nEND\n");
    EXPECT_EQ(Parse("h.mib"), 1);
    EXPECT_EQ(out,
              "# processing h.mib\n"
              "  WARNING losing data after DEFINITION ' IMPORTS mib-2 FROM NOWHERE-MIB; '\n"
              "  processing new definition of H-MIB\n"
              "  complete; added 2, aliased 0, rejected 0, warnings 0\n");
}

TEST_F(MibParserTest, TwoModulesInOneFileAreSummarisedOneByOne) {
    CopyTestData("modules");
    EXPECT_EQ(ScanMibFile(mib, "modules/TWO-MODULES.mib"), 1);
    EXPECT_EQ(out,
              " FIRST-MIB = modules/TWO-MODULES.mib\n"
              " SECOND-MIB = modules/TWO-MODULES.mib\n");
    out.clear();
    mib.state.outputLevel = kLevelRejects;
    EXPECT_EQ(Parse("modules/TWO-MODULES.mib"), 0);
    // The counters start again at each module: SECOND-MIB reports 2 added, not 4. The rejected
    // definition in it makes the whole parse return 0, although FIRST-MIB went through.
    EXPECT_EQ(out,
              "# processing modules/TWO-MODULES.mib\n"
              "  processing new definition of FIRST-MIB\n"
              "  added 2, aliased 0, rejected 0, warnings 0\n"
              "  processing new definition of SECOND-MIB\n"
              "* REJECT orphan nowhere 1, \"nowhere\" not found\n"
              "* ERROR in SECOND-MIB; added 2, aliased 0, REJECTED 1, warnings 0\n");
    EXPECT_EQ(Oid("second"), "1.3.6.1.3.41.1");
    // The lower-case spelling checks that module names are matched without regard to case. A
    // module with a rejected definition is not entered as processed, hence the opposite result for
    // SECOND-MIB.
    EXPECT_TRUE(mib.processedModules.Find("first-mib"));
    EXPECT_FALSE(mib.processedModules.Find("SECOND-MIB"));
    EXPECT_EQ(mib.state.filesWithErrors, 1u);
}

TEST_F(MibParserTest, ImportsAreFoundThroughModuleFilesAndBesideTheImporter) {
    CopyTestData("imports");
    // The pre-pass has to run before the parse here: ACME-TC lives in acme-tc-v1.my, a name that
    // cannot be derived from the module name and is known only through ModuleFiles.
    for (const char* file : {"imports/ACME-BOX-MIB.mib", "imports/ACME-SMI.mib", "imports/acme-tc-v1.my"})
        EXPECT_EQ(ScanMibFile(mib, file), 1);
    EXPECT_EQ(out,
              " ACME-BOX-MIB = imports/ACME-BOX-MIB.mib\n"
              " ACME-SMI = imports/ACME-SMI.mib\n"
              " ACME-TC = imports/acme-tc-v1.my\n");
    out.clear();
    // Without its entry the path is built from the importer: the directory "imports/", the module
    // name and the extension ".mib" give imports/ACME-SMI.mib.
    mib.moduleFiles.Remove("ACME-SMI");  // this one is found beside the importing file
    EXPECT_EQ(Parse("imports/ACME-BOX-MIB.mib"), 1) << out;
    // The imported files are parsed in the middle of the importing one, so their summaries come
    // first. The importer's own counters survive this: its last line says 4 added, without the 6
    // and 2 of the imports.
    EXPECT_EQ(out,
              "# processing imports/ACME-BOX-MIB.mib\n"
              "  processing new definition of ACME-BOX-MIB\n"
              "# processing imports/ACME-SMI.mib\n"
              "  processing new definition of ACME-SMI\n"
              "  complete; added 6, aliased 0, rejected 0, warnings 0\n"
              "# processing imports/acme-tc-v1.my\n"
              "  processing new definition of ACME-TC\n"
              "  complete; added 2, aliased 0, rejected 0, warnings 0\n"
              "  complete; added 4, aliased 0, rejected 0, warnings 0\n");
    EXPECT_EQ(Oid("boxTemperature"), "1.3.6.1.4.1.99999.1.7.1");
    EXPECT_EQ(Traps(), "boxOverheated,acmeTraps,6,1\n");
    for (const char* module : {"ACME-BOX-MIB", "ACME-SMI", "ACME-TC"})
        EXPECT_TRUE(mib.processedModules.Find(module)) << module;
    // Only the entry under the base name of a file named unlike its module
    // stays behind.
    ASSERT_TRUE(mib.openModules.head);
    EXPECT_EQ(mib.openModules.head->name, "acme-tc-v1");
    EXPECT_FALSE(mib.openModules.head->next);

    // A second time the module is known as processed: nothing is parsed.
    out.clear();
    EXPECT_EQ(Parse("imports/ACME-BOX-MIB.mib"), 1);
    EXPECT_EQ(out, "# processing imports/ACME-BOX-MIB.mib\n"
                   "  already processed definition ACME-BOX-MIB\n");
}

// No pre-pass is run, so both imports are looked for beside the importer. ACME-SMI.mib is there,
// but ACME-TC would have to be imports/ACME-TC.mib, which does not exist.
TEST_F(MibParserTest, FailedImportWarnsOrAbortsByTheFlag) {
    CopyTestData("imports");
    const std::string warnings =
        "  WARNING failed to open imports/ACME-TC.mib\n"
        "  WARNING have not processed import of ACME-TC\n";
    for (bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "-a" : "-i");
        SetUp();
        mib.state.abortOnImportErrors = abort;
        int result = Parse("imports/ACME-BOX-MIB.mib");
        EXPECT_TRUE(Contains(out, warnings)) << out;
        EXPECT_EQ(Contains(out, "* file processing aborted\n"), abort) << out;
        // Both passes print the same two warnings. Only with the flag set does the parse stop
        // there, return 0, count the file as faulty and leave the importer's own definitions out
        // of the tree.
        EXPECT_EQ(result, abort ? 0 : 1);
        EXPECT_EQ(mib.state.filesWithErrors, abort ? 1u : 0u);
        EXPECT_EQ(Oid("boxTemperature").empty(), abort);
        // These lists outlive SetUp(). If ACME-BOX-MIB stayed listed as processed, the second pass
        // would skip the file and never come to the failing import.
        mib.processedModules.Remove("ACME-SMI");
        mib.processedModules.Remove("ACME-BOX-MIB");
        mib.openModules.Remove("ACME-BOX-MIB");
    }
}

// Two modules that import each other, then one that imports itself. Each file shows up once in the
// output, so an import that leads back to a file still being parsed is passed over without a
// warning, and the recursion ends.
TEST_F(MibParserTest, ImportsOfAFileBeingParsedAreSkipped) {
    CopyTestData("cycle");
    for (const char* file : {"cycle/CYCLE-A-MIB-V1SMI.my", "cycle/CYCLE-B-MIB-V1SMI.my", "cycle/SELF-MIB-V1SMI.my"})
        ScanMibFile(mib, file);
    out.clear();
    EXPECT_EQ(Parse("cycle/CYCLE-A-MIB-V1SMI.my"), 1);
    EXPECT_EQ(out,
              "# processing cycle/CYCLE-A-MIB-V1SMI.my\n"
              "  processing new definition of CYCLE-A-MIB\n"
              "# processing cycle/CYCLE-B-MIB-V1SMI.my\n"
              "  processing new definition of CYCLE-B-MIB\n"
              "  complete; added 2, aliased 0, rejected 0, warnings 0\n"
              "  complete; added 2, aliased 0, rejected 0, warnings 0\n");
    out.clear();
    EXPECT_EQ(Parse("cycle/SELF-MIB-V1SMI.my"), 1);
    EXPECT_EQ(out,
              "# processing cycle/SELF-MIB-V1SMI.my\n"
              "  processing new definition of SELF-MIB\n"
              "  complete; added 2, aliased 0, rejected 0, warnings 0\n");
    // The entries must be gone once the parse returns, since an import of a file listed here is
    // skipped.
    EXPECT_TRUE(mib.filesBeingParsed.empty());
}

// Neither imported module has a file here; AddBuiltInModules() listed them as processed in
// SetUp(). Trying to open one would print a WARNING, and `enterprises` is resolved from the
// well-known roots.
TEST_F(MibParserTest, ImportsOfProcessedModulesParseNothing) {
    WriteFile("p.mib",
              "P-MIB DEFINITIONS ::= BEGIN\nIMPORTS enterprises FROM RFC1155-SMI\n"
              "  OBJECT-TYPE FROM RFC-1212;\np OBJECT IDENTIFIER ::= { enterprises 5 }\nEND\n");
    EXPECT_EQ(Parse("p.mib"), 1);
    EXPECT_FALSE(Contains(out, "WARNING")) << out;
    EXPECT_EQ(Oid("p"), "1.3.6.1.4.1.5");
}

TEST_F(MibParserTest, FilesThatAreNoMibsEndQuietly) {
    std::string binary;
    // 7919 leaves 239 modulo 256, an odd number, so 256 successive steps produce each byte value
    // once, zero bytes and line ends included.
    for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7919) % 256);
    struct Case {
        const char* what;
        std::string bytes;  // none: a directory
        // An empty text means that the output is not compared; such a case only has to return, and
        // with the right result.
        std::string output;
    } cases[] = {
        {"empty", "", "# processing x\n  complete; added 0, aliased 0, rejected 0, warnings 0\n"},
        {"binary", binary, ""},
        {"100 kB line", std::string(100000, 'a') + " ::= { \"\n", ""},
        {"unbalanced quotes", "X DEFINITIONS ::= BEGIN\n\"" + std::string(30000, '\n') + "a OBJECT IDENTIFIER ::= { mib-2 1 }\n", ""},
        {"directory", "", "  WARNING failed to open x\n"},
        {"pipe", "", "  WARNING failed to open x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "x" is a file, a directory or a pipe in turn, and one kind cannot be written over
        // another.
        fs::remove_all("x");
        const std::string what = c.what;
        if (what == "directory") {
            fs::create_directory("x");
        } else if (what == "pipe") {
            // Opening a pipe for reading normally blocks until a writer comes, and there is none
            // here. The parser must turn it down like the directory instead of waiting.
            ASSERT_EQ(mkfifo("x", 0600), 0);
        } else {
            WriteFile("x", c.bytes);
        }
        SetUp();
        int result = Parse("x");
        if (!c.output.empty()) {
            EXPECT_EQ(out, c.output);
        }
        // The conditional covers the whole "||" expression: 0 for the directory and the pipe, 1
        // for the rest. A file without any module still counts as parsed.
        EXPECT_EQ(result, what == "directory" || what == "pipe" ? 0 : 1) << out;
    }
}

// The first two rows end on the second ":" of the last "::=", at 3 and 25, the latter past the one
// inside the quotes. In the third the last ":" belongs to "c:d", so the first "::=" is taken and
// the position is its first ":", 2.
TEST(MibTextTest, AssignmentPositionAndQuotes) {
    struct Case {
        const char* text;
        int position;  // -1: none
    } cases[] = {
        {"a ::= 3", 3},
        {"a DESCRIPTION \"x ::= y\" ::= { b 1 }", 25},
        {"a ::= { b 1 } c:d", 2},
        {"no assignment", -1},
    };
    for (const Case& c : cases) {
        const char* p = AssignmentPosition(c.text);
        EXPECT_EQ(p ? static_cast<int>(p - c.text) : -1, c.position) << c.text;
    }
    EXPECT_FALSE(HasUnbalancedQuote("a \"b\" c"));
    EXPECT_TRUE(HasUnbalancedQuote("a \"b\" \"c"));
}

// The last row has neither a directory nor an extension to take over, so the module name alone is
// the file name.
TEST(MibTextTest, FileNamesOfImports) {
    EXPECT_EQ(OpenModuleBaseName("dir/X-MIB-V1SMI.my"), "X-MIB-V1SMI");
    EXPECT_EQ(OpenModuleBaseName("IF-MIB.txt"), "IF-MIB");
    EXPECT_EQ(OpenModuleBaseName("my.mibs/IF-MIB.txt"), "my");  // cut at the first dot of the path
    EXPECT_EQ(ImportFileBeside("dir/A.my", "B"), "dir/B.my");
    EXPECT_EQ(ImportFileBeside("A", "B"), "B");
}

}  // namespace
}  // namespace mibsift
