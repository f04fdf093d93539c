// .reg hive files. (Being written.)
#include "platform/hive_file.h"

namespace platform {
Hive Hive::Parse(const std::string&) { return {}; }
std::string Hive::Format() const { return "Windows Registry Editor Version 5.00\n\n"; }
RegKey* Hive::FindKey(const std::string&) { return nullptr; }
const RegKey* Hive::FindKey(const std::string&) const { return nullptr; }
RegKey& Hive::CreateKey(const std::string& path) {
    keys.push_back({path, {}});
    return keys.back();
}
bool Hive::DeleteKey(const std::string&) { return false; }
RegValue* Hive::FindValue(RegKey&, const std::string&) { return nullptr; }
void Hive::SetValue(RegKey& key, const RegValue& value) { key.values.push_back(value); }
bool Hive::DeleteValue(RegKey&, const std::string&) { return false; }
Hive LoadHive(const std::string&, bool* ok) {
    if (ok) *ok = true;
    return {};
}
bool UpdateHiveWith(const std::string&, bool (*)(Hive&, void*), void*) { return false; }
}  // namespace platform
