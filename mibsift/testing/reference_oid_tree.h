// The reference OID name tree, kept for the differential tests: every
// lookup walks the sibling lists (by OID numbers one level at a time, by
// name in pre-order), the slow and plainly correct way the fast tree must
// agree with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mibsift/ref_counted.h"
#include "mibsift/run_state.h"

namespace mibsift::reference {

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
};

// The number of an OID text: the atoi value of the text after its last "."
// (of the whole text when it has none).
int32_t OidNumber(std::string_view oidText);

// True when `name` is one of the ";"-separated entries of the node's alias
// list, ignoring case. False for an empty list.
bool HasAlias(const OidNode& node, std::string_view name);

// Appends ";" and `name` to the alias list (or starts it). Nothing for an
// empty name.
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
    static OidNode* FindNamed(OidNode* first, std::string_view name);
};

// Creates a tree with its roots; the caller owns the one reference.
inline OidTree* CreateOidTree(RunState& run) { return new OidTree(run); }

}  // namespace mibsift::reference
