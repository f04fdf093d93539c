// Folders and registry values for report run tests.
#include "perfgraph/run_test_setup.h"

#include <filesystem>

#include "platform/registry.h"
#include "testsupport/test_environment.h"

namespace fs = std::filesystem;

namespace {

// Gives a test run its own folders and the registry values pointing at them. PrepareRunSetup
// derives each path from the sandbox directory, fills the folders from the source tree, then
// records the paths through SetValue. WebDir goes through SetWebDir, which a test can also call
// alone to change or remove that value.
void SetValue(HKEY root, const char* keyName, const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyExA(root, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // A REG_SZ size counts the terminating null, hence the + 1: a four-character path is stored as
    // five bytes.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

}  // namespace

RunSetup PrepareRunSetup() {
    RunSetup s;
    std::string root = testsupport::SandboxDir();
    s.installDir = root + "/install";
    s.dataDir = root + "/data";
    // The copy loop below appends file names directly to this path, so it needs its trailing
    // slash.
    s.logDir = root + "/logs/";
    s.webDir = root + "/web";
    for (const std::string& dir : {s.installDir, s.dataDir, s.logDir}) fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(testsupport::SourceDir() + "/perfgraph/reports"))
        fs::copy_file(entry.path(), s.installDir + "/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    // rfind with position 0 is a prefix test: "ST-2001-11-04.tab" is copied, "x-ST-1.tab" is not.
    for (const auto& entry : fs::directory_iterator(testsupport::SourceDir() + "/perfgraph/testdata/run"))
        if (entry.path().filename().string().rfind("ST-", 0) == 0)
            fs::copy_file(entry.path(), s.logDir + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
    SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane", "INSTALLDIR", s.installDir);
    SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings", "LogPath", s.logDir);
    SetValue(HKEY_CURRENT_USER, "Software\\ODBC\\ODBC.INI\\qvnstatdata", "DefaultDir", s.dataDir);
    SetWebDir(s.webDir);
    return s;
}

void SetWebDir(const std::string& webDir) {
    if (webDir.empty()) {
        HKEY key = nullptr;
        // Opens rather than creates the key, so deleting a value leaves no new empty key behind.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\Settings", 0, KEY_ALL_ACCESS,
                          &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "WebDir");
            RegCloseKey(key);
        }
        return;
    }
    SetValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\Settings", "WebDir", webDir);
}
