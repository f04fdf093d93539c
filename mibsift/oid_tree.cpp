// The OID name tree: insertion as new node, child, alias or duplicate, the
// walk by OID numbers and the pre-order search by name.
#include "mibsift/oid_tree.h"

#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace mibsift {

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
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

std::string Folded(std::string_view text) { return platform::FoldCase(std::string(text)); }

// The atoi value of `text` up to its end (the view need not be terminated).
int32_t NumberOf(std::string_view text) { return platform::AtoLN(text.data(), text.size()); }

// True when `a` comes before `b` in the tree's pre-order.
bool PrecedesInPreOrder(const OidNode* a, const OidNode* b) {
    std::vector<const OidNode*> pathA, pathB;
    for (const OidNode* n = a; n; n = n->parent) pathA.push_back(n);
    for (const OidNode* n = b; n; n = n->parent) pathB.push_back(n);
    auto ia = pathA.rbegin();
    auto ib = pathB.rbegin();
    while (ia != pathA.rend() && ib != pathB.rend() && *ia == *ib) ++ia, ++ib;
    if (ia == pathA.rend()) return true;   // a is b or an ancestor of b
    if (ib == pathB.rend()) return false;  // b is an ancestor of a
    return (*ia)->sequence < (*ib)->sequence;  // siblings: insertion order
}

}  // namespace

int32_t OidNumber(std::string_view oidText) {
    size_t dot = oidText.rfind('.');
    return NumberOf(dot == std::string_view::npos ? oidText : oidText.substr(dot + 1));
}

OidNode::OidNode(std::string_view name, std::string_view oidText)
    : name(name), oidText(oidText), number(OidNumber(oidText)) {}

OidNode::~OidNode() {
    OidNode* child = firstChild;
    firstChild = nullptr;
    while (child) {
        OidNode* next = child->nextSibling;
        child->parent = nullptr;
        child->Release();
        child = next;
    }
    if (previousSibling) previousSibling->nextSibling = nextSibling;
    if (nextSibling) nextSibling->previousSibling = previousSibling;
}

bool HasAlias(const OidNode& node, std::string_view name) {
    std::string_view list = node.aliasList;
    if (list.empty()) return false;
    for (;;) {
        size_t semi = list.find(';');
        if (EqualsNoCase(list.substr(0, semi), name)) return true;
        if (semi == std::string_view::npos) return false;
        list.remove_prefix(semi + 1);
    }
}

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
    for (const Root& root : kRoots) AddOid(root.name, root.oidText);
}

OidTree::~OidTree() {
    OidNode* node = anchor.nextSibling;
    anchor.nextSibling = nullptr;
    while (node) {
        OidNode* next = node->nextSibling;
        node->previousSibling = nullptr;
        node->parent = nullptr;
        node->Release();
        node = next;
    }
}

void OidTree::AddOid(std::string_view name, std::string_view oidText) {
    InsertNode(new OidNode(name, oidText));
}

void OidTree::Index(std::string_view key, OidNode* node) { names[Folded(key)].push_back(node); }

void OidTree::AddAlias(OidNode& node, std::string_view name) {
    if (name.empty()) return;
    mibsift::AddAlias(node, name);
    // HasAlias matches the entries between ";", so index each of them.
    for (;;) {
        size_t semi = name.find(';');
        Index(name.substr(0, semi), &node);
        if (semi == std::string_view::npos) break;
        name.remove_prefix(semi + 1);
    }
}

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
    node->parent = parent;
    node->sequence = nextSequence++;
    Index(node->name, node);
}

void OidTree::InsertNode(OidNode* node) {
    if (node->oidText.empty()) {
        node->Release();
        return;
    }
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
        node->Release();
        return;
    }

    std::string work = node->oidText.substr(0, kOidBufferSize - 1);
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
    Append(nullptr, node);
    if (run.outputLevel & kLevelAdds)
        run.Print("  added %s %s\n", OrNull(node->name), node->oidText.c_str());
    ++run.added;
}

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
    current->AddRef();
    return Ref<OidNode>(current);
}

Ref<OidNode> OidTree::FindByName(std::string_view name) const {
    auto found = names.find(Folded(name));
    if (found == names.end()) return {};
    OidNode* best = nullptr;
    for (OidNode* candidate : found->second)
        if (!best || PrecedesInPreOrder(candidate, best)) best = candidate;
    if (!best) return {};
    best->AddRef();
    return Ref<OidNode>(best);
}

std::string OidTree::LookupOid(std::string_view name) const {
    Ref<OidNode> node = FindByName(name);
    return node ? node->oidText : std::string();
}

}  // namespace mibsift
