// mibsift end to end: the built program in a working directory of its own,
// over small MIBs of ours and over the shared MIB corpora.
#include "mibsift/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace mibsift {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::Run;
using testsupport::RunResult;
using testsupport::WriteFile;

RunResult Sift(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BinPath("mibsift"));
    return Run(args);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Moves on by one character after each hit, so hits that overlap count too: aa is in aaa twice.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The last line of the output.
std::string Summary(const std::string& out) {
    // Starts two characters from the end to step over the final line feed. For "a\nb\n" the search
    // starts at 2, finds the line feed at 1 and gives "b\n", so expected summaries must end in a
    // line feed. A single line is given whole, and an empty output gives an empty text.
    size_t start = out.rfind('\n', out.size() - 2);
    return out.substr(start == std::string::npos ? 0 : start + 1);
}

void CopyTestData(const std::string& folder) {
    // Copies the folder under its own name into the current one, so tests can name files such as
    // imports/ACME-SMI.mib. Files already there with the same names are overwritten.
    fs::copy(fs::path(testsupport::SourceDir()) / "mibsift" / "testdata" / folder, folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(MibSiftTest, UsageWithoutArgumentsOrWithSlashQuestionMark) {
    const std::string program = testsupport::BinPath("mibsift");
    const std::string usage =
        program + " [-p[n]] filename [filename [...]]\n"
        "Extracts QVN data from MIB files (version 2-20000913)\n"
        "  filename = simple name, path and name and/or filemask\n"
        "  -p[n] controls output levels.  default n=7\n"
        "    1 = rejects\n"
        "    2 = adds\n"
        "    4 = aliases\n"
        "   16 = lines\n"
        "  -i = ignore IMPORT errors on following files (default)\n"
        "  -a = abort on IMPORT errors on following files\n"
        "EXAMPLE: " + program + " -p1 rfc\\*.mib cisco\\*.my ascend\\*.mib ms\\*.mib\n";
    // In the second list "/?" stands inside an argument and another argument follows; the usage
    // must come all the same, and nothing may be processed.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"x/?y", "z"}}) {
        RunResult r = Sift(args);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.exitCode, 1);
    }
    EXPECT_FALSE(fs::exists("mib.txt"));
    EXPECT_FALSE(fs::exists("traps.txt"));
    EXPECT_FALSE(fs::exists("defs.txt"));
}

TEST(MibSiftTest, FirstRunOverOwnModules) {
    CopyTestData("imports");
    RunResult r = Sift({"imports\\*"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // ACME-BOX-MIB imports the two others, so their lines stand inside its own and its "complete"
    // line comes last. The mask then comes to both again and finds them processed. Each visit
    // counts: 3 from the mask and 2 from imports make 5 files processed. The data files that
    // cannot be opened are reported, one even as ERROR, but the exit code stays 0.
    EXPECT_EQ(r.out,
              "# initializing from traps.txt\r\n\n"
              "# failed to open traps.txt\r\n\n"
              "# definitions initializing from defs.txt\n"
              "# failed to open defs.txt\n"
              "# definitions initializing from mib.txt\n"
              "# failed to open mib.txt\n"
              "# definitions initializing from defs.txt\n"
              "# failed to open defs.txt\n"
              "# initializing from mib.txt\n"
              "* ERROR failed to open mib.txt\n"
              "# pre processing imports/*\n"
              " ACME-BOX-MIB = imports/ACME-BOX-MIB.mib\n"
              " ACME-SMI = imports/ACME-SMI.mib\n"
              " ACME-TC = imports/acme-tc-v1.my\n"
              "# processing imports/ACME-BOX-MIB.mib\n"
              "  processing new definition of ACME-BOX-MIB\n"
              "# processing imports/ACME-SMI.mib\n"
              "  processing new definition of ACME-SMI\n"
              "  complete; added 6, aliased 0, rejected 0, warnings 0\n"
              "# processing imports/acme-tc-v1.my\n"
              "  processing new definition of ACME-TC\n"
              "  complete; added 2, aliased 0, rejected 0, warnings 0\n"
              "  complete; added 4, aliased 0, rejected 0, warnings 0\n"
              "# processing imports/ACME-SMI.mib\n"
              "  already processed definition ACME-SMI\n"
              "# processing imports/acme-tc-v1.my\n"
              "  already processed definition ACME-TC\n"
              "## 5 files processed\n");
    EXPECT_EQ(ReadFile("traps.txt"),
              "# created by mibsift version 2-20000913\nboxOverheated,acmeTraps,6,1\n");
    // The ACME modules stand in the order in which they were completed, with ACME-BOX-MIB behind
    // its imports, and not in the order of the pre processing lines.
    EXPECT_EQ(ReadFile("defs.txt"),
              "RFC1155-SMI,rfc1155.mib\nRFC-1212,rfc1212.mib\nRFC-1215,rfc1215.mib\n"
              "ACME-SMI,imports/ACME-SMI.mib\nACME-TC,imports/acme-tc-v1.my\n"
              "ACME-BOX-MIB,imports/ACME-BOX-MIB.mib\n");
    const std::string mib = ReadFile("mib.txt");
    // Parents come before their children, but siblings are not sorted by number: below acme stand
    // 1, 0 and 2. The lines are tested as one text, so a change in the order of the tree shows up
    // here.
    EXPECT_TRUE(Contains(mib,
                         "enterprises,1.3.6.1.4.1\nacme,1.3.6.1.4.1.99999\n"
                         "acmeProducts,1.3.6.1.4.1.99999.1\nacmeBox,1.3.6.1.4.1.99999.1.7\n"
                         "boxTemperature,1.3.6.1.4.1.99999.1.7.1\n"
                         "acmeTraps,1.3.6.1.4.1.99999.0\n"
                         "acmeTextualConventions,1.3.6.1.4.1.99999.2\n"))
        << mib;
    // The loaded modules follow the OID lines, in the same order as in defs.txt.
    EXPECT_TRUE(Contains(mib,
                         "mail,1.3.6.1.7\n#-Def RFC1155-SMI,loaded\n#-Def RFC-1212,loaded\n"
                         "#-Def RFC-1215,loaded\n#-Def ACME-SMI,loaded\n#-Def ACME-TC,loaded\n"
                         "#-Def ACME-BOX-MIB,loaded\n"))
        << mib;
}

TEST(MibSiftTest, SecondRunSkipsEveryModuleAndChangesNoFile) {
    CopyTestData("imports");
    CopyTestData("cycle");
    ASSERT_EQ(Sift({"imports/*.mib", "imports/*.my", "cycle/*"}).exitCode, 0);
    const std::string mib = ReadFile("mib.txt"), traps = ReadFile("traps.txt"),
                      defs = ReadFile("defs.txt");
    RunResult second = Sift({"imports/*.mib", "imports/*.my", "cycle/*"});
    EXPECT_EQ(second.exitCode, 0);
    // Six modules and six visits: a known module is skipped without going through its imports,
    // where the first run in FirstRunOverOwnModules needed 5 visits for 3 modules. The "# pre
    // processing" lines are not counted, since they do not hold this text.
    EXPECT_EQ(Count(second.out, "# processing "), 6u) << second.out;
    for (const char* module : {"ACME-BOX-MIB", "ACME-SMI", "ACME-TC", "CYCLE-A-MIB", "CYCLE-B-MIB", "SELF-MIB"})
        EXPECT_TRUE(Contains(second.out, std::string("  already processed definition ") + module + "\n"))
            << module;
    EXPECT_FALSE(Contains(second.out, "added")) << second.out;
    EXPECT_EQ(ReadFile("mib.txt"), mib);
    EXPECT_EQ(ReadFile("traps.txt"), traps);
    EXPECT_EQ(ReadFile("defs.txt"), defs);
}

TEST(MibSiftTest, OptionsAndMasks) {
    CopyTestData("modules");
    CopyTestData("imports");
    // In each row the exit code is 1 exactly when the summary speaks of files with ERRORS. A level
    // acts on the masks after it: -p1 shows the reject in modules, then -P2 the adds in imports.
    // Hiding a message does not change the count: the -pq row has no REJECT line, yet one file
    // with ERRORS. An import that fails is a WARNING, and makes an error only under -a.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Texts the output must hold, and texts it must not. In the row for the bare -p, the
        // absent text is a second gbprint line right behind the one from -P7.
        std::vector<const char*> present, absent;
        int exitCode;
        const char* summary;
    } cases[] = {
        {"an unknown option is a mask that matches nothing", {"-x"},
         {"# pre processing -x\n  ERROR failed to find file -x\n"}, {}, 1,
         "## 0 files processed 1 files with ERRORS\n"},
        {"-p1 shows rejects, -p2 adds", {"-p1", "modules/*.mib", "-P2", "imports/ACME-SMI.mib"},
         {"gbprint=1\n", "* REJECT orphan nowhere 1", "gbprint=2\n", "  added-child acme 1.3.6.1.4.1.99999\n"},
         {"  added-child first"}, 1, "## 2 files processed 1 files with ERRORS\n"},
        {"-p alone is level 7; -p7 and -P7 print it", {"-P7", "-p", "imports/ACME-SMI.mib"},
         {"gbprint=7\n", "  added-alias mib 1.3.6.1.2.1 mib-2\n"}, {"gbprint=7\ngbprint"}, 0,
         "## 1 files processed\n"},
        {"-p16 shows every statement handed over", {"-p16", "imports/ACME-SMI.mib"},
         {"gbprint=16\n", "# LINE> acme            OBJECT IDENTIFIER ::= { enterprises 99999 } \n"}, {"added-child"}, 0,
         "## 1 files processed\n"},
        {"a level that is no number is 0", {"-pq", "modules/*.mib"}, {"gbprint=0\n"}, {"* REJECT"}, 1,
         "## 1 files processed 1 files with ERRORS\n"},
        {"-a ends a file whose import fails", {"-a", "imports/ACME-BOX-MIB.mib"},
         {"  WARNING have not processed import of ACME-TC\n* file processing aborted\n"}, {}, 1,
         "## 2 files processed 1 files with ERRORS\n"},
        {"-i after -a goes on", {"-a", "-i", "imports/ACME-BOX-MIB.mib"},
         {"  WARNING have not processed import of ACME-TC\n"}, {"aborted"}, 0, "## 2 files processed\n"},
        {"a matched directory is a file that cannot be opened", {"imp*"},
         {"# pre processing imp*\n  WARNING failed to open imports\n"}, {"failed to find", "files with ERRORS"}, 0,
         "## 0 files processed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The data files remember loaded modules. Left over from an earlier row, they would make
        // ACME-SMI already processed, and its added lines would not come.
        for (const char* file : {"mib.txt", "traps.txt", "defs.txt"}) fs::remove(file);
        RunResult r = Sift(c.args);
        for (const char* part : c.present) EXPECT_TRUE(Contains(r.out, part)) << part << "\n" << r.out;
        for (const char* part : c.absent) EXPECT_FALSE(Contains(r.out, part)) << part << "\n" << r.out;
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(Summary(r.out), c.summary);
    }
}

// SMIv2 shapes that used to swallow or misname definitions, each in a
// module of its own: what mib.txt and traps.txt get.
TEST(MibSiftTest, SmiV2ShapesKeepEveryDefinition) {
    std::string enumeration;  // long enough to overflow the statement text
    // The lines have 19 to 25 bytes, by the digits of i, and come to 27786 bytes in all.
    for (int i = 1; i <= 1200; ++i) enumeration += "        state" + std::to_string(i) + "(" + std::to_string(i) + "),\n";
    struct Case {
        const char* what;
        std::string text;
        // Each entry in lines begins with a line feed, which ties its first name to the start of a
        // line. An entry of several lines also pins their order and that nothing stands between
        // them.
        std::vector<const char*> lines, absent;  // mib.txt lines; names that must not start a line
        // Compared as the whole rest of the file, so an empty text means that the header is
        // written and no trap follows.
        const char* traps;                       // traps.txt after its header
        // The added count in this text is not the number of definitions: the three of NOGAP-MIB
        // give added 6. The overflow is counted as a warning and leaves the exit code at 0.
        const char* output;                      // a text the output must hold
    } cases[] = {
        {"an overflow cut inside a quoted text does not swallow the rest of the file",
         "OVERFLOW-MIB DEFINITIONS ::= BEGIN\n\n"
         "BigState ::= TEXTUAL-CONVENTION\n    STATUS current\n    DESCRIPTION\n"
         "        \"The state of a big machine, one of many states, listed one per line below, "
         "as the vendor's enumerations of device models are.\"\n"
         "    SYNTAX INTEGER {\n" + enumeration + "        stateLast(99999) }\n\n"
         "overflowAfter OBJECT IDENTIFIER ::= { mib-2 201 }\n\n"
         "overflowLink NOTIFICATION-TYPE\n    OBJECTS { overflowAfter }\n    STATUS current\n"
         "    DESCRIPTION \"A link.\"\n    ::= { overflowAfter 7 }\n\nEND\n",
         {"\noverflowAfter,1.3.6.1.2.1.201\n"}, {"BigState"}, "overflowLink,overflowAfter,6,7\n",
         "  WARNING line overflow with line starting with \"BigState ::= TEXTUAL\"\n"
         "  complete; added 2, aliased 0, rejected 0, warnings 1\n"},
        {"a TEXTUAL-CONVENTION with no empty line after it",
         "NOGAP-MIB DEFINITIONS ::= BEGIN\n\n"
         "nogapRoot OBJECT IDENTIFIER ::= { mib-2 202 }\n"
         "NogapLevel ::= TEXTUAL-CONVENTION\n    STATUS current\n    DESCRIPTION \"A level.\"\n"
         "    SYNTAX INTEGER { low(1), high(2) }\n"
         "nogapTable OBJECT IDENTIFIER ::= { nogapRoot 1 }\n"
         "nogapLevel OBJECT-TYPE\n    SYNTAX NogapLevel\n    MAX-ACCESS read-only\n    STATUS current\n"
         "    DESCRIPTION \"The level.\"\n    ::= { nogapTable 1 }\nEND\n",
         {"\nnogapRoot,1.3.6.1.2.1.202\nnogapTable,1.3.6.1.2.1.202.1\nnogapLevel,1.3.6.1.2.1.202.1.1\n"},
         {"NogapLevel"}, "", "  complete; added 6, aliased 0, rejected 0, warnings 0\n"},
        {"an empty line inside a TEXTUAL-CONVENTION leaves a REFERENCE and SYNTAX tail",
         "TAIL-MIB DEFINITIONS ::= BEGIN\n\n"
         "tailRoot OBJECT IDENTIFIER ::= { mib-2 203 }\n\n"
         "TailFlags ::= TEXTUAL-CONVENTION\n    STATUS current\n    DESCRIPTION \"Flags.\"\n\n"
         "    REFERENCE \"A standard.\"\n    SYNTAX BITS {\n        up(0),\n        down(1)\n    }\n"
         "-- the status group\n\n"
         "tailStatus OBJECT IDENTIFIER\n    ::= { tailRoot 1 }\n\n"
         "tailFlags OBJECT-TYPE\n    SYNTAX TailFlags\n    MAX-ACCESS read-only\n    STATUS current\n"
         "    DESCRIPTION \"The flags.\"\n    ::= { tailStatus 1 }\n\nEND\n",
         {"\ntailRoot,1.3.6.1.2.1.203\ntailStatus,1.3.6.1.2.1.203.1\ntailFlags,1.3.6.1.2.1.203.1.1\n"},
         {"REFERENCE"}, "", "  complete; added 6, aliased 0, rejected 0, warnings 0\n"},
        {"a DESCRIPTION that names a trap macro makes no trap",
         "MACRO-MIB DEFINITIONS ::= BEGIN\n\n"
         "macroRoot MODULE-IDENTITY\n    LAST-UPDATED \"200001010000Z\"\n    ORGANIZATION \"Us\"\n"
         "    CONTACT-INFO \"Us\"\n    DESCRIPTION \"Sends a NOTIFICATION-TYPE now and then.\"\n"
         "    ::= { mib-2 204 }\n\n"
         "macroEvent OBJECT-TYPE\n    SYNTAX OBJECT IDENTIFIER\n    MAX-ACCESS read-only\n    STATUS current\n"
         "    DESCRIPTION \"The NOTIFICATION-TYPE or TRAP-TYPE to send.\"\n    ::= { macroRoot 1 }\n\n"
         "macroAlarm NOTIFICATION-TYPE\n    OBJECTS { macroEvent }\n    STATUS current\n"
         "    DESCRIPTION \"Not an OBJECT-TYPE.\"\n    ::= { macroRoot 2 }\n\nEND\n",
         {"\nmacroRoot,1.3.6.1.2.1.204\nmacroEvent,1.3.6.1.2.1.204.1\n"}, {"macroAlarm"},
         "macroAlarm,macroRoot,6,2\n", "  complete; added 4, aliased 0, rejected 0, warnings 0\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each shape starts without data files, since traps.txt is compared as a whole and must
        // not hold the traps of an earlier shape.
        for (const char* file : {"mib.txt", "traps.txt", "defs.txt"}) fs::remove(file);
        const std::string path = "shape" + std::to_string(++n) + ".mib";
        WriteFile(path, c.text);
        RunResult r = Sift({path});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, c.output)) << r.out;
        const std::string mib = ReadFile("mib.txt");
        for (const char* line : c.lines) EXPECT_TRUE(Contains(mib, line)) << line << "\n" << mib;
        // Looks for the name as the first field of a line only: macroAlarm, for one, belongs in
        // traps.txt and must not be an object here.
        for (const char* name : c.absent) EXPECT_FALSE(Contains(mib, "\n" + std::string(name) + ",")) << name;
        EXPECT_EQ(ReadFile("traps.txt"), std::string("# created by mibsift version 2-20000913\n") + c.traps);
    }
}

// The shared corpora: the MIB modules of a free SNMP suite and a network
// vendor's SMIv1 modules.
class CorpusTest : public ::testing::Test {
protected:
    // A skip in SetUp() keeps the test body from running, so the tests can rely on mibs and on its
    // netsnmp folder. Removing the data files makes the first run of each test a true first run.
    void SetUp() override {
        if (testsupport::SharedDir().empty() || !fs::is_directory(testsupport::SharedDir() + "/mibs/netsnmp"))
            GTEST_SKIP() << "the shared MIB corpora (../shared/mibs) are not beside this checkout";
        mibs = testsupport::SharedDir() + "/mibs/";
        for (const char* file : {"mib.txt", "traps.txt", "defs.txt"}) fs::remove(file);
    }

    // A link "mibs" in the working folder to the corpora: runs through it
    // name the same paths (which name modules and, with a dot in a folder
    // name, cut their base names) wherever the checkout lives.
    void LinkCorpora() {
        // remove() takes away the link itself and not what it points to, so an older link goes
        // without touching the corpora.
        fs::remove("mibs");
        // canonical() gives an absolute path; a relative target would be looked up from the folder
        // that holds the link.
        fs::create_directory_symlink(fs::canonical(mibs), "mibs");
    }
    std::string mibs;
};

TEST_F(CorpusTest, StandardModules) {
    RunResult first = Sift({mibs + "netsnmp/*.txt"});
    // 95 visits here against 77 in the second run: an import opens a module early and the mask
    // comes to it again, as in FirstRunOverOwnModules.
    EXPECT_EQ(Summary(first.out), "## 95 files processed 3 files with ERRORS\n");
    EXPECT_EQ(first.exitCode, 1);
    const std::string mib = ReadFile("mib.txt"), traps = ReadFile("traps.txt");
    for (const char* line : {"\nsysDescr,1.3.6.1.2.1.1.1\n", "\nifTable,1.3.6.1.2.1.2.2\n",
                             "\nifIndex,1.3.6.1.2.1.2.2.1.1\n", "\ntcpConnTable,1.3.6.1.2.1.6.13\n",
                             "\n#-Def IF-MIB,loaded\n"})
        EXPECT_TRUE(Contains(mib, line)) << line;
    for (const char* line : {"\nlinkDown,snmpTraps,6,3\n", "\nlinkUp,snmpTraps,6,4\n",
                             "\ncoldStart,snmpTraps,6,1\n"})
        EXPECT_TRUE(Contains(traps, line)) << line;

    // The second run knows every module that had no rejects; the three that
    // had rejects now find their late parents in mib.txt.
    RunResult second = Sift({mibs + "netsnmp/*.txt"});
    EXPECT_EQ(Summary(second.out), "## 77 files processed\n");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(Count(second.out, "  already processed definition "), 75u);
    EXPECT_TRUE(Contains(second.out, "  already processed definition IF-MIB\n"));
    const std::string mib2 = ReadFile("mib.txt");
    // The second run may still add to mib.txt, so it is its result, and not that of the first run,
    // that must stay the same from here on.
    RunResult third = Sift({mibs + "netsnmp/*.txt"});
    EXPECT_EQ(Count(third.out, "  already processed definition "), 77u);
    EXPECT_FALSE(Contains(third.out, "added"));
    EXPECT_EQ(ReadFile("mib.txt"), mib2);
}

TEST_F(CorpusTest, VendorModulesWithTheirTraps) {
    // Level 1 leaves out the added-child lines but still reports each trap added, which the checks
    // for "added TRAP" below need.
    RunResult first = Sift({"-p1", mibs + "netsnmp/RFC1155-SMI.txt", mibs + "netsnmp/RFC1213-MIB.txt",
                            mibs + "cisco-v1/*.my"});
    // VDSL2-LINE-MIB has no rejects: its alarm profile tables are objects,
    // though their DESCRIPTIONs name the TRAP-TYPE macro.
    EXPECT_EQ(Summary(first.out), "## 1378 files processed 76 files with ERRORS\n");
    const std::string traps = ReadFile("traps.txt"), mib = ReadFile("mib.txt"), defs = ReadFile("defs.txt");
    EXPECT_TRUE(Contains(traps, "\nciscoConfigManEvent,ciscoConfigManMIBNotificationPrefix,6,1\n"));
    EXPECT_TRUE(Contains(first.out,
                         "added TRAP ciscoConfigManEvent ciscoConfigManMIBNotificationPrefix 6 1\r\n\n"));
    EXPECT_TRUE(Contains(mib, "\nciscoConfigManMIB,1.3.6.1.4.1.9.9.43\n")) << mib.substr(0, 3000);
    EXPECT_TRUE(Contains(defs, "CISCO-CONFIG-MAN-MIB," + mibs + "cisco-v1/CISCO-CONFIG-MAN-MIB-V1SMI.my\n"));

    // At level 1 every trap added is reported: the second run adds none.
    RunResult second = Sift({"-p1", mibs + "cisco-v1/*.my"});
    // This says something only because the first run has been shown to print such a line at the
    // same level.
    EXPECT_FALSE(Contains(second.out, "added TRAP"));
    EXPECT_TRUE(Contains(second.out, "  already processed definition CISCO-CONFIG-MAN-MIB\n"));
    EXPECT_EQ(ReadFile("traps.txt"), traps);
}

// FNV-1a of a text.
uint64_t Digest(const std::string& text) {
    // Each byte is mixed in by exclusive-or before the multiplication, whose overflow wraps modulo
    // 2^64 as the hash needs. Bytes are read as unsigned char because a negative char would change
    // the upper bits too. An empty text gives the start value.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The free suite's modules, then the vendor's SMIv1 modules: the files and
// messages of a first run are pinned. They are those of the program before
// its statement reader learnt about definition heads and quotes dropped by
// an overflow (neither occurs in these modules), except for the four
// objects whose DESCRIPTION names a trap macro (mteEventNotification,
// nlmLogNotificationID, xdsl2LineAlarmConfProfileTable and
// xdsl2ChAlarmConfProfileTable), which are objects now instead of traps.
TEST_F(CorpusTest, StandardAndVendorV1ModulesGiveTheirKnownFiles) {
    // The output and defs.txt hold the paths, so without the link their digests would depend on
    // where the checkout lies.
    LinkCorpora();
    RunResult r = Sift({"mibs/netsnmp/*.txt", "mibs/cisco-v1/*.my"});
    // The checks with readable results come first: a digest tells that a text has changed, but not
    // where.
    EXPECT_EQ(Summary(r.out), "## 1452 files processed 77 files with ERRORS\n");
    const std::string traps = ReadFile("traps.txt"), mib = ReadFile("mib.txt");
    EXPECT_FALSE(Contains(traps, "\nmteEventNotification,"));
    EXPECT_TRUE(Contains(mib, "\nmteEventNotification,1.3.6.1.2.1.88.1.4.3.1.1\n"));
    EXPECT_EQ(Digest(r.out), 15436039676348699192u) << "output";
    EXPECT_EQ(Digest(mib), 6667742433937856041u) << "mib.txt";
    EXPECT_EQ(Digest(traps), 15886273961904160968u) << "traps.txt";
    EXPECT_EQ(Digest(ReadFile("defs.txt")), 11926250871247566569u) << "defs.txt";
}

// The program's path in a folder of $PATH, or "" when there is none.
std::string FindOnPath(const std::string& program) {
    // getenv() gives null when PATH is not set; the stream is then empty and the first getline()
    // ends the search.
    const char* path = std::getenv("PATH");
    for (std::istringstream folders(path ? path : ""); ;) {
        std::string folder;
        if (!std::getline(folders, folder, ':')) return "";
        const fs::path candidate = fs::path(folder) / program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
}

// The names a trap or notification macro defines in the files of a folder
// (comments left out).
std::set<std::string> TrapDefinitions(const std::string& folder) {
    // Collects more than real names: the word before the macro in an IMPORTS list gets in as well,
    // such as "OBJECT-TYPE," with its comma. The one use is to look up names from traps.txt, which
    // are cut at the comma and so never match such an entry.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Starts empty for each file, so the last word of one file is not taken for a name in the
        // next. It lives outside the line loop because a name and its macro can stand on different
        // lines.
        std::string previous;  // the word before, across lines
        for (std::string line : platform::SplitLines(ReadFile(entry.path().string()))) {
            line = line.substr(0, line.find("--"));
            std::istringstream words(line);
            for (std::string word; words >> word; previous = word)
                if (word == "NOTIFICATION-TYPE" || word == "TRAP-TYPE") names.insert(previous);
        }
    }
    return names;
}

// The vendor's SMIv2 modules after the free suite's: no definition is
// named after a clause keyword, every trap written is defined as one, and,
// where snmptranslate is installed, mib.txt holds at least 89% of the names
// it prints, with the same OID for at least 99.7% of those both hold.
TEST_F(CorpusTest, VendorV2ModulesKeepTheirNamesAndOnlyRealTraps) {
    if (!fs::is_directory(mibs + "cisco-v2")) GTEST_SKIP() << "no cisco-v2 folder in the shared MIB corpora";
    LinkCorpora();
    RunResult r = Sift({"mibs/netsnmp/*.txt", "mibs/cisco-v2/*.my"});
    EXPECT_EQ(Summary(r.out), "## 1989 files processed 102 files with ERRORS\n");
    const std::string mib = ReadFile("mib.txt"), traps = ReadFile("traps.txt");
    EXPECT_TRUE(Contains(mib, "\nvtpStatus,1.3.6.1.4.1.9.9.46.1.1\n"));
    EXPECT_FALSE(Contains(mib, "\nREFERENCE,"));
    std::set<std::string> defined = TrapDefinitions(mibs + "netsnmp");
    defined.merge(TrapDefinitions(mibs + "cisco-v2"));
    size_t trapCount = 0;
    for (const std::string& line : platform::SplitLines(traps)) {
        if (line.empty() || line[0] == '#') continue;
        ++trapCount;
        const std::string name = line.substr(0, line.find(','));
        EXPECT_TRUE(defined.count(name)) << name << " is no trap or notification";
    }
    // Without traps the loop above would check nothing and pass, hence a lower bound.
    EXPECT_GT(trapCount, 2000u);

    const std::string snmptranslate = FindOnPath("snmptranslate");
    // The checks above have been made by now; a skip here leaves out only the comparison with
    // snmptranslate.
    if (snmptranslate.empty()) GTEST_SKIP() << "snmptranslate (Debian's snmp) is not installed";
    RunResult reference = testsupport::Run({snmptranslate, "-Tz", "-m", "ALL", "-M", mibs + "cisco-v2:" + mibs + "netsnmp"});
    ASSERT_FALSE(reference.out.empty()) << reference.err;
    std::map<std::string, std::string> ours;  // name or alias -> OID
    // A line is name,OID or name,OID,alias;alias. In "a,1.2,b;c" the commas are at 1 and 5, so the
    // OID is 1.2. Then b ends at the semicolon at 7, and c runs to the end, where next is npos and
    // the loop stops. With no second comma the OID is the rest of the line.
    for (const std::string& line : platform::SplitLines(mib)) {
        if (line.empty() || line[0] == '#') continue;
        size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        size_t second = line.find(',', comma + 1);
        const std::string oid = line.substr(comma + 1, second - comma - 1);
        // emplace() keeps the first OID of a name; a later line or alias with the same name
        // changes nothing.
        ours.emplace(line.substr(0, comma), oid);
        for (size_t at = second; at != std::string::npos;) {
            size_t next = line.find(';', at + 1);
            ours.emplace(line.substr(at + 1, next - at - 1), oid);
            at = next;
        }
    }
    std::map<std::string, std::set<std::string>> theirs;  // "name"\t\t\t"oid"
    for (const std::string& line : platform::SplitLines(reference.out)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos || line.size() < 4) continue;
        // For "ab", three tabs and "1.3" the first tab is at 4, so the name is the 2 characters
        // from 1, ab. The last tab is at 6, so the OID starts at 8, and pop_back() drops its
        // closing quote.
        std::string name = line.substr(1, tab - 2), oid = line.substr(line.rfind('\t') + 2);
        oid.pop_back();
        // A name can come with several OIDs when several modules define it; below, our OID agrees
        // if it is one of them.
        theirs[name].insert(oid);
    }
    size_t both = 0, agree = 0;
    for (const auto& [name, oids] : theirs) {
        auto found = ours.find(name);
        if (found == ours.end()) continue;
        ++both;
        agree += oids.count(found->second);
    }
    // 100.0 makes the division one of doubles. With no names to compare, 0.0 / 0 is not a number
    // and the check fails instead of passing.
    EXPECT_GE(100.0 * both / theirs.size(), 89.0) << both << " of " << theirs.size();
    // Measured against the names both sides hold, not against all of theirs: of 1000 shared names
    // at least 997 must have the same OID.
    EXPECT_GE(100.0 * agree / both, 99.7) << agree << " of " << both;
}

}  // namespace
}  // namespace mibsift
