// Reading PerfGraph's three directories from the registry at start-up.
#include "perfgraph/program_settings.h"

#include <vector>

#include "platform/registry.h"

namespace {

// Looks up three registry values and builds two file paths from one of them. ReadProgramSettings
// makes one ReadSetting call per directory, then hands the installation directory to JobFilePath
// and HelpPath, so that directory has to be read before the paths are built. A failed lookup is
// not reported; it leaves the text empty and the remaining settings are still read.
constexpr const char kInstallKey[] = "SOFTWARE\\Keldane\\Quorvane";
constexpr const char kInstallValue[] = "INSTALLDIR";
constexpr const char kDataSourceKey[] = "Software\\ODBC\\ODBC.INI\\qvnstatdata";
constexpr const char kDataSourceValue[] = "DefaultDir";
constexpr const char kLogKey[] = "SOFTWARE\\Keldane\\Quorvane\\LogSettings";
constexpr const char kLogValue[] = "LogPath";

// The text of one value, up to its first zero byte and cut to the
// setting's capacity; empty when the key or the value is missing.
std::string ReadSetting(HKEY root, const char* subKey, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::string text;
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the byte count; a value of zero bytes skips
    // the second query and stays empty.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0) {
        std::vector<BYTE> data(size);
        if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            text.assign(reinterpret_cast<const char*>(data.data()), size);
            // The bytes "/opt/x" plus a zero are 7 long and become 6 characters; a value stored
            // without a zero byte keeps its full length.
            text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        }
    }
    RegCloseKey(key);
    if (text.size() > kProgramSettingCapacity) text.resize(kProgramSettingCapacity);
    return text;
}

}  // namespace

std::string JobFilePath(const std::string& installDir) { return installDir + "/perfgraph.ini"; }

std::string HelpPath(const std::string& installDir) { return installDir + "//quorvane.hlp"; }

ProgramSettings ReadProgramSettings() {
    ProgramSettings settings;
    settings.installDir = ReadSetting(HKEY_LOCAL_MACHINE, kInstallKey, kInstallValue);
    settings.dataDir = ReadSetting(HKEY_CURRENT_USER, kDataSourceKey, kDataSourceValue);
    settings.logDir = ReadSetting(HKEY_LOCAL_MACHINE, kLogKey, kLogValue);
    settings.jobFilePath = JobFilePath(settings.installDir);
    settings.helpPath = HelpPath(settings.installDir);
    return settings;
}
