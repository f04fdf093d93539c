// The extractor's lists that are not trees (the trap list and the module
// lists) and its three data files in the working directory: mib.txt (the
// OID database plus "#-Def " lines naming processed modules), traps.txt
// (trap definitions) and defs.txt (which file defines which module). The
// files are read at the start of a run and written at its end, so results
// accumulate over runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "mibsift/folded_name.h"
#include "mibsift/oid_tree.h"
#include "mibsift/ref_counted.h"
#include "mibsift/run_state.h"

namespace mibsift {

// The version the data file headers and the usage text carry.
constexpr const char* kVersionDate = "20000913";

// One trap (SMIv1 TRAP-TYPE) or notification (SMIv2 NOTIFICATION-TYPE).
class TrapRecord : public RefCounted {
public:
    TrapRecord(std::string_view name, std::string_view enterprise, uint32_t generic,
               uint32_t specific)
        : name(name), enterprise(enterprise), generic(generic), specific(specific) {}

    TrapRecord* next = nullptr;
    TrapRecord* previous = nullptr;
    std::string name;        // empty: none
    std::string enterprise;  // v1 enterprise, or the parent of a v2 notification
    uint32_t generic;        // the trap number itself for enterprise snmp, else 6
    uint32_t specific;       // 0 for enterprise snmp, else the trap number
};

// The run's traps in insertion order; the first definition of a name and
// enterprise wins. `run` must outlive the list.
class TrapList : public RefCounted {
public:
    explicit TrapList(RunState& run) : run(run) {}
    ~TrapList() override;

    // Nothing when the name begins with "#" or the list already holds the
    // same name and enterprise (ignoring case); otherwise appends a record
    // and, at any non-zero output level, reports it.
    void AddTrap(std::string_view name, std::string_view enterprise, uint32_t generic,
                 uint32_t specific);

    TrapRecord anchor{{}, {}, 0, 0};  // its next chain is the list
    RunState& run;

private:
    TrapRecord* last = &anchor;
    std::unordered_set<std::string> keys;  // folded "name\0enterprise" of every record
};

// A module name with a file (a path, or "loaded" for "#-Def " lines). The
// entry dies when its reference count drops to 0.
struct ModuleEntry {
    std::string name;
    std::string file;
    ModuleEntry* next = nullptr;
    ModuleEntry* previous = nullptr;
    int32_t referenceCount = 1;

    void AddRef() { ++referenceCount; }
    void Release() {
        if (--referenceCount == 0) delete this;
    }
};

// Entries in insertion order, found by module name ignoring case. Used for
// ProcessedModules, OpenModules and ModuleFiles.
class ModuleList {
public:
    ModuleList() = default;
    ~ModuleList();
    ModuleList(const ModuleList&) = delete;
    ModuleList& operator=(const ModuleList&) = delete;

    // The first entry with that name, or none.
    ModuleEntry* Find(std::string_view name) const;
    // Replaces the file of an entry with that name, or appends a new entry.
    void Add(std::string_view name, std::string_view file);
    // Unlinks and releases the entry with that name; nothing when absent.
    void Remove(std::string_view name);

    ModuleEntry* head = nullptr;

private:
    ModuleEntry* tail = nullptr;
    // Name -> its entry (names are unique ignoring case): the lists hold a
    // thousand modules and are asked at every import and module header.
    std::unordered_map<std::string, ModuleEntry*, FoldedHash, FoldedEqual> byName;
};

// traps.txt. Sets the output level to 0. A file that cannot be opened
// reports it and adds nothing.
void LoadTraps(TrapList& traps, const std::string& path);
// Replaces the file; nothing when it cannot be created.
void WriteTraps(const TrapList& traps, const std::string& path);

// The tree lines of mib.txt into `tree`, each alias of a line added on its
// own; the output level is 0 while reading.
void LoadTree(OidTree& tree, const std::string& path);
// Replaces the file with the header and the tree in pre-order.
void WriteTree(const OidTree& tree, const std::string& path);

// The "#-Def " lines of mib.txt into `modules`.
void LoadDefLines(ModuleList& modules, RunState& run, const std::string& path);
// Appends one "#-Def <module>,loaded" line per entry (creates the file
// when missing).
void AppendDefLines(const ModuleList& modules, const std::string& path);

// defs.txt ("<module>,<file>" lines) into `modules`.
void LoadModuleList(ModuleList& modules, RunState& run, const std::string& path);
// Replaces the file with one "<module>,<file>" line per entry.
void WriteModuleList(const ModuleList& modules, const std::string& path);

}  // namespace mibsift
