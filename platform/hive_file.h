// The in-memory form of one registry hive and its .reg text:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Keldane\Quorvane\LogSettings]
//   "LogPath"="/var/log/quorvane/"
//   "SyslogPort"=dword:00000202
//   @="default value"
//   "Other"=hex(7):41,00,00
//
// Strings are kept as bytes (no decoding); in the text, '\' and '"' are
// escaped with a backslash. A REG_SZ whose bytes have no terminating zero,
// or that holds a zero byte inside, is written as hex(1): so that its exact
// bytes survive a round trip. Lines that do not parse are kept out of the
// model and listed in `badLines`, so the caller can report them.
//
// Reading also accepts what other tools write: a "REGEDIT4" header, a
// UTF-16LE file with its byte-order mark (turned into UTF-8), "\r\n" line
// ends, ';' comments, hex data continued over lines ending in '\', and the
// deletion lines of an import file ("[-KEY]" and "Name"=-), which are listed
// in `deletions` and leave the model alone. Format writes "\n" line ends and
// wraps long hex data at 80 columns.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct RegValue {
    std::string name;         // as created; "" is the default value
    uint32_t type = 0;        // REG_SZ, REG_DWORD, ...
    std::string data;         // exact bytes
};

// A deletion line of an import file: "[-path]" (valueName empty and
// wholeKey true) or "name"=- under the key `keyPath`.
struct RegDeletion {
    int line = 0;             // 1-based line number
    std::string text;         // the line as read
    std::string keyPath;
    std::string valueName;
    bool wholeKey = false;
};

struct RegKey {
    std::string path;         // full path with the root, as created, e.g. "HKEY_LOCAL_MACHINE\\SOFTWARE\\X"
    std::vector<RegValue> values;
};

class Hive {
public:
    // Parses .reg text. Lines that do not parse go to badLines (1-based line
    // number and text); everything else is kept.
    static Hive Parse(const std::string& text);
    std::string Format() const;

    // Case-insensitive lookups; null when absent. A key counts as present
    // only when it has its own section, see HasKey for the wider test.
    RegKey* FindKey(const std::string& path);
    const RegKey* FindKey(const std::string& path) const;
    // True when the key has a section or any key below it has one (a parent
    // that a hand-written file never listed).
    bool HasKey(const std::string& path) const;
    // Creates the key and its missing parents below the top component (the
    // root itself gets a section only when it is the path asked for), each
    // placed after its parent's last descendant; returns the existing key
    // when it is there.
    RegKey& CreateKey(const std::string& path);
    // Finds the key or adds its section alone, no parents (as an import
    // does: a parent without a section still counts, see HasKey), placed
    // after the last key below its nearest ancestor that has keys, else at
    // the end.
    RegKey& AddKey(const std::string& path);
    bool DeleteKey(const std::string& path);     // with every subkey
    static RegValue* FindValue(RegKey& key, const std::string& name);
    static void SetValue(RegKey& key, const RegValue& value);
    static bool DeleteValue(RegKey& key, const std::string& name);

    std::vector<RegKey> keys;  // in file order
    std::vector<std::pair<int, std::string>> badLines;
    std::vector<RegDeletion> deletions;
};

// The .reg text of one value's data ("\"text\"", "dword:00000202",
// "hex(7):41,00,00"), without wrapping; `column` is where it starts on its
// line, for the wrap of long hex data (0: never wrap).
std::string FormatValueData(const RegValue& value, size_t column = 0);

// Reads the hive file under a shared lock; a missing file is an empty hive.
// `ok` is false when the file exists but cannot be read. Deletion lines have
// no place in a hive and count as lines that do not parse. The lines that do
// not parse are reported on standard error once per process and hive.
// The lock is the file "<hive>.lock" beside the hive, which writers create;
// when it cannot be opened the hive is read without it (writers replace the
// hive by rename, so a reader never sees half a file).
Hive LoadHive(const std::string& path, bool* ok = nullptr);

// Locks the hive file exclusively, loads it, lets `change` edit it and, when
// `change` returns true, writes it back atomically (temporary file, fsync,
// rename). Before the first rewrite of a hive that had unparsable lines, the
// original is copied aside to "<hive>.bad-<time>" and the lines reported
// once on standard error. Returns false when the hive cannot be written
// (also when it exists but cannot be read, or is read-only for this user);
// true when it was written or `change` returned false. A missing folder of
// the hive is created. `change` runs with the lock held: it must not call
// the registry functions on the same hive.
template <typename F>
bool UpdateHive(const std::string& path, F change);

bool UpdateHiveWith(const std::string& path, bool (*change)(Hive&, void*), void* context);

template <typename F>
bool UpdateHive(const std::string& path, F change) {
    return UpdateHiveWith(
        path, [](Hive& h, void* c) { return (*static_cast<F*>(c))(h); }, &change);
}

}  // namespace platform
