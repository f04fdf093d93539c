// Fuzz target of the .reg hive reader: the input is a hive file. Parsing
// must keep every key and value it reads; formatting the model and parsing
// that text again must give the same keys and values with no line left
// over, and formatting it once more the same text. Each value's data text
// (FormatValueData) read back alone must give the value. LoadHive over the
// same bytes as a file must give the keys Parse gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/hive_file.h"

namespace {

std::string hivePath;

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

bool SameKeys(const platform::Hive& a, const platform::Hive& b) {
    if (a.keys.size() != b.keys.size()) return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const platform::RegKey& x = a.keys[k];
        const platform::RegKey& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size()) return false;
        for (size_t v = 0; v < x.values.size(); ++v) {
            const platform::RegValue& p = x.values[v];
            const platform::RegValue& q = y.values[v];
            if (p.name != q.name || p.type != q.type || p.data != q.data) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/hive_fuzz.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    hivePath = std::string(folder) + "/fuzz.reg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::Hive hive = platform::Hive::Parse(text);

    const std::string formatted = hive.Format();
    platform::Hive again = platform::Hive::Parse(formatted);
    if (!again.badLines.empty() || !again.deletions.empty()) Fail("formatted text has bad lines", formatted);
    if (!SameKeys(hive, again)) Fail("formatted text reads back otherwise", formatted);
    if (again.Format() != formatted) Fail("formatting is not stable", formatted);

    for (const platform::RegKey& key : hive.keys) {
        for (const platform::RegValue& value : key.values) {
            // The value alone under a key of its own, its data as
            // FormatValueData writes it, unwrapped.
            const std::string dataText = platform::FormatValueData(value);
            std::string lines = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n";
            if (value.name.empty()) {
                lines += "@";
            } else {
                lines += '"';
                for (char c : value.name) {
                    if (c == '\\' || c == '"') lines += '\\';
                    lines += c;
                }
                lines += '"';
            }
            lines += "=" + dataText + "\n";
            platform::Hive one;
            one.keys.push_back({"HKEY_LOCAL_MACHINE\\X", {value}});
            platform::Hive read = platform::Hive::Parse(lines);
            if (!read.badLines.empty() || !SameKeys(one, read)) Fail("value data reads back otherwise", lines);
        }
    }

    std::FILE* file = std::fopen(hivePath.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        std::abort();
    bool ok = false;
    platform::Hive loaded = platform::LoadHive(hivePath, &ok);
    if (!ok || !SameKeys(loaded, hive)) Fail("LoadHive reads otherwise", text);
    return 0;
}
