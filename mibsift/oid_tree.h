// The OID name tree: named nodes arranged by object identifier prefix. The
// extractor keeps one global tree (the database kept in mib.txt) and one
// per-file tree for each matched MIB file; both start with the 17
// well-known roots (iso, org, dod, internet, ..., mail).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mibsift/folded_name.h"
#include "mibsift/ref_counted.h"
#include "mibsift/run_state.h"

namespace mibsift {

class OidTree;

// One named object identifier. Texts are owned copies; an empty text
// stands for "none".
class OidNode : public RefCounted {
public:
    OidNode(std::string_view name, std::string_view oidText);
    // Releases the children and unlinks the node from its siblings.
    ~OidNode() override;

    OidNode* nextSibling = nullptr;
    OidNode* previousSibling = nullptr;
    OidNode* firstChild = nullptr;
    std::string name;
    std::string oidText;    // dotted decimal as given, e.g. 1.3.6.1.2.1.1
    std::string aliasList;  // further names joined by ";" in the order added
    int32_t number = 0;     // last component of oidText (atoi rules)

    // Where the node hangs (none at the top level) and its insertion
    // sequence: what finding the first match in pre-order needs.
    OidNode* parent = nullptr;
    uint64_t sequence = 0;
    // The end of the children list (for the anchor: of the top level), so
    // that appending does not walk thousands of siblings.
    OidNode* lastChild = nullptr;
};

// The number of an OID text: the atoi value of the text after its last "."
// (of the whole text when it has none).
int32_t OidNumber(std::string_view oidText);

// True when `name` is one of the ";"-separated entries of the node's alias
// list, ignoring case. False for an empty list.
bool HasAlias(const OidNode& node, std::string_view name);

// Appends ";" and `name` to the alias list (or starts it). Nothing for an
// empty name. Callers that hold the node in a tree use OidTree::AddAlias,
// which also keeps the tree's name index.
void AddAlias(OidNode& node, std::string_view name);

class OidTree : public RefCounted {
public:
    // Adds the 17 well-known roots with AddOid; the insertions print and
    // count like any other (callers reset the counters when they need to).
    // `run` must outlive the tree.
    explicit OidTree(RunState& run);
    ~OidTree() override;

    // The anchor: its nextSibling chain is the list of top-level nodes.
    OidNode anchor{{}, {}};
    RunState& run;

    // Creates a node for (name, oidText) and inserts it.
    void AddOid(std::string_view name, std::string_view oidText);
    // Takes over the caller's reference of `node`: it ends in the tree, or
    // is released when its OID is already there (a duplicate or an alias).
    // A node without OID text is released without a message.
    void InsertNode(OidNode* node);
    // The node reached by following the OID's components one tree level at
    // a time, with a reference added; none when the walk fails.
    Ref<OidNode> FindByOid(std::string_view oidText) const;
    // The first node in pre-order whose name or one of whose aliases equals
    // `name` ignoring case, with a reference added; none when absent.
    Ref<OidNode> FindByName(std::string_view name) const;
    // The OID text of FindByName's node; empty when absent. The text stays
    // valid while the tree holds the node.
    std::string LookupOid(std::string_view name) const;
    // AddAlias on a node of this tree.
    void AddAlias(OidNode& node, std::string_view name);

    // Calls visit(node) for every node in pre-order.
    template <class Visit>
    void ForEachPreOrder(Visit&& visit) const {
        for (const OidNode* n = anchor.nextSibling; n; n = n->nextSibling) Walk(n, visit);
    }

private:
    template <class Visit>
    static void Walk(const OidNode* node, Visit& visit) {
        visit(*node);
        for (const OidNode* c = node->firstChild; c; c = c->nextSibling) Walk(c, visit);
    }
    void Append(OidNode* parent, OidNode* node);

    // Name (ignoring case) -> node, in an open addressing table that keeps
    // each key's hash beside it: one probe sequence per lookup, no
    // allocation per entry. Keys view texts the caller keeps alive.
    class NameIndex {
    public:
        OidNode* Find(const FoldedKey& key) const;
        // The node of `key`, created as none when the key is new.
        OidNode*& Entry(const FoldedKey& key);

    private:
        struct Slot {
            size_t hash = 0;
            std::string_view text;  // no data: the slot is free (a key's text always has some)
            OidNode* node = nullptr;
        };
        void Grow();
        std::vector<Slot> slots;  // a power of two in size, at most three quarters used
        size_t used = 0;
    };
    // Keeps `node` as the entry of `key` when it has none or `node` comes
    // first in pre-order. `key` must stay alive as long as the index.
    static void Remember(NameIndex& index, std::string_view key, OidNode* node);
    // The first child of `parent` (the top level for none) whose number is
    // `number`, or none.
    OidNode* ChildNumbered(const OidNode* parent, int32_t number) const {
        return children.Find(parent, number);
    }
    // Follows the OID's components by number from the top level, at most
    // `maxComponents` of them: the deepest node reached (none when not even
    // the first component is found) and how many components it took.
    std::pair<OidNode*, size_t> WalkOid(std::string_view oidText, size_t maxComponents) const;

    // (parent, number) -> the first child with that number, in an open
    // addressing table: the walk by OID numbers takes one probe per
    // component instead of scanning the children (enterprises has
    // thousands).
    class ChildIndex {
    public:
        OidNode* Find(const OidNode* parent, int32_t number) const;
        // Records `node` unless the key has a node already.
        void AddFirst(const OidNode* parent, int32_t number, OidNode* node);

    private:
        struct Slot {
            const OidNode* parent = nullptr;
            int32_t number = 0;
            OidNode* node = nullptr;  // none: the slot is free
        };
        static size_t Hash(const OidNode* parent, int32_t number);
        void Grow();
        std::vector<Slot> slots;  // a power of two in size, at most three quarters used
        size_t used = 0;
    };

    // For each name (ignoring case), the first node in pre-order carrying it
    // as its name, and the first carrying it as an alias entry: the two
    // candidates of FindByName. The pre-order of the nodes in a tree never
    // changes as nodes are added, so keeping the earlier node of each key
    // as nodes come is exact. Name keys view the nodes' own names; alias
    // keys view copies kept in aliasKeys, as alias lists grow.
    NameIndex firstNamed;
    NameIndex firstAliased;
    std::deque<std::string> aliasKeys;
    ChildIndex children;
    uint64_t nextSequence = 1;
};

// Creates a tree with its roots; the caller owns the one reference.
inline OidTree* CreateOidTree(RunState& run) { return new OidTree(run); }

}  // namespace mibsift
