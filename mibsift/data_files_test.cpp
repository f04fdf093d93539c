// The trap list, the module lists and the three data files.
#include "mibsift/data_files.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/test_environment.h"

namespace mibsift {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Exercises the trap list, the module list and the files they and the OID tree are stored in.
// Names and Records flatten a list into one string, so that a single comparison covers content and
// order. Messages are captured in a string through RunState and compared in full, which also
// proves that nothing else was printed. The file tests write small inputs with deliberate
// oddities, load them, and compare what is written back.
std::string Names(const ModuleList& list) {
    std::string text;
    for (const ModuleEntry* e = list.head; e; e = e->next) text += e->name + "=" + e->file + " ";
    return text;
}

std::string Records(const TrapList& traps) {
    std::string text;
    // Starts behind the anchor, which is not a trap itself.
    for (const TrapRecord* r = traps.anchor.next; r; r = r->next)
        text += r->name + "," + r->enterprise + "," + std::to_string(r->generic) + "," +
                std::to_string(r->specific) + " ";
    return text;
}

TEST(TrapListTest, FirstDefinitionOfANameAndEnterpriseWins) {
    std::string out;
    RunState run;
    run.capture = &out;
    Ref<TrapList> traps(new TrapList(run));
    traps->AddTrap("up", "acme", 6, 1);
    traps->AddTrap("UP", "ACME", 6, 9);   // same name and enterprise: dropped silently
    traps->AddTrap("up", "other", 6, 2);  // another enterprise: a second record
    traps->AddTrap("#comment", "acme", 6, 3);
    EXPECT_EQ(out, "");  // output level 0: no messages
    // AddTrap reports at any level other than 0, so the next call is the first one to leave a
    // message.
    run.outputLevel = kLevelRejects;
    traps->AddTrap("coldStart", "snmp", 0, 0);
    EXPECT_EQ(out, "added TRAP coldStart snmp 0 0\r\n\n");
    EXPECT_EQ(Records(*traps), "up,acme,6,1 up,other,6,2 coldStart,snmp,0,0 ");
}

TEST(TrapListTest, LoadAndWriteTraps) {
    // Covers a carriage return before the line feed, a blank line, a remark, an indented line,
    // missing numbers and a missing comma. Only the line without a comma is reported; the other
    // unusable ones vanish silently.
    WriteFile("traps.txt",
              "# created by mibsift version 2-20000913\n"
              "coldStart,snmp,0,0\r\n"
              "vendorTrap,acme,6,12\n"
              "\n"
              "; a remark\n"
              " indented,acme,6,1\n"
              "short,acme\n"
              "noComma\n"
              "#hidden,acme,6,2\n");
    std::string out;
    RunState run;
    run.capture = &out;
    // A level other than 0 shows that LoadTraps lowers it, and that the added traps are not
    // announced.
    run.outputLevel = 7;
    Ref<TrapList> traps(new TrapList(run));
    LoadTraps(*traps, "traps.txt");
    EXPECT_EQ(run.outputLevel, 0u);
    EXPECT_EQ(out,
              "# initializing from traps.txt\r\n\n"
              "# rejected line \"noComma\"\r\n\n");
    EXPECT_EQ(Records(*traps), "coldStart,snmp,0,0 vendorTrap,acme,6,12 short,acme,0,0 ");

    // The list accepts a trap without an enterprise, but the file written next must not contain
    // it.
    traps->AddTrap("noEnterprise", "", 6, 1);
    WriteTraps(*traps, "out.txt");
    EXPECT_EQ(ReadFile("out.txt"),
              "# created by mibsift version 2-20000913\n"
              "coldStart,snmp,0,0\nvendorTrap,acme,6,12\nshort,acme,0,0\n");

    out.clear();
    LoadTraps(*traps, "missing.txt");
    EXPECT_EQ(out, "# initializing from missing.txt\r\n\n# failed to open missing.txt\r\n\n");
}

TEST(ModuleListTest, AddReplacesAndRemoveRelinks) {
    ModuleList list;
    list.Add("A", "a.mib");
    list.Add("B", "b.mib");
    list.Add("C", "c.mib");
    // Differs from "B" only in case, so it replaces the file in the middle of the list and appends
    // nothing.
    list.Add("b", "other.mib");
    EXPECT_EQ(Names(list), "A=a.mib B=other.mib C=c.mib ");
    list.Remove("B");
    list.Remove("missing");
    EXPECT_EQ(Names(list), "A=a.mib C=c.mib ");
    // Takes out the head; the following Add then shows that the tail is still linked properly.
    list.Remove("a");
    list.Add("D", "d.mib");
    EXPECT_EQ(Names(list), "C=c.mib D=d.mib ");
    // Removes the tail and then the only entry left. Adding "E" afterwards works only if head and
    // tail both went back to null; a stale tail would leave head empty.
    list.Remove("D");
    list.Remove("C");
    EXPECT_EQ(list.head, nullptr);
    list.Add("E", "e.mib");
    EXPECT_EQ(Names(list), "E=e.mib ");
}

TEST(ModuleListTest, DefsFileAndDefLines) {
    WriteFile("defs.txt", "IF-MIB,mibs/IF-MIB.txt\n\nRFC1155-SMI,rfc1155.mib\n");
    // The prefix in lower case does not match and is passed over in silence, whereas "#-Def
    // NOCOMMA" matches and is reported whole.
    WriteFile("mib.txt",
              "# created by mibsift version 2-20000913\n"
              "iso,1\n"
              "#-Def if-mib,loaded\n"
              "#-def LOWER-CASE-PREFIX,loaded\n"
              "#-Def NOCOMMA\n");
    std::string out;
    RunState run;
    run.capture = &out;
    ModuleList list;
    LoadDefLines(list, run, "mib.txt");
    EXPECT_EQ(Names(list), "if-mib=loaded ");
    EXPECT_TRUE(list.Find("IF-MIB"));
    // "IF-MIB" finds the entry "if-mib" from the file before: its file changes from "loaded" to
    // the path, and the old spelling remains.
    LoadModuleList(list, run, "defs.txt");
    EXPECT_EQ(Names(list), "if-mib=mibs/IF-MIB.txt RFC1155-SMI=rfc1155.mib ");
    LoadModuleList(list, run, "missing.txt");
    EXPECT_EQ(out,
              "# definitions initializing from mib.txt\n"
              "# rejected line \"#-Def NOCOMMA\"\n"
              "# definitions initializing from defs.txt\n"
              "# rejected line \"\"\n"
              "# definitions initializing from missing.txt\n"
              "# failed to open missing.txt\n");

    WriteModuleList(list, "defs2.txt");
    EXPECT_EQ(ReadFile("defs2.txt"), "if-mib,mibs/IF-MIB.txt\nRFC1155-SMI,rfc1155.mib\n");
    AppendDefLines(list, "mib.txt");
    // The appended lines follow the old content directly, and the earlier "#-Def if-mib" line
    // stays, so the module is now named twice in the file.
    EXPECT_NE(ReadFile("mib.txt").find("#-Def NOCOMMA\n#-Def if-mib,loaded\n#-Def RFC1155-SMI,loaded\n"),
              std::string::npos);
}

TEST(MibFileTest, TreeRoundTripsWithoutGrowing) {
    std::string out;
    RunState run;
    run.capture = &out;
    {
        Ref<OidTree> tree(CreateOidTree(run));
        // A new tree already has a node "mib-2" at this OID, so "mib2" comes out as a further
        // alias behind "mib".
        tree->AddOid("mib2", "1.3.6.1.2.1");
        tree->AddOid("acme", "1.3.6.1.4.1.99");
        // The first name given to an OID stays the node's name; this one and the next become its
        // aliases, in the order added.
        tree->AddOid("acmeRoot", "1.3.6.1.4.1.99");
        tree->AddOid("acmeTop", "1.3.6.1.4.1.99");
        WriteTree(*tree, "mib.txt");
    }
    const std::string first = ReadFile("mib.txt");
    EXPECT_EQ(first,
              "# created by mibsift version 2-20000913\n"
              "iso,1\norg,1.3\ndod,1.3.6\ninternet,1.3.6.1\ndirectory,1.3.6.1.1\nmgmt,1.3.6.1.2\n"
              "mib-2,1.3.6.1.2.1,mib;mib2\n"
              "transmission,1.3.6.1.2.1.10\napplication,1.3.6.1.2.1.27\nmta,1.3.6.1.2.1.28\n"
              "experimental,1.3.6.1.3\nprivate,1.3.6.1.4\nenterprises,1.3.6.1.4.1\n"
              "acme,1.3.6.1.4.1.99,acmeRoot;acmeTop\n"
              "security,1.3.6.1.5\nSNMPv2,1.3.6.1.6\nmail,1.3.6.1.7\n");
    // Two rounds, each with a new tree, because aliases that grow by a load and a write would make
    // the file differ from the first one.
    for (int run2 = 0; run2 < 2; ++run2) {
        Ref<OidTree> tree(CreateOidTree(run));
        run.outputLevel = kLevelAdds;
        // Cleared after the tree is built, so that only messages from loading are compared.
        out.clear();
        LoadTree(*tree, "mib.txt");
        EXPECT_EQ(out, "# initializing from mib.txt\n");  // quiet while loading
        EXPECT_EQ(run.outputLevel, kLevelAdds);
        WriteTree(*tree, "mib.txt");
        EXPECT_EQ(ReadFile("mib.txt"), first);
    }
}

TEST(MibFileTest, MalformedAndMissingTreeFiles) {
    // The blank line and "nocomma" are rejected with a message, while the remark and the indented
    // line are skipped without one. "x,1.9," has an empty alias list and still adds "x".
    WriteFile("mib.txt", "# header\n\nnocomma\n;remark\n leading,1.9\nx,1.9,\n");
    std::string out;
    RunState run;
    run.capture = &out;
    Ref<OidTree> tree(CreateOidTree(run));
    out.clear();
    LoadTree(*tree, "mib.txt");
    LoadTree(*tree, "missing.txt");
    EXPECT_EQ(out,
              "# initializing from mib.txt\n"
              "* REJECT line \"\"\n"
              "* REJECT line \"nocomma\"\n"
              "# initializing from missing.txt\n"
              "* ERROR failed to open missing.txt\n");
    EXPECT_EQ(tree->LookupOid("x"), "1.9");
    // The indented line was not loaded, and an unknown name looks up as an empty text.
    EXPECT_EQ(tree->LookupOid("leading"), "");
}

}  // namespace
}  // namespace mibsift
