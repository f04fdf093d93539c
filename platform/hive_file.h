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

    // Case-insensitive lookups; null when absent.
    RegKey* FindKey(const std::string& path);
    const RegKey* FindKey(const std::string& path) const;
    RegKey& CreateKey(const std::string& path);  // creates missing parents too
    bool DeleteKey(const std::string& path);     // with every subkey
    static RegValue* FindValue(RegKey& key, const std::string& name);
    static void SetValue(RegKey& key, const RegValue& value);
    static bool DeleteValue(RegKey& key, const std::string& name);

    std::vector<RegKey> keys;  // in file order
    std::vector<std::pair<int, std::string>> badLines;
};

// Reads the hive file under a shared lock; a missing file is an empty hive.
// `ok` is false when the file exists but cannot be read.
Hive LoadHive(const std::string& path, bool* ok = nullptr);

// Locks the hive file exclusively, loads it, lets `change` edit it and, when
// `change` returns true, writes it back atomically (temporary file, fsync,
// rename). Before the first rewrite of a hive that had unparsable lines, the
// original is copied aside to "<hive>.bad-<time>" and the lines reported
// once on standard error. Returns false when the hive cannot be written.
template <typename F>
bool UpdateHive(const std::string& path, F change);

bool UpdateHiveWith(const std::string& path, bool (*change)(Hive&, void*), void* context);

template <typename F>
bool UpdateHive(const std::string& path, F change) {
    return UpdateHiveWith(
        path, [](Hive& h, void* c) { return (*static_cast<F*>(c))(h); }, &change);
}

}  // namespace platform
