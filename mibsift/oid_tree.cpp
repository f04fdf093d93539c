// The OID name tree: insertion as new node, child, alias or duplicate, the
// walk by OID numbers and the pre-order search by name.
#include "mibsift/oid_tree.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <cstring>

#include "platform/text.h"

namespace mibsift {

namespace {

// A name and its OID for the table of well-known roots. The order of that table matters: a node is
// hung below the nearest ancestor that exists when it is inserted, so each parent stands before
// its children. "mib" follows "mib-2" with the same OID and therefore becomes its alias instead of
// a node.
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

// Comparing the lengths first keeps the index within both texts and settles most unequal names
// cheaply.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

// The atoi value of `text` up to its end (the view need not be terminated).
int32_t NumberOf(std::string_view text) { return platform::AtoLN(text.data(), text.size()); }

// Counts the steps up to a node without a parent, so a top-level node has depth 0. The tree's
// anchor is not counted, as top-level nodes carry a null parent.
size_t Depth(const OidNode* node) {
    size_t depth = 0;
    for (; node->parent; node = node->parent) ++depth;
    return depth;
}

// True when `a` comes before `b` in the tree's pre-order: an ancestor comes
// before its descendants, and the subtrees of two siblings in the siblings'
// insertion order.
bool PrecedesInPreOrder(const OidNode* a, const OidNode* b) {
    // Both nodes are first lifted to the same depth. If they meet on the way, one contains the
    // other; otherwise they climb together until they share a parent, at the latest the null
    // parent of the top level, and the sequence numbers of those siblings decide.
    size_t depthA = Depth(a), depthB = Depth(b);
    for (; depthB > depthA; --depthB) b = b->parent;
    if (a == b) return true;  // a is b or an ancestor of b
    for (; depthA > depthB; --depthA) a = a->parent;
    if (a == b) return false;  // b is an ancestor of a
    while (a->parent != b->parent) a = a->parent, b = b->parent;
    return a->sequence < b->sequence;
}

}  // namespace

// The last part of the OID: 6 for "1.3.6", and the whole text when it has no dot.
int32_t OidNumber(std::string_view oidText) {
    size_t dot = oidText.rfind('.');
    return NumberOf(dot == std::string_view::npos ? oidText : oidText.substr(dot + 1));
}

OidNode::OidNode(std::string_view name, std::string_view oidText)
    : name(name), oidText(oidText), number(OidNumber(oidText)) {}

// Children are detached before they are released, because one that is still referenced elsewhere
// lives on and must not keep a pointer to this parent.
OidNode::~OidNode() {
    OidNode* child = firstChild;
    firstChild = nullptr;
    while (child) {
        // Read before Release(), which may delete the child.
        OidNode* next = child->nextSibling;
        child->parent = nullptr;
        child->Release();
        child = next;
    }
    // Closes the gap in the sibling list, so that the neighbours do not point to a deleted node.
    if (previousSibling) previousSibling->nextSibling = nextSibling;
    if (nextSibling) nextSibling->previousSibling = previousSibling;
}

// Compares whole entries between the semicolons, so "mib" does not match an entry "mib-2". The
// last entry has no ";" after it, and substr() then takes the rest of the list.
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

// The roots go through the normal insertion, so they also count in the run: 16 nodes added and 1
// alias. Whoever wants the counts of a file alone resets them after creating the tree.
OidTree::OidTree(RunState& run) : run(run) {
    for (const Root& root : kRoots) AddOid(root.name, root.oidText);
}

// Releases the top-level nodes; each one that is deleted releases its own children in turn. The
// links to the tree are cut first, for nodes that someone else still holds.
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

// The reference of the new node passes to InsertNode(), which either links the node into the tree
// or releases it.
void OidTree::AddOid(std::string_view name, std::string_view oidText) {
    InsertNode(new OidNode(name, oidText));
}

// A null parent is a valid key and stands for the top level. The number is widened without its
// sign, and the last shift brings high bits down into the low ones, the only ones the callers'
// mask keeps.
size_t OidTree::ChildIndex::Hash(const OidNode* parent, int32_t number) {
    uint64_t mixed = (reinterpret_cast<uintptr_t>(parent) >> 4) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(number)) * 0x9E3779B97F4A7C15ull);
    mixed *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(mixed ^ (mixed >> 31));
}

// Probes slot after slot until the key or a free slot turns up. This ends because AddFirst() keeps
// at least a quarter of the slots free, and the mask works because the size is a power of two.
OidNode* OidTree::ChildIndex::Find(const OidNode* parent, int32_t number) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = Hash(parent, number) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (!slot.node) return nullptr;
        if (slot.parent == parent && slot.number == number) return slot.node;
    }
}

void OidTree::ChildIndex::AddFirst(const OidNode* parent, int32_t number, OidNode* node) {
    // At most three quarters full: 64 slots take 48 entries and the 49th doubles the table. An
    // empty table grows here before its first use.
    if ((used + 1) * 4 > slots.size() * 3) Grow();
    const size_t mask = slots.size() - 1;
    for (size_t i = Hash(parent, number) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (!slot.node) {
            slot = Slot{parent, number, node};
            ++used;
            return;
        }
        // Siblings with the same number keep the earliest one in the index, as a search along the
        // sibling list would find it.
        if (slot.parent == parent && slot.number == number) return;  // the first one stays
    }
}

void OidTree::ChildIndex::Grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    // AddFirst() counts the entries again as it puts them into the larger table.
    used = 0;
    for (const Slot& slot : old)
        if (slot.node) AddFirst(slot.parent, slot.number, slot.node);
}

OidNode* OidTree::NameIndex::Find(const FoldedKey& key) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        // The null text marks a free slot, not the null node, since Entry() hands out new entries
        // whose node is not set yet.
        if (!slot.text.data()) return nullptr;
        if (slot.hash == key.hash && FoldedEqual{}(slot.text, key.text)) return slot.node;
    }
}

// Finds or creates the entry for a key; the node of a new one is null until the caller sets it.
// The reference is good only until the next call, which may move the slots.
OidNode*& OidTree::NameIndex::Entry(const FoldedKey& key) {
    if ((used + 1) * 4 > slots.size() * 3) Grow();
    const size_t mask = slots.size() - 1;
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (!slot.text.data()) {
            // Only a view of the text is stored, so its characters must live as long as the index:
            // the name of a node in the tree or a string in `aliasKeys`.
            slot = Slot{key.hash, key.text, nullptr};
            ++used;
            return slot.node;
        }
        if (slot.hash == key.hash && FoldedEqual{}(slot.text, key.text)) return slot.node;
    }
}

void OidTree::NameIndex::Grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.text.data()) continue;
        // The keys are known to differ, so the stored hash and the next free slot are enough, and
        // `used` stays as it is.
        size_t i = slot.hash & mask;
        while (slots[i].text.data()) i = (i + 1) & mask;
        slots[i] = slot;
    }
}

// Keeps for each name the node that a pre-order walk would meet first, which need not be the one
// inserted first: a later node in an earlier subtree replaces the entry.
void OidTree::Remember(NameIndex& index, std::string_view key, OidNode* node) {
    OidNode*& entry = index.Entry(FoldedKey(key));
    if (!entry || PrecedesInPreOrder(node, entry)) entry = node;
}

void OidTree::AddAlias(OidNode& node, std::string_view name) {
    if (name.empty()) return;
    // The qualified name picks the free function that extends the node's list; without it the call
    // would come back to this method.
    mibsift::AddAlias(node, name);
    // HasAlias matches the entries between ";", so index each of them.
    for (;;) {
        size_t semi = name.find(';');
        std::string_view entry = name.substr(0, semi);
        // A new key gets its own copy, because the name passed in may belong to a node that
        // InsertNode() releases right after. A key already present keeps its old text, and the
        // view then serves for the lookup only.
        if (!firstAliased.Find(FoldedKey(entry))) entry = aliasKeys.emplace_back(entry);
        Remember(firstAliased, entry, &node);
        if (semi == std::string_view::npos) break;
        name.remove_prefix(semi + 1);
    }
}

// Links the node as the last child of `parent`, or at the top level when that is null. The anchor
// keeps its first node in `nextSibling`, unlike a parent, which uses `firstChild`.
void OidTree::Append(OidNode* parent, OidNode* node) {
    OidNode& holder = parent ? *parent : anchor;
    if (OidNode* last = holder.lastChild) {
        last->nextSibling = node;
        node->previousSibling = last;
    } else if (parent) {
        parent->firstChild = node;
    } else {
        anchor.nextSibling = node;
    }
    holder.lastChild = node;
    node->parent = parent;
    // Parent and sequence must be set before Remember(), which compares the node's place with that
    // of an earlier node of the same name.
    node->sequence = nextSequence++;
    children.AddFirst(parent, node->number, node);
    Remember(firstNamed, node->name, node);
}

// Takes over the caller's reference: a node that finds a place stays in the tree, while one with
// an empty OID, a duplicate or an alias is released here.
void OidTree::InsertNode(OidNode* node) {
    if (node->oidText.empty()) {
        node->Release();
        return;
    }
    // One walk answers both questions: is the OID there, and else which is
    // its nearest existing ancestor (the longest prefix the walk reached;
    // only prefixes of the first 511 characters count, as the OID buffer
    // holds no more).
    const size_t components = std::count(node->oidText.begin(), node->oidText.end(), '.') + 1;
    auto [reached, depth] = WalkOid(node->oidText, components);
    // All parts were matched, so the OID exists already. The same name or a known alias is a
    // duplicate; another name becomes an alias of the existing node, as "mib" does at 1.3.6.1.2.1.
    if (depth == components) {
        OidNode* existing = reached;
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

    std::string_view work = std::string_view(node->oidText).substr(0, kOidBufferSize - 1);
    // The dots in the cut text give the number of proper prefixes allowed as ancestor. For
    // "1.3.6.1.8" that is 4, and a walk that reached internet at depth 4 stands. Only an OID
    // beyond 511 characters can have got deeper, and it is walked again up to the limit.
    const size_t tried = static_cast<size_t>(std::count(work.begin(), work.end(), '.'));
    if (depth > tried) std::tie(reached, depth) = WalkOid(node->oidText, tried);
    if (depth > 0) {
        Append(reached, node);
        if (run.outputLevel & kLevelAdds)
            run.Print("  added-child %s %s\n", OrNull(node->name), node->oidText.c_str());
        ++run.added;
        return;
    }
    Append(nullptr, node);
    if (run.outputLevel & kLevelAdds)
        run.Print("  added %s %s\n", OrNull(node->name), node->oidText.c_str());
    ++run.added;
}

// Follows the numbers from the top level down and returns the last node reached with the count of
// parts matched. In a tree with only the roots "1.3.6.1.4.1.77" gives enterprises and 6; a first
// part that is not there gives null and 0.
std::pair<OidNode*, size_t> OidTree::WalkOid(std::string_view oidText, size_t maxComponents) const {
    OidNode* current = nullptr;
    size_t depth = 0;
    while (depth < maxComponents) {
        size_t dot = oidText.find('.');
        OidNode* child = ChildNumbered(current, NumberOf(oidText.substr(0, dot)));
        if (!child) break;
        current = child;
        ++depth;
        if (dot == std::string_view::npos) break;
        oidText.remove_prefix(dot + 1);
    }
    return {current, depth};
}

Ref<OidNode> OidTree::FindByOid(std::string_view oidText) const {
    const size_t components = std::count(oidText.begin(), oidText.end(), '.') + 1;
    auto [reached, depth] = WalkOid(oidText, components);
    // A partial match is no result here, unlike in InsertNode(), which uses it to find the
    // ancestor.
    if (depth != components) return {};
    // The returned Ref gets a reference of its own beside the one the tree holds.
    reached->AddRef();
    return Ref<OidNode>(reached);
}

Ref<OidNode> OidTree::FindByName(std::string_view name) const {
    const FoldedKey key(name);
    OidNode* best = firstNamed.Find(key);
    OidNode* aliased = firstAliased.Find(key);
    // A name can belong to one node and be an alias of another; the one that comes first in
    // pre-order wins, whichever way it matched.
    if (aliased && (!best || PrecedesInPreOrder(aliased, best))) best = aliased;
    if (!best) return {};
    best->AddRef();
    return Ref<OidNode>(best);
}

// Finds aliases too and ignores case, so "MIB" gives 1.3.6.1.2.1. An unknown name gives an empty
// string.
std::string OidTree::LookupOid(std::string_view name) const {
    Ref<OidNode> node = FindByName(name);
    return node ? node->oidText : std::string();
}

}  // namespace mibsift
