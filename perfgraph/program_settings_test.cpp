// Program settings from the test's own registry, and the plain-file-name check.
#include "perfgraph/program_settings.h"

#include <cstring>

#include <gtest/gtest.h>

#include "perfgraph/file_names.h"
#include "platform/registry.h"

namespace {

// Checks ReadProgramSettings against values that SetText writes into the registry, and
// IsPlainFileName against a table of names. SetText creates the key and stores exactly the bytes
// it is given, so each test decides whether a terminating zero belongs to the value.
void SetText(HKEY root, const char* subKey, const char* name, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(ReadProgramSettingsTest, ReadsTheThreeDirectories) {
    // The explicit length 14 takes in the zero after the 13 characters of the path; a std::string
    // made from the literal alone would stop before it.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane", "INSTALLDIR",
            std::string("/opt/quorvane\0", 14));
    // Stored without a terminating zero.
    SetText(HKEY_CURRENT_USER, "Software\\ODBC\\ODBC.INI\\qvnstatdata", "DefaultDir",
            "/var/lib/quorvane/data");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings", "LogPath",
            std::string("/var/log/quorvane/\0", 19));
    ProgramSettings settings = ReadProgramSettings();
    EXPECT_EQ(settings.installDir, "/opt/quorvane");
    EXPECT_EQ(settings.dataDir, "/var/lib/quorvane/data");
    EXPECT_EQ(settings.logDir, "/var/log/quorvane/");
    EXPECT_EQ(settings.jobFilePath, "/opt/quorvane/perfgraph.ini");
    EXPECT_EQ(settings.helpPath, "/opt/quorvane//quorvane.hlp");
}

TEST(ReadProgramSettingsTest, MissingValuesAreEmpty) {
    // The key is there, the value is not.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane", "WebDir", "web");
    // All three directories are expected to be empty, so no value written by another test may be
    // visible here.
    ProgramSettings settings = ReadProgramSettings();
    EXPECT_EQ(settings.installDir, "");
    EXPECT_EQ(settings.dataDir, "");
    EXPECT_EQ(settings.logDir, "");
    EXPECT_EQ(settings.jobFilePath, "/perfgraph.ini");
    EXPECT_EQ(settings.helpPath, "//quorvane.hlp");
}

TEST(ReadProgramSettingsTest, LongValueIsCut) {
    // 401 characters go in without a terminating zero, so only the capacity ends the text: the
    // slash and 254 letters make 255.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane", "INSTALLDIR",
            "/" + std::string(400, 'i'));
    EXPECT_EQ(ReadProgramSettings().installDir, "/" + std::string(254, 'i'));
}

// Dots are refused only when "." or ".." is the whole name, while a slash of either kind is
// refused anywhere. The last case needs its length of 9 to keep the zero byte and the ".tab"
// behind it.
TEST(IsPlainFileNameTest, Names) {
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"qvnstatdata.tab", true},
        {"Daily Main", true},
        {"..report.rpt", true},
        {"...", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../perfgraph.ini", false},
        {"/etc/passwd", false},
        {"sub/name.tab", false},
        {"..\\..\\name.tab", false},
        {std::string("name\0.tab", 9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainFileName(c.name), c.plain);
    }
}

}  // namespace
