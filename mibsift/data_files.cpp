// The trap list, the module lists and the readers and writers of mib.txt,
// traps.txt and defs.txt.
#include "mibsift/data_files.h"

#include <cstdio>
#include <cstring>

#include "mibsift/piece_reader.h"
#include "platform/text.h"

namespace mibsift {

namespace {

// Keeps traps and modules in linked lists, each with a hashed index for finding duplicates, and
// moves them and the OID tree between memory and comma-separated text files. A loader reads a
// piece, cuts it at the line feed, splits it at commas and passes the fields to AddTrap, Add or
// AddOid. The writers walk the list or tree in order and return silently when the file cannot be
// opened. The header begins with "#", so the trap and tree loaders pass over it when a written
// file is read back.
constexpr const char* kHeaderFormat = "# created by mibsift version 2-%s\n";

// The zero byte keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would both
// give "abc".
std::string TrapKey(std::string_view name, std::string_view enterprise) {
    std::string key(name);
    key += '\0';
    key += enterprise;
    return platform::FoldCase(std::move(key));
}

// The piece up to its first line feed.
std::string_view Line(const char* piece) {
    // The view points into the caller's buffer and is good only until the next piece is read. A
    // carriage return before the line feed is not cut off.
    std::string_view line(piece);
    return line.substr(0, line.find('\n'));
}

// Splits off the text before the next "," (all of it when there is none).
std::string_view NextField(std::string_view& rest, bool& more) {
    // For "a,b" the first call returns "a" and leaves "b" with `more` true; the second returns "b"
    // and leaves nothing with `more` false. Without the test of `more`, npos + 1 would wrap to 0
    // and the rest would never shrink.
    size_t comma = rest.find(',');
    std::string_view field = rest.substr(0, comma);
    more = comma != std::string_view::npos;
    rest = more ? rest.substr(comma + 1) : std::string_view();
    return field;
}

// The "<module>,<file>" lines of a file that begin with `prefix` (which is
// cut off) into `modules`; other lines are passed over. A line without a
// comma is reported whole and skipped.
void LoadModuleLines(ModuleList& modules, RunState& run, const std::string& path,
                     std::string_view prefix) {
    run.Print("# definitions initializing from %s\n", path.c_str());
    PieceReader reader(path);
    if (!reader.IsOpen()) {
        run.Print("# failed to open %s\n", path.c_str());
        return;
    }
    char piece[kPieceSize];
    while (reader.Next(piece)) {
        std::string_view line = Line(piece);
        // The comparison minds case. A line shorter than the prefix simply differs, and an empty
        // prefix lets every line through, so a blank line then ends up rejected for its missing
        // comma.
        if (line.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = line.substr(prefix.size());
        size_t comma = rest.find(',');
        if (comma == std::string_view::npos) {
            run.Print("# rejected line \"%s\"\n", std::string(line).c_str());
            continue;
        }
        // Only the first comma separates; later ones stay part of the file name.
        modules.Add(rest.substr(0, comma), rest.substr(comma + 1));
    }
}

}  // namespace

TrapList::~TrapList() {
    // The anchor is a member of the list, not an allocated record, so releasing starts behind it.
    // `next` is read before Release, which may delete the record.
    TrapRecord* record = anchor.next;
    while (record) {
        TrapRecord* next = record->next;
        record->Release();
        record = next;
    }
    anchor.next = nullptr;
}

void TrapList::AddTrap(std::string_view name, std::string_view enterprise, uint32_t generic,
                       uint32_t specific) {
    if (!name.empty() && name[0] == '#') return;
    // The insert is both the test and the entry in the index, so a record must follow whenever it
    // succeeds. Names with "#" return earlier and take up no key.
    if (!keys.insert(TrapKey(name, enterprise)).second) return;  // the first one wins
    TrapRecord* record = new TrapRecord(name, enterprise, generic, specific);
    // `last` starts at the anchor, so the first record is linked like any other and has the anchor
    // as its previous.
    record->previous = last;
    last->next = record;
    last = record;
    if (run.outputLevel != 0) {
        run.Print("added TRAP %s %s %u %u\r\n", OrNull(record->name), OrNull(record->enterprise),
                  generic, specific);
        run.Print("\n");
    }
}

ModuleList::~ModuleList() {
    ModuleEntry* entry = head;
    while (entry) {
        ModuleEntry* next = entry->next;
        entry->Release();
        entry = next;
    }
}

ModuleEntry* ModuleList::Find(std::string_view name) const {
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

void ModuleList::Add(std::string_view name, std::string_view file) {
    // An entry that is found keeps its place and the spelling of its name; only the file changes.
    // After "B", adding "b" with "other.mib" gives B=other.mib.
    if (ModuleEntry* entry = Find(name)) {
        entry->file = file;
        return;
    }
    ModuleEntry* entry = new ModuleEntry{std::string(name), std::string(file)};
    entry->previous = tail;
    if (tail) {
        tail->next = entry;
    } else {
        head = entry;
    }
    tail = entry;
    byName.emplace(entry->name, entry);
}

void ModuleList::Remove(std::string_view name) {
    auto found = byName.find(name);
    if (found == byName.end()) return;
    ModuleEntry* entry = found->second;
    // The index holds a bare pointer, so it is erased before Release can delete the entry.
    byName.erase(found);
    if (entry->previous) {
        entry->previous->next = entry->next;
    } else {
        head = entry->next;
    }
    if (entry->next) {
        entry->next->previous = entry->previous;
    } else {
        tail = entry->previous;
    }
    // Another holder may keep the entry alive after Release, and it must not point back into the
    // list. A caller that removes while walking has to read `next` first.
    entry->next = entry->previous = nullptr;
    entry->Release();
}

void LoadTraps(TrapList& traps, const std::string& path) {
    RunState& run = traps.run;
    // Keeps AddTrap quiet during the load, while Print itself still writes the messages here. The
    // old level is not put back.
    run.outputLevel = 0;
    run.Print("# initializing from %s\r\n", path.c_str());
    run.Print("\n");
    PieceReader reader(path);
    if (!reader.IsOpen()) {
        run.Print("# failed to open %s\r\n", path.c_str());
        run.Print("\n");
        return;
    }
    char piece[kPieceSize];
    while (reader.Next(piece)) {
        std::string_view line = Line(piece);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == ' ') continue;
        if (line.find(',') == std::string_view::npos) {
            run.Print("# rejected line \"%s\"\r\n", std::string(line).c_str());
            run.Print("\n");
            continue;
        }
        bool more = true;
        std::string_view rest = line;
        std::string_view name = NextField(rest, more);
        std::string_view enterprise = NextField(rest, more);
        // Absent numbers become 0: "short,acme" leaves `more` false after the enterprise, so both
        // are 0. The generic number must be read first, as that moves `rest` and `more` on for the
        // specific one.
        uint32_t generic = more ? static_cast<uint32_t>(platform::AtoL(std::string(NextField(rest, more)))) : 0;
        uint32_t specific = more ? static_cast<uint32_t>(platform::AtoL(std::string(NextField(rest, more)))) : 0;
        traps.AddTrap(name, enterprise, generic, specific);
    }
}

void WriteTraps(const TrapList& traps, const std::string& path) {
    // Opening with "w" empties the file at once, so its old traps survive only if they were loaded
    // into the list before.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;
    std::fprintf(file, kHeaderFormat, kVersionDate);
    for (const TrapRecord* r = traps.anchor.next; r; r = r->next) {
        // Such records stay in the list but are left out of the file.
        if (r->name.empty() || r->enterprise.empty()) continue;
        std::fprintf(file, "%s,%s,%u,%u\n", r->name.c_str(), r->enterprise.c_str(), r->generic,
                     r->specific);
    }
    std::fclose(file);
}

void LoadTree(OidTree& tree, const std::string& path) {
    RunState& run = tree.run;
    // Restored on both ways out, so that a failed open does not leave the run silenced.
    uint32_t keptLevel = run.outputLevel;
    run.outputLevel = 0;
    run.Print("# initializing from %s\n", path.c_str());
    PieceReader reader(path);
    if (!reader.IsOpen()) {
        run.Print("* ERROR failed to open %s\n", path.c_str());
        run.outputLevel = keptLevel;
        return;
    }
    char piece[kPieceSize];
    while (reader.Next(piece)) {
        std::string_view line = Line(piece);
        // This also passes over the "#-Def " lines that share the file. Unlike in LoadTraps, a
        // blank line is not skipped and is reported as rejected below.
        if (!line.empty() && (line[0] == '#' || line[0] == ';' || line[0] == ' ')) continue;
        if (line.find(',') == std::string_view::npos) {
            run.Print("* REJECT line \"%s\"\n", std::string(line).c_str());
            continue;
        }
        std::string_view rest = line;
        bool more = true;
        std::string_view name = NextField(rest, more);
        size_t comma = rest.find(',');
        std::string_view oidText = rest.substr(0, comma);
        // The name goes in ahead of the aliases, so that it stays the node's own name and the
        // later ones become its aliases.
        tree.AddOid(name, oidText);
        if (comma == std::string_view::npos) continue;
        // Each alias on its own: added as one text, a list would come back
        // as a new alias of a node that already carries its entries, and
        // grow by them at every run.
        std::string_view aliases = rest.substr(comma + 1);
        // "acmeRoot;acmeTop" adds "acmeRoot", drops nine characters, adds "acmeTop" and stops.
        // Empty entries add nothing, so a line ending in a comma is harmless.
        for (;;) {
            size_t semi = aliases.find(';');
            std::string_view alias = aliases.substr(0, semi);
            if (!alias.empty()) tree.AddOid(alias, oidText);
            if (semi == std::string_view::npos) break;
            aliases.remove_prefix(semi + 1);
        }
    }
    run.outputLevel = keptLevel;
}

void WriteTree(const OidTree& tree, const std::string& path) {
    // The file is emptied, including its "#-Def " lines, so AppendDefLines has to run after this.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;
    std::fprintf(file, kHeaderFormat, kVersionDate);
    // "name,oid" or "name,oid,aliases" per node, gathered into large writes.
    std::string lines;
    tree.ForEachPreOrder([&](const OidNode& node) {
        if (node.name.empty() || node.oidText.empty()) return;
        lines += node.name;
        lines += ',';
        lines += node.oidText;
        if (!node.aliasList.empty()) {
            lines += ',';
            lines += node.aliasList;
        }
        lines += '\n';
        // Tested after a whole line, so the text may pass 60000 by part of a line. The write after
        // the walk puts out what is left.
        if (lines.size() >= 60000) {
            std::fwrite(lines.data(), 1, lines.size(), file);
            lines.clear();
        }
    });
    std::fwrite(lines.data(), 1, lines.size(), file);
    std::fclose(file);
}

void LoadDefLines(ModuleList& modules, RunState& run, const std::string& path) {
    LoadModuleLines(modules, run, path, "#-Def ");
}

void AppendDefLines(const ModuleList& modules, const std::string& path) {
    // Appending keeps the tree lines already written. The entry's own file is not stored; the line
    // says "loaded" instead.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) return;
    for (const ModuleEntry* e = modules.head; e; e = e->next)
        std::fprintf(file, "#-Def %s,loaded\n", OrNull(e->name));
    std::fclose(file);
}

void LoadModuleList(ModuleList& modules, RunState& run, const std::string& path) {
    LoadModuleLines(modules, run, path, "");
}

void WriteModuleList(const ModuleList& modules, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;
    for (const ModuleEntry* e = modules.head; e; e = e->next)
        std::fprintf(file, "%s,%s\n", OrNull(e->name), OrNull(e->file));
    std::fclose(file);
}

}  // namespace mibsift
