// The verbs of qvnreg over the hive files: each command loads the hive,
// or changes it through platform::UpdateHive (locked, atomic).
#include "tools/qvnreg/reg_tool.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/files.h"
#include "platform/hive_file.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace qvnreg {
namespace {

using platform::EqualsNoCase;
using platform::Hive;
using platform::RegKey;
using platform::RegValue;

const char kUsage[] =
    "qvnreg: reads and changes the registry hives of Quorvane.\n"
    "\n"
    "  qvnreg query  KEY [/v NAME | /ve] [/s]\n"
    "  qvnreg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]\n"
    "  qvnreg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "  qvnreg import FILE\n"
    "  qvnreg export KEY FILE [/y]\n"
    "\n"
    "  KEY   ROOT\\SUBKEY, ROOT one of HKLM, HKEY_LOCAL_MACHINE, HKCU, HKEY_CURRENT_USER\n"
    "  /v    the value NAME          /ve  the key's default value (no name)\n"
    "  /va   every value of the key  /s   query: the key and all keys below it\n"
    "  /t    REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,\n"
    "        REG_BINARY or REG_NONE\n"
    "  /d    the data: text; a number (decimal or 0x hex) for REG_DWORD and REG_QWORD;\n"
    "        hex digits for REG_BINARY and REG_NONE; for REG_MULTI_SZ the parts\n"
    "        separated by SEP (/s, default \\0)\n"
    "  /f    no question before overwriting or deleting\n"
    "  /y    export: no question before overwriting FILE (FILE - writes to standard output)\n"
    "\n"
    "Hives: HKLM is $QVN_REGISTRY/system.reg, else /etc/quorvane/system.reg;\n"
    "HKCU is $QVN_REGISTRY/user.reg, else ${XDG_CONFIG_HOME:-~/.config}/quorvane/user.reg.\n";

// Not printed by a query or by an export to standard output, whose text must stand alone.
const char kDone[] = "The operation completed successfully.\n";
const char kSyntax[] = "ERROR: Invalid syntax.\nType \"qvnreg /?\" for usage.\n";
const char kBadKey[] = "ERROR: Invalid key name.\nType \"qvnreg /?\" for usage.\n";
const char kNotFound[] = "ERROR: The registry key or value was not found.\n";
const char kDenied[] = "ERROR: Access is denied.\n";
const char kCancelled[] = "The operation was cancelled; nothing was changed.\n";

// ParseKeyName picks index 0 for HKEY_LOCAL_MACHINE and 1 for the other root, so the order
// matters.
const char* const kRootNames[2] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};

// A key named on the command line or in an import file.
struct KeyName {
    HKEY root = nullptr;
    std::string subPath;  // "" for the root itself
    std::string full;     // with the root's full name
    std::string hive;     // the hive file
};

// Splits at the first backslash after dropping trailing ones: "HKLM\A\B\" gives subPath "A\B" and
// full "HKEY_LOCAL_MACHINE\A\B". On false, *key may be partly filled and must not be used.
bool ParseKeyName(const std::string& text, KeyName* key) {
    std::string t = text;
    while (!t.empty() && t.back() == '\\') t.pop_back();
    size_t slash = t.find('\\');
    std::string rootText = t.substr(0, slash);
    key->root = platform::RootFromName(rootText);
    if (!key->root) return false;
    key->subPath = slash == std::string::npos ? "" : t.substr(slash + 1);
    if (slash != std::string::npos && key->subPath.empty()) return false;
    if (key->subPath.find("\\\\") != std::string::npos) return false;
    if (key->subPath.find_first_of("\r\n[]") != std::string::npos) return false;
    const char* rootName = kRootNames[key->root == HKEY_LOCAL_MACHINE ? 0 : 1];
    key->full = key->subPath.empty() ? rootName : std::string(rootName) + "\\" + key->subPath;
    key->hive = platform::HivePath(key->root);
    return true;
}

// The character after the ancestor must be a backslash, so "HKLM\App2" is not below "HKLM\App"
// although it starts with the same text. Case is ignored.
bool IsSelfOrBelow(const std::string& path, const std::string& ancestor) {
    if (path.size() == ancestor.size()) return EqualsNoCase(path, ancestor);
    return path.size() > ancestor.size() && path[ancestor.size()] == '\\' &&
           platform::CompareNoCaseN(path.c_str(), ancestor.c_str(), ancestor.size()) == 0;
}

// The parsed command line of one verb.
struct Command {
    // What is left after the switches: the key, the file of import, or key and file for export.
    // Each verb checks the count itself.
    std::vector<std::string> positional;
    bool hasName = false;   // /v
    std::string name;
    bool defaultValue = false;  // /ve
    bool allValues = false;     // /va
    bool recursive = false;     // /s of query
    bool hasType = false;
    std::string typeText;       // /t
    bool hasData = false;
    std::string data;           // /d
    bool hasSeparator = false;
    // Two characters, a backslash and a zero, not a null byte.
    std::string separator = "\\0";  // /s of add
    bool force = false;         // /f
    bool overwrite = false;     // /y
};

// Takes either a slash or a dash and ignores case, so "-V" equals "/v".
bool IsSwitch(const std::string& arg, const char* name) {
    return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && EqualsNoCase(arg.substr(1), name);
}

// A slash and letters only, such as "/x": a switch, known or not. Anything
// else that starts with a slash ("/tmp/all.reg") is an absolute file name.
bool LooksLikeSwitch(const std::string& arg) {
    // A dash is not looked at here, so an unknown "-x" ends up as a positional argument.
    if (arg.size() < 2 || arg[0] != '/') return false;
    for (size_t i = 1; i < arg.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(arg[i]))) return false;
    return true;
}

// Reads the switches that `verb` allows; false on anything else.
bool ParseCommand(const std::string& verb, const std::vector<std::string>& args, Command* c) {
    bool query = verb == "query", add = verb == "add", del = verb == "delete",
         exp = verb == "export";
    // Starts at 1 because args[0] is the verb.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Guards the switches that take a value. The next argument is taken as it stands, even if
        // it looks like a switch: "/d /f" stores "/f" as data. Such a switch may appear once; a
        // plain flag may be repeated.
        bool more = i + 1 < args.size();
        if ((query || add || del) && IsSwitch(a, "v")) {
            if (!more || c->hasName) return false;
            c->hasName = true;
            c->name = args[++i];
        } else if ((query || add || del) && IsSwitch(a, "ve")) {
            c->defaultValue = true;
        } else if (del && IsSwitch(a, "va")) {
            c->allValues = true;
        } else if (query && IsSwitch(a, "s")) {
            c->recursive = true;
        } else if (add && IsSwitch(a, "s")) {
            if (!more || c->hasSeparator) return false;
            c->hasSeparator = true;
            c->separator = args[++i];
        } else if (add && IsSwitch(a, "t")) {
            if (!more || c->hasType) return false;
            c->hasType = true;
            c->typeText = args[++i];
        } else if (add && IsSwitch(a, "d")) {
            if (!more || c->hasData) return false;
            c->hasData = true;
            c->data = args[++i];
        } else if ((add || del) && IsSwitch(a, "f")) {
            c->force = true;
        } else if (exp && IsSwitch(a, "y")) {
            c->overwrite = true;
        } else if (LooksLikeSwitch(a)) {
            return false;  // a switch this verb does not have
        } else {
            c->positional.push_back(a);
        }
    }
    // The flags add up as 0 or 1, so naming more than one of /v, /ve and /va is refused.
    int which = c->hasName + c->defaultValue + c->allValues;
    if (which > 1) return false;
    if (c->hasName && c->name.empty()) return false;  // the default value is /ve
    return true;
}

// End of input counts as no, so a run without an answer changes nothing. Blanks and a carriage
// return are dropped before the comparison, and anything but y or yes is a no.
bool AskYes(std::istream& in, std::ostream& out, const std::string& question) {
    out << question << " (Yes/No)? " << std::flush;
    std::string answer;
    if (!std::getline(in, answer)) return false;
    std::string t;
    for (char ch : answer)
        if (ch != ' ' && ch != '\t' && ch != '\r') t += ch;
    return EqualsNoCase(t, "y") || EqualsNoCase(t, "yes");
}

std::string ShownName(const std::string& name) { return name.empty() ? "(Default)" : name; }

void PrintValue(std::ostream& out, const RegValue& v) {
    out << "    " << ShownName(v.name) << "    " << TypeName(v.type) << "    "
        << DisplayData(v.type, v.data) << "\n";
}

// Loads the hive of `key`; false (and the error shown) when it cannot be read.
bool Load(const KeyName& key, Hive* hive, std::ostream& err) {
    bool ok = true;
    *hive = platform::LoadHive(key.hive, &ok);
    if (!ok) err << "ERROR: Cannot read the hive " << key.hive << ".\n";
    return ok;
}

// A root exists even in an empty hive. A key that passes may still have no section, so callers
// also handle a null result from FindKey.
bool KeyExists(const Hive& hive, const KeyName& key) {
    return key.subPath.empty() || hive.HasKey(key.full);
}

// The key's path as the hive spells it, when it has a section.
std::string Spelled(const Hive& hive, const std::string& full) {
    // Falls back to the spelling of the command line, with the root's full name.
    const RegKey* k = hive.FindKey(full);
    return k ? k->path : full;
}

// Has three forms: a search through all keys below, a single value, or the key's values followed
// by its direct subkeys.
int Query(const Command& c, std::ostream& out, std::ostream& err) {
    // The comma operator prints the message first and then makes 1 the returned status; the other
    // verbs use the same form.
    if (c.positional.size() != 1) return err << kSyntax, 1;
    KeyName key;
    if (!ParseKeyName(c.positional[0], &key)) return err << kBadKey, 1;
    Hive hive;
    if (!Load(key, &hive, err)) return 1;
    if (!KeyExists(hive, key)) return err << kNotFound, 1;
    bool oneValue = c.hasName || c.defaultValue;
    // The empty name stands for the default value; it is used only when oneValue is set.
    std::string wanted = c.hasName ? c.name : "";

    if (c.recursive) {
        int matches = 0;
        for (RegKey& k : hive.keys) {
            if (!IsSelfOrBelow(k.path, key.full)) continue;
            if (oneValue) {
                RegValue* v = Hive::FindValue(k, wanted);
                if (!v) continue;
                out << "\n" << k.path << "\n";
                PrintValue(out, *v);
                ++matches;
            } else {
                out << "\n" << k.path << "\n";
                for (const RegValue& v : k.values) PrintValue(out, v);
                // The key counts as one match and each of its values as another, so a key with
                // three values adds 4.
                matches += 1 + static_cast<int>(k.values.size());
            }
        }
        // Only a search for a value fails when it finds nothing; a plain listing reports 0 matches
        // and succeeds.
        if (oneValue && matches == 0) return err << kNotFound, 1;
        out << "\nEnd of search: " << matches << " match(es) found.\n";
        return 0;
    }

    RegKey* section = hive.FindKey(key.full);
    if (oneValue) {
        RegValue* v = section ? Hive::FindValue(*section, wanted) : nullptr;
        if (!v) return err << kNotFound, 1;
        out << "\n" << section->path << "\n";
        PrintValue(out, *v);
        out << "\n";
        return 0;
    }
    // A key without a section of its own still shows its path and the subkeys below it.
    out << "\n" << Spelled(hive, key.full) << "\n";
    if (section)
        for (const RegValue& v : section->values) PrintValue(out, v);
    // The subkeys one level down, also those known only through deeper keys.
    std::vector<std::string> children;
    for (const RegKey& k : hive.keys) {
        if (k.path.size() <= key.full.size() || !IsSelfOrBelow(k.path, key.full)) continue;
        // Cuts the path after one more level. For HKEY_CURRENT_USER (17 characters) and
        // "HKEY_CURRENT_USER\A\B", the search starts at 18 and stops at 19, giving
        // "HKEY_CURRENT_USER\A". Without a further backslash the whole path is the child.
        size_t end = k.path.find('\\', key.full.size() + 1);
        std::string child = k.path.substr(0, end);
        bool seen = false;
        // Several deeper keys can yield the same child; it is listed once, in the spelling met
        // first.
        for (const std::string& s : children) seen = seen || EqualsNoCase(s, child);
        if (!seen) children.push_back(child);
    }
    out << "\n";
    for (const std::string& child : children) out << child << "\n";
    if (!children.empty()) out << "\n";
    return 0;
}

// Checks the arguments and encodes the data before it touches the hive, so a wrong type or number
// never leads to a question or a change.
int Add(const Command& c, std::istream& in, std::ostream& out, std::ostream& err) {
    if (c.positional.size() != 1 || c.allValues) return err << kSyntax, 1;
    KeyName key;
    if (!ParseKeyName(c.positional[0], &key)) return err << kBadKey, 1;
    uint32_t type = 1;
    if (c.hasType && !TypeFromName(c.typeText, &type)) {
        err << "ERROR: Unknown type " << c.typeText << ".\n";
        return 1;
    }
    // Only REG_MULTI_SZ (7) is split into parts, and an empty separator could not split anything.
    if (c.hasSeparator && (type != 7 || c.separator.empty())) return err << kSyntax, 1;
    // /t or /d alone set the default value.
    bool value = c.hasName || c.defaultValue || c.hasType || c.hasData;
    std::string name = c.hasName ? c.name : "";
    std::string bytes;
    // Without /d the data is empty, which EncodeData accepts: a REG_DWORD becomes 0 and a REG_SZ
    // an empty string.
    if (value && !EncodeData(type, c.data, c.separator, &bytes)) {
        err << "ERROR: The data does not suit the type " << TypeName(type) << ".\n";
        return 1;
    }
    // The hive is loaded here only to learn whether the value exists. A new value, or a key alone,
    // is added without a question.
    if (value && !c.force) {
        Hive hive;
        if (!Load(key, &hive, err)) return 1;
        RegKey* k = hive.FindKey(key.full);
        if (k && Hive::FindValue(*k, name) &&
            !AskYes(in, out, "Value " + ShownName(name) + " exists, overwrite it")) {
            out << kCancelled;
            return 1;
        }
    }
    // Works on the hive handed to the callback, not on the copy loaded for the question, and looks
    // the key up afresh.
    bool written = platform::UpdateHive(key.hive, [&](Hive& h) {
        if (!value) {
            if (key.subPath.empty() || h.HasKey(key.full)) return false;  // already there
            h.CreateKey(key.full);
            return true;
        }
        Hive::SetValue(h.CreateKey(key.full), RegValue{name, type, bytes});
        return true;
    });
    if (!written) return err << kDenied, 1;
    out << kDone;
    return 0;
}

int Delete(const Command& c, std::istream& in, std::ostream& out, std::ostream& err) {
    if (c.positional.size() != 1) return err << kSyntax, 1;
    KeyName key;
    if (!ParseKeyName(c.positional[0], &key)) return err << kBadKey, 1;
    // With no value selected the whole key is meant, which is why a root is refused next.
    bool wholeKey = !c.hasName && !c.defaultValue && !c.allValues;
    if (wholeKey && key.subPath.empty()) return err << kBadKey, 1;  // a root stays
    std::string name = c.hasName ? c.name : "";
    Hive hive;
    if (!Load(key, &hive, err)) return 1;
    if (!KeyExists(hive, key)) return err << kNotFound, 1;
    RegKey* section = hive.FindKey(key.full);
    // A missing value is reported before the question, so nobody is asked about something that is
    // not there.
    if (!wholeKey && !c.allValues && !(section && Hive::FindValue(*section, name)))
        return err << kNotFound, 1;
    if (!c.force) {
        std::string question =
            wholeKey     ? "Permanently delete the registry key " + Spelled(hive, key.full)
            : c.allValues ? "Delete all values under the registry key " + Spelled(hive, key.full)
                          : "Delete the registry value " + ShownName(name);
        if (!AskYes(in, out, question)) {
            out << kCancelled;
            return 1;
        }
    }
    bool written = platform::UpdateHive(key.hive, [&](Hive& h) {
        if (wholeKey) return h.DeleteKey(key.full);
        RegKey* k = h.FindKey(key.full);
        // The key can have gone since the load above, or /va can name a key that has no section.
        if (!k) return false;
        if (c.allValues) {
            // Noted before the clear, which would make the answer always false.
            bool any = !k->values.empty();
            k->values.clear();
            return any;
        }
        return Hive::DeleteValue(*k, name);
    });
    if (!written) return err << kDenied, 1;
    out << kDone;
    return 0;
}

// Runs in three stages: parse the file, sort its entries by hive, then update each hive once.
// Faulty lines and foreign keys are reported and skipped while the rest is still imported, with
// status 1 at the end.
int Import(const Command& c, std::ostream& out, std::ostream& err) {
    if (c.positional.size() != 1) return err << kSyntax, 1;
    const std::string& file = c.positional[0];
    std::ifstream f(file, std::ios::binary);
    // Opening a directory for reading can succeed on Linux, so it is tested for separately.
    if (!f || platform::DirectoryExists(file)) {
        err << "ERROR: Cannot open " << file << ".\n";
        return 1;
    }
    std::ostringstream text;
    text << f.rdbuf();
    Hive import = Hive::Parse(text.str());
    int status = 0;
    for (const auto& [line, content] : import.badLines) {
        err << "ERROR: " << file << ":" << line << ": line does not parse, skipped: " << content << "\n";
        status = 1;
    }

    // Sort the keys and deletions to their hives, with the roots' full names.
    struct Target {
        std::string hive;
        std::vector<RegKey> keys;
        std::vector<platform::RegDeletion> deletions;
    };
    std::vector<Target> targets;
    // Finds or adds the entry for the path's hive and sets *full. The pointer holds only until the
    // next call, since push_back may move the entries; the loops below use it at once.
    auto targetFor = [&](const std::string& path, std::string* full) -> Target* {
        KeyName key;
        if (!ParseKeyName(path, &key)) {
            err << "ERROR: " << file << ": not a key of HKLM or HKCU, skipped: " << path << "\n";
            status = 1;
            return nullptr;
        }
        *full = key.full;
        for (Target& t : targets)
            if (t.hive == key.hive) return &t;
        targets.push_back({key.hive, {}, {}});
        return &targets.back();
    };
    for (const RegKey& k : import.keys) {
        std::string full;
        if (Target* t = targetFor(k.path, &full)) t->keys.push_back({full, k.values});
    }
    for (const platform::RegDeletion& d : import.deletions) {
        std::string full;
        if (Target* t = targetFor(d.keyPath, &full)) {
            // The copy gets the full root name, so that an entry written with HKLM matches the
            // paths of the hive.
            t->deletions.push_back(d);
            t->deletions.back().keyPath = full;
        }
    }

    // Whole keys are deleted first, then keys and values set, then single
    // values deleted.
    for (const Target& t : targets) {
        // Each hive is updated on its own: if one fails, changes to another stay in place and the
        // loop goes on.
        bool written = platform::UpdateHive(t.hive, [&](Hive& h) {
            // A key that is both deleted and set thus loses its old content first and keeps the
            // new values.
            for (const auto& d : t.deletions)
                if (d.wholeKey) h.DeleteKey(d.keyPath);
            for (const RegKey& k : t.keys) {
                RegKey& into = h.AddKey(k.path);
                for (const RegValue& v : k.values) Hive::SetValue(into, v);
            }
            for (const auto& d : t.deletions)
                if (!d.wholeKey)
                    if (RegKey* k = h.FindKey(d.keyPath)) Hive::DeleteValue(*k, d.valueName);
            return true;
        });
        if (!written) {
            err << "ERROR: Access is denied: " << t.hive << "\n";
            status = 1;
        }
    }
    // Left out after any skipped entry or failed hive, even though other changes were made.
    if (status == 0) out << kDone;
    return status;
}

int Export(const Command& c, std::istream& in, std::ostream& out, std::ostream& err) {
    if (c.positional.size() != 2) return err << kSyntax, 1;
    KeyName key;
    if (!ParseKeyName(c.positional[0], &key)) return err << kBadKey, 1;
    const std::string& file = c.positional[1];
    Hive hive;
    if (!Load(key, &hive, err)) return 1;
    if (!KeyExists(hive, key)) return err << kNotFound, 1;
    // Collects copies of the matching sections, so Format writes just the wanted branch.
    Hive part;
    for (const RegKey& k : hive.keys)
        if (IsSelfOrBelow(k.path, key.full)) part.keys.push_back(k);
    std::string text = part.Format();
    // Comes before the overwrite question, so that neither a prompt nor the closing message mixes
    // with the exported text.
    if (file == "-") {
        out << text;
        return 0;
    }
    // The question is asked only if the file exists and /y was not given.
    if (platform::FileExists(file) && !c.overwrite &&
        !AskYes(in, out, "File " + file + " already exists. Overwrite it")) {
        out << kCancelled;
        return 1;
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << text;
    // Closing writes out the buffered rest, so a full disk shows up in the test that follows.
    f.close();
    if (!f) {
        err << "ERROR: Cannot write " << file << ".\n";
        return 1;
    }
    out << kDone;
    return 0;
}

std::string Hex(const std::string& bytes) {
    std::string s;
    // Without the cast a negative char would be widened with its sign: the byte F0 would print as
    // FFFFFFF0.
    for (char ch : bytes) s += platform::Format("%02X", static_cast<unsigned char>(ch));
    return s;
}

// A number for REG_DWORD or REG_QWORD: decimal or 0x hex, no sign.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value) {
    // strtoull itself accepts a sign and would turn "-1" into the largest value.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    // strtoull sets errno on overflow but does not clear it, so an older error would look like a
    // new one.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The end test refuses trailing text such as "12x"; the limit refuses 4294967296 for a
    // REG_DWORD.
    if (errno != 0 || *end != '\0' || v > max) return false;
    *value = v;
    return true;
}

}  // namespace

// Ignores case and leaves *type untouched when the name is unknown. The table and the switch in
// TypeName must agree.
bool TypeFromName(const std::string& name, uint32_t* type) {
    static const struct {
        const char* name;
        uint32_t type;
    } kTypes[] = {{"REG_NONE", 0},   {"REG_SZ", 1},       {"REG_EXPAND_SZ", 2}, {"REG_BINARY", 3},
                  {"REG_DWORD", 4},  {"REG_MULTI_SZ", 7}, {"REG_QWORD", 11}};
    for (const auto& t : kTypes)
        if (EqualsNoCase(name, t.name)) {
            *type = t.type;
            return true;
        }
    return false;
}

std::string TypeName(uint32_t type) {
    switch (type) {
        case 0: return "REG_NONE";
        case 1: return "REG_SZ";
        case 2: return "REG_EXPAND_SZ";
        case 3: return "REG_BINARY";
        case 4: return "REG_DWORD";
        case 7: return "REG_MULTI_SZ";
        case 11: return "REG_QWORD";
        // Other numbers are shown in hex, 8 as "REG_0x8"; TypeFromName does not read that form
        // back.
        default: return platform::Format("REG_0x%X", type);
    }
}

// The inverse of DisplayData for the usual forms. On false, *bytes may hold a partial result, so
// the caller must drop it.
bool EncodeData(uint32_t type, const std::string& data, const std::string& separator,
                std::string* bytes) {
    bytes->clear();
    switch (type) {
        // The terminating null is stored as part of the data: "ab" takes three bytes.
        case 1:
        case 2:
            *bytes = data;
            *bytes += '\0';
            return true;
        // Each part ends with a null and one more null ends the list: a\0b with the default
        // separator becomes a, 00, b, 00, 00. Empty data gives the final null alone.
        case 7: {
            size_t start = 0;
            // data does not change in the loop; the test only skips empty data, and the loop ends
            // by break or return.
            while (!data.empty()) {
                size_t at = separator.empty() ? std::string::npos : data.find(separator, start);
                std::string part = data.substr(start, at == std::string::npos ? std::string::npos : at - start);
                // A separator at the end is refused for the same reason, because an empty part
                // follows it.
                if (part.empty()) return false;  // empty parts would end the list early
                *bytes += part;
                *bytes += '\0';
                if (at == std::string::npos) break;
                start = at + separator.size();
            }
            *bytes += '\0';
            return true;
        }
        case 4:
        case 11: {
            uint64_t v = 0;
            if (!ParseNumber(data.empty() ? "0" : data, type == 4 ? 0xFFFFFFFFull : UINT64_MAX, &v))
                return false;
            // Lowest byte first: 258 (0x102) as a REG_DWORD is stored as 02 01 00 00.
            for (int i = 0; i < (type == 4 ? 4 : 8); ++i) *bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
            return true;
        }
        // REG_BINARY and REG_NONE take two hex digits for each byte, so "0aff" gives two bytes and
        // an odd length is refused.
        default: {
            if (data.size() % 2) return false;
            for (size_t i = 0; i < data.size(); i += 2) {
                char* end = nullptr;
                std::string pair = data.substr(i, 2);
                // strtoul would also accept a blank or a sign, as in "+5", so both characters are
                // tested first.
                if (!isxdigit(static_cast<unsigned char>(pair[0])) ||
                    !isxdigit(static_cast<unsigned char>(pair[1])))
                    return false;
                *bytes += static_cast<char>(std::strtoul(pair.c_str(), &end, 16));
            }
            return true;
        }
    }
}

std::string DisplayData(uint32_t type, const std::string& bytes) {
    // Shows the text up to the first null, or all of it if there is none.
    if (type == 1 || type == 2) return bytes.substr(0, bytes.find('\0'));
    if (type == 7) {
        std::string shown;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t zero = bytes.find('\0', start);
            std::string part = bytes.substr(start, zero == std::string::npos ? std::string::npos : zero - start);
            // An empty part marks the end of the list; bytes after it are not shown.
            if (part.empty()) break;
            // Joins the parts with a backslash and a zero, the default separator of add, so the
            // shown text can be passed to /d again.
            if (!shown.empty()) shown += "\\0";
            shown += part;
            if (zero == std::string::npos) break;
            start = zero + 1;
        }
        return shown;
    }
    // A number whose size does not fit its type, such as a REG_DWORD of three bytes, falls through
    // to the plain hex dump.
    if ((type == 4 && bytes.size() == 4) || (type == 11 && bytes.size() == 8)) {
        uint64_t v = 0;
        // Runs from the last byte to the first, so 02 01 00 00 gives 0x102. The counter is tested
        // before it is lowered, which lets an unsigned index stop at 0.
        for (size_t i = bytes.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
        return platform::Format("0x%" PRIx64, v);
    }
    return Hex(bytes);
}

// Returns 0 on success or help and 1 on an error or a refused question. Without arguments it
// reports a syntax error instead of showing the usage.
int RunRegCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    if (args.empty()) {
        err << kSyntax;
        return 1;
    }
    // Only the verb is folded to one case; names, data and file names keep theirs.
    std::string verb = platform::FoldCase(args[0]);
    if (verb == "/?" || verb == "-?" || verb == "/h" || verb == "-h" || verb == "--help") {
        out << kUsage;
        return 0;
    }
    // Help wins wherever it stands, even as the value of a switch, so "add KEY /d /?" changes
    // nothing.
    for (const std::string& a : args)
        if (a == "/?" || a == "-?") {
            out << kUsage;
            return 0;
        }
    Command c;
    bool known = verb == "query" || verb == "add" || verb == "delete" || verb == "import" ||
                 verb == "export";
    // The verb is checked first, so ParseCommand sees only known verbs, and export is the one left
    // after the tests below.
    if (!known || !ParseCommand(verb, args, &c)) {
        err << kSyntax;
        return 1;
    }
    if (verb == "query") return Query(c, out, err);
    if (verb == "add") return Add(c, in, out, err);
    if (verb == "delete") return Delete(c, in, out, err);
    if (verb == "import") return Import(c, out, err);
    return Export(c, in, out, err);
}

}  // namespace qvnreg
