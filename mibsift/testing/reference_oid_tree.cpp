// The reference OID name tree: insertion as new node, child, alias or
// duplicate, the walk by OID numbers and the pre-order walk by name.
#include "mibsift/testing/reference_oid_tree.h"

#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace mibsift::reference {

namespace {

struct Root {
    const char* name;
    const char* oidText;
};

// The well-known roots, in the order every tree adds them.
constexpr Root kRoots[] = {
    {"iso", "1"},
    {"org", "1.3"},
    {"dod", "1.3.6"},
    {"internet", "1.3.6.1"},
    {"directory", "1.3.6.1.1"},
    {"mgmt", "1.3.6.1.2"},
    {"mib-2", "1.3.6.1.2.1"},
    {"mib", "1.3.6.1.2.1"},
    {"transmission", "1.3.6.1.2.1.10"},
    {"application", "1.3.6.1.2.1.27"},
    {"mta", "1.3.6.1.2.1.28"},
    {"experimental", "1.3.6.1.3"},
    {"private", "1.3.6.1.4"},
    {"enterprises", "1.3.6.1.4.1"},
    {"security", "1.3.6.1.5"},
    {"SNMPv2", "1.3.6.1.6"},
    {"mail", "1.3.6.1.7"},
};

constexpr size_t kOidBufferSize = 512;  // OID texts are at most 511 characters

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Unequal lengths end the comparison here, which also keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

// The atoi value of `text` up to its end (the view need not be terminated).
int32_t NumberOf(std::string_view text) { return platform::AtoLN(text.data(), text.size()); }

}  // namespace

int32_t OidNumber(std::string_view oidText) {
    // "1.3.6.1.4" gives 4, and "7", having no dot, gives 7.
    size_t dot = oidText.rfind('.');
    return NumberOf(dot == std::string_view::npos ? oidText : oidText.substr(dot + 1));
}

OidNode::OidNode(std::string_view name, std::string_view oidText)
    : name(name), oidText(oidText), number(OidNumber(oidText)) {}

OidNode::~OidNode() {
    // The list is detached first, and each next pointer is read before Release, which may delete
    // the child. A deleted child's own destructor then relinks its neighbours, so the walk must
    // not go through it afterwards.
    OidNode* child = firstChild;
    firstChild = nullptr;
    while (child) {
        OidNode* next = child->nextSibling;
        child->Release();
        child = next;
    }
    if (previousSibling) previousSibling->nextSibling = nextSibling;
    if (nextSibling) nextSibling->previousSibling = previousSibling;
}

bool HasAlias(const OidNode& node, std::string_view name) {
    std::string_view list = node.aliasList;
    if (list.empty()) return false;
    // Compares whole entries, so "mib" does not match inside "mib-2". For "a;b" the first round
    // tests "a" and drops two characters; the second finds no ";" and tests the rest, "b", as the
    // last entry.
    for (;;) {
        size_t semi = list.find(';');
        if (EqualsNoCase(list.substr(0, semi), name)) return true;
        if (semi == std::string_view::npos) return false;
        list.remove_prefix(semi + 1);
    }
}

// Does not look for an entry already there; InsertNode asks HasAlias first to keep the list free
// of repeats.
void AddAlias(OidNode& node, std::string_view name) {
    if (name.empty()) return;
    if (node.aliasList.empty()) {
        node.aliasList = name;
    } else {
        node.aliasList += ';';
        node.aliasList += name;
    }
}

OidTree::OidTree(RunState& run) : run(run) {
    // The table lists parents before children, so each root finds its ancestor: "1.3" is cut to
    // "1" and goes under iso. "mib" has the same OID as "mib-2" and becomes its alias, so the 17
    // entries make 16 nodes.
    for (const Root& root : kRoots) AddOid(root.name, root.oidText);
}

OidTree::~OidTree() {
    OidNode* node = anchor.nextSibling;
    // The anchor is a member and is destroyed after this body. Were its link still set, its
    // destructor would write into a node that may already be gone.
    anchor.nextSibling = nullptr;
    while (node) {
        OidNode* next = node->nextSibling;
        // Cuts the link back, so that the node's destructor does not write into the one before it.
        node->previousSibling = nullptr;
        node->Release();
        node = next;
    }
}

void OidTree::AddOid(std::string_view name, std::string_view oidText) {
    InsertNode(new OidNode(name, oidText));
}

// A null parent means the top-level list. New nodes go to the end, which keeps siblings in
// insertion order, the order both searches follow. The first node of a list gets no
// previousSibling, not even the anchor.
void OidTree::Append(OidNode* parent, OidNode* node) {
    OidNode* last = parent ? parent->firstChild : anchor.nextSibling;
    if (!last) {
        if (parent) {
            parent->firstChild = node;
        } else {
            anchor.nextSibling = node;
        }
    } else {
        while (last->nextSibling) last = last->nextSibling;
        last->nextSibling = node;
        node->previousSibling = last;
    }
}

void OidTree::InsertNode(OidNode* node) {
    if (node->oidText.empty()) {
        node->Release();
        return;
    }
    // The OID is looked up first, and the name only decides what a hit means: the node's own name
    // or a known alias is a duplicate, and anything else becomes a new alias. The existing node
    // stays, and the new one is dropped in all three cases.
    if (Ref<OidNode> existing = FindByOid(node->oidText)) {
        const char* name = OrNull(node->name);
        const char* oid = node->oidText.c_str();
        if (EqualsNoCase(existing->name, node->name)) {
            if (run.outputLevel & kLevelDuplicates) run.Print("  duplicate %s %s\n", name, oid);
            ++run.duplicates;
        } else if (HasAlias(*existing, node->name)) {
            if (run.outputLevel & kLevelDuplicateAliases)
                run.Print("  duplicate-alias %s %s\n", name, oid);
            ++run.duplicates;
        } else {
            AddAlias(*existing, node->name);
            if (run.outputLevel & kLevelAliases)
                run.Print("  added-alias %s %s %s\n", name, oid, OrNull(existing->name));
            ++run.aliased;
        }
        // Comes after the messages because name and oid point into this node's strings.
        node->Release();
        return;
    }

    std::string work = node->oidText.substr(0, kOidBufferSize - 1);
    // Cuts one component at a time until a node is found, so the nearest existing ancestor becomes
    // the parent. With only the roots present, "1.3.6.1.4.1.9" is cut to "1.3.6.1.4.1" and goes
    // under enterprises.
    for (size_t dot = work.rfind('.'); dot != std::string::npos; dot = work.rfind('.')) {
        work.resize(dot);
        if (Ref<OidNode> ancestor = FindByOid(work)) {
            Append(ancestor.Get(), node);
            if (run.outputLevel & kLevelAdds)
                run.Print("  added-child %s %s\n", OrNull(node->name), node->oidText.c_str());
            ++run.added;
            return;
        }
    }
    // No shorter form of the OID was found either, or it has no dot, as with "1" for the first
    // root; the node joins the top level.
    Append(nullptr, node);
    if (run.outputLevel & kLevelAdds)
        run.Print("  added %s %s\n", OrNull(node->name), node->oidText.c_str());
    ++run.added;
}

// Compares numbers, not texts: "1.3.6" looks for 1 among the top-level nodes, 3 among that node's
// children and 6 below that. The first match in a sibling list is taken without going back, and a
// missing component leaves current null, which ends the walk with an empty Ref.
Ref<OidNode> OidTree::FindByOid(std::string_view oidText) const {
    size_t dot = oidText.find('.');
    int32_t value = NumberOf(oidText.substr(0, dot));
    OidNode* current = anchor.nextSibling;
    while (current && current->number != value) current = current->nextSibling;
    while (current && dot != std::string_view::npos) {
        oidText.remove_prefix(dot + 1);
        dot = oidText.find('.');
        value = NumberOf(oidText.substr(0, dot));
        OidNode* child = current->firstChild;
        while (child && child->number != value) child = child->nextSibling;
        current = child;
    }
    if (!current) return {};
    // The Ref gives up one reference when it ends, so one is added here; otherwise a mere lookup
    // would use up the tree's own.
    current->AddRef();
    return Ref<OidNode>(current);
}

// Tests a node, then everything below it, then its next sibling, so a match deep under an early
// node wins over a later sibling. The pointer returned carries no added reference; FindByName adds
// it.
OidNode* OidTree::FindNamed(OidNode* first, std::string_view name) {
    for (OidNode* n = first; n; n = n->nextSibling) {
        if (EqualsNoCase(n->name, name) || HasAlias(*n, name)) return n;
        if (OidNode* found = FindNamed(n->firstChild, name)) return found;
    }
    return nullptr;
}

Ref<OidNode> OidTree::FindByName(std::string_view name) const {
    OidNode* found = FindNamed(anchor.nextSibling, name);
    if (!found) return {};
    found->AddRef();
    return Ref<OidNode>(found);
}

std::string OidTree::LookupOid(std::string_view name) const {
    Ref<OidNode> node = FindByName(name);
    // Returns a copy of the text, since the Ref holding the node ends with this call.
    return node ? node->oidText : std::string();
}

}  // namespace mibsift::reference
