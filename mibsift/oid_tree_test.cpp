// The OID name tree: the roots, the insertion rules and the two lookups.
#include "mibsift/oid_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mibsift {
namespace {

// "name=oid[aliases]" for every node in pre-order.
std::string Dump(const OidTree& tree) {
    // Each entry ends with a space, so an expected fragment such as "mail=1.3.6.1.7 " matches
    // whole entries and cannot stop in the middle of a longer OID.
    std::string text;
    tree.ForEachPreOrder([&](const OidNode& n) {
        text += n.name + "=" + n.oidText;
        if (!n.aliasList.empty()) text += "[" + n.aliasList + "]";
        text += " ";
    });
    return text;
}

// Pins the exact shape of a fresh tree, because the other tests search for fragments of this dump
// or hang their nodes below it.
TEST(OidTreeTest, RootsFormTheWellKnownTree) {
    RunState run;
    Ref<OidTree> tree(CreateOidTree(run));
    EXPECT_EQ(Dump(*tree),
              "iso=1 org=1.3 dod=1.3.6 internet=1.3.6.1 directory=1.3.6.1.1 mgmt=1.3.6.1.2 "
              "mib-2=1.3.6.1.2.1[mib] transmission=1.3.6.1.2.1.10 application=1.3.6.1.2.1.27 "
              "mta=1.3.6.1.2.1.28 experimental=1.3.6.1.3 private=1.3.6.1.4 enterprises=1.3.6.1.4.1 "
              "security=1.3.6.1.5 SNMPv2=1.3.6.1.6 mail=1.3.6.1.7 ");
    // The 17 root insertions give 16 nodes: mib carries the OID that mib-2 already holds, so it
    // becomes an alias and is counted there.
    EXPECT_EQ(run.added, 16u);
    EXPECT_EQ(run.aliased, 1u);
    Ref<OidNode> mib2 = tree->FindByOid("1.3.6.1.2.1");
    ASSERT_TRUE(mib2);
    EXPECT_EQ(mib2->parent->name, "mgmt");
    EXPECT_EQ(mib2->number, 1);
}

TEST(OidTreeTest, ConstructionPrintsRootInsertionsAtAddAndAliasLevels) {
    std::string out;
    RunState run;
    // Capture and level must be set before the tree is created, since the constructor itself
    // inserts the roots and prints.
    run.capture = &out;
    run.outputLevel = kLevelAdds | kLevelAliases;
    Ref<OidTree> tree(CreateOidTree(run));
    // The first two lines take 14 and 22 characters, line feeds included, which makes the 36
    // compared here. Only a top-level node prints "added"; one below a parent prints
    // "added-child".
    EXPECT_EQ(out.substr(0, 36), "  added iso 1\n  added-child org 1.3\n");
    EXPECT_NE(out.find("  added-alias mib 1.3.6.1.2.1 mib-2\n"), std::string::npos);
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    // One line for each root insertion: 16 nodes and one alias.
    EXPECT_EQ(lines, 17u);
}

// Each case starts from a fresh tree, so the expected counts cover its own insertions alone. The
// level selects only what is printed; the counters move regardless, as the case with level 0 shows
// by expecting no output and two added nodes.
TEST(OidTreeTest, InsertionRules) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> adds;  // name, oid
        uint32_t level;
        const char* dump;  // the tree below enterprises / mib-2 as Dump shows it, in part
        const char* out;
        uint32_t added, duplicates, aliased;
    };
    // In the "deep" case the walk stops at enterprises, which has no child numbered 9. The node
    // hangs there with number 1, so the second insertion does not meet the first and is added
    // again instead of counting as a duplicate.
    const Case cases[] = {
        {"same name is a duplicate", {{"mib-2", "1.3.6.1.2.1"}}, kLevelDuplicates,
         "mib-2=1.3.6.1.2.1[mib] ", "  duplicate mib-2 1.3.6.1.2.1\n", 0, 1, 0},
        {"names ignore case", {{"MIB-2", "1.3.6.1.2.1"}}, kLevelDuplicates,
         "mib-2=1.3.6.1.2.1[mib] ", "  duplicate MIB-2 1.3.6.1.2.1\n", 0, 1, 0},
        {"known alias is a duplicate alias", {{"MIB", "1.3.6.1.2.1"}}, kLevelDuplicateAliases,
         "mib-2=1.3.6.1.2.1[mib] ", "  duplicate-alias MIB 1.3.6.1.2.1\n", 0, 1, 0},
        {"a third name extends the alias list", {{"newname", "1.3.6.1.2.1"}}, kLevelAliases,
         "mib-2=1.3.6.1.2.1[mib;newname] ", "  added-alias newname 1.3.6.1.2.1 mib-2\n", 0, 0, 1},
        {"child under its parent", {{"acme", "1.3.6.1.4.1.9"}}, kLevelAdds,
         "enterprises=1.3.6.1.4.1 acme=1.3.6.1.4.1.9 ", "  added-child acme 1.3.6.1.4.1.9\n", 1, 0, 0},
        {"nearest ancestor takes a node whose parent is missing, and the OID walk cannot find it",
         {{"deep", "1.3.6.1.4.1.9.9.1"}, {"deep", "1.3.6.1.4.1.9.9.1"}}, 0,
         "enterprises=1.3.6.1.4.1 deep=1.3.6.1.4.1.9.9.1 deep=1.3.6.1.4.1.9.9.1 ", "", 2, 0, 0},
        {"unknown first component makes a top-level node", {{"zero", "0.0"}}, kLevelAdds,
         "mail=1.3.6.1.7 zero=0.0 ", "  added zero 0.0\n", 1, 0, 0},
        {"no OID text: nothing", {{"nothing", ""}}, 0xffff, "mail=1.3.6.1.7 ", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunState run;
        Ref<OidTree> tree(CreateOidTree(run));
        std::string out;
        // The tree keeps a reference to this object, so it is reset in place. That drops the
        // counts of the root insertions. Capture and level come afterwards because the assignment
        // clears them too.
        run = RunState();
        run.capture = &out;
        run.outputLevel = c.level;
        for (const auto& [name, oid] : c.adds) tree->AddOid(name, oid);
        EXPECT_NE(Dump(*tree).find(c.dump), std::string::npos) << Dump(*tree);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(run.added, c.added);
        EXPECT_EQ(run.duplicates, c.duplicates);
        EXPECT_EQ(run.aliased, c.aliased);
    }
}

TEST(OidTreeTest, FindByOidFollowsNumbersOneLevelPerComponent) {
    RunState run;
    Ref<OidTree> tree(CreateOidTree(run));
    tree->AddOid("deep", "1.3.6.1.4.1.9.9.1");  // hangs under enterprises with number 1
    // The walk reaches enterprises after six components and then looks for a child numbered 9. The
    // node's own number is 1, the last component, so its full OID fails while 1.3.6.1.4.1.1 finds
    // it.
    EXPECT_FALSE(tree->FindByOid("1.3.6.1.4.1.9.9.1"));
    Ref<OidNode> found = tree->FindByOid("1.3.6.1.4.1.1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "deep");
    EXPECT_FALSE(tree->FindByOid("2"));
    EXPECT_FALSE(tree->FindByOid("1.3.6.1.99"));
}

TEST(OidTreeTest, HasAliasMatchesWholeEntriesIgnoringCase) {
    OidNode node("n", "1");
    EXPECT_FALSE(HasAlias(node, "a"));
    AddAlias(node, "alpha");
    // An empty name must leave no stray separator: the list ends up as "alpha;Beta", not
    // "alpha;;Beta".
    AddAlias(node, "");
    AddAlias(node, "Beta");
    EXPECT_EQ(node.aliasList, "alpha;Beta");
    // "alph" and "eta" are parts of entries and "alpha;Beta" spans two of them, so a plain
    // substring search would wrongly accept all three.
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {{"alpha", true}, {"ALPHA", true}, {"beta", true}, {"alph", false},
                 {"alphax", false}, {"alpha;Beta", false}, {"eta", false}};
    for (const Case& c : cases) EXPECT_EQ(HasAlias(node, c.name), c.expected) << c.name;
}

// The slow, obviously right search: every node in pre-order.
std::string FindByNameByWalking(const OidTree& tree, const std::string& name) {
    std::string found;
    bool done = false;
    tree.ForEachPreOrder([&](const OidNode& n) {
        // The traversal cannot be stopped early, so the visits after the first match do nothing.
        if (done) return;
        std::string a = n.name, b = name;
        for (char& c : a) c = static_cast<char>(tolower(c));
        for (char& c : b) c = static_cast<char>(tolower(c));
        if (a == b || HasAlias(n, name)) {
            found = n.oidText + "/" + n.name;
            done = true;
        }
    });
    return found;
}

TEST(OidTreeTest, FindByNameReturnsTheFirstMatchInPreOrder) {
    RunState run;
    Ref<OidTree> tree(CreateOidTree(run));
    // Names repeated at several places and depths, as nodes and as aliases,
    // inserted out of tree order.
    const char* names[] = {"alpha", "Beta", "gamma", "ALPHA", "beta"};
    // A fixed seed with wrapping unsigned arithmetic repeats the same insertions on every run, so
    // a failure can be reproduced.
    unsigned seed = 7;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245 + 12345;
        std::string oid = "1.3.6.1.4.1";
        // One to four components of value 0 to 2 allow at most 3 + 9 + 27 + 81 = 120 different
        // OIDs, so 400 insertions have to repeat some and exercise duplicates and aliases.
        int depth = 1 + static_cast<int>((seed >> 8) % 4);
        for (int d = 0; d < depth; ++d) {
            oid += '.';
            oid += std::to_string((seed >> (10 + 3 * d)) % 3);
        }
        std::string name = names[(seed >> 20) % 5];
        // Every seventh name stays bare and the others get a digit from 0 to 2. Ignoring case, the
        // five names are three, which leaves at most 12 different keys spread over many nodes.
        if (i % 7 != 0) name.push_back(static_cast<char>('0' + i % 3));
        tree->AddOid(name, oid);
    }
    for (const char* probe : {"alpha", "ALPHA0", "beta1", "Gamma2", "gamma", "delta", "mib", "iso"}) {
        SCOPED_TRACE(probe);
        Ref<OidNode> node = tree->FindByName(probe);
        // The OID is compared along with the name because many nodes share a name, and the test is
        // about which one comes first. An absent name gives an empty text on both sides.
        std::string got = node ? node->oidText + "/" + node->name : "";
        EXPECT_EQ(got, FindByNameByWalking(*tree, probe));
    }
    EXPECT_EQ(tree->LookupOid("MIB"), "1.3.6.1.2.1");
    EXPECT_EQ(tree->LookupOid("nowhere"), "");
}

TEST(OidTreeTest, LookupReferencesOutliveTheTree) {
    RunState run;
    Ref<OidTree> tree(CreateOidTree(run));
    Ref<OidNode> internet = tree->FindByName("internet");
    // One reference belongs to the tree and one to the lookup.
    EXPECT_EQ(internet->References(), 2);
    // Drops the only reference to the tree, which destroys it and releases its nodes; the one held
    // here survives on the lookup's reference.
    tree.Reset();
    EXPECT_EQ(internet->References(), 1);
    EXPECT_EQ(internet->oidText, "1.3.6.1");
}

}  // namespace
}  // namespace mibsift
