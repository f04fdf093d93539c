// The receiver's settings against a real hive in the test's own registry.
#include "syslog/settings.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

// Sets up a hive file, runs the settings functions on it and checks both what they return and what
// is stored afterwards. StoredValue goes to the registry calls directly and not through
// RegistryKey, so an error in that class cannot hide itself. HiveText looks at the file's own text
// where the exact bytes matter. All of this finds the hive through QVN_REGISTRY, which has to be
// set before a test runs; the last test points it elsewhere for a while and puts it back.
void RemoveHive() { std::remove((std::string(std::getenv("QVN_REGISTRY")) + "/system.reg").c_str()); }

// The stored value as bytes with its type; type 0 when missing.
std::string StoredValue(const char* name, DWORD* type) {
    HKEY key = nullptr;
    *type = 0;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kSettingsKey, &key) != ERROR_SUCCESS) return {};
    BYTE data[256];
    // Goes in as the room in `data` and comes back as the number of bytes read.
    DWORD size = sizeof data;
    LONG result = RegQueryValueExA(key, name, nullptr, type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        *type = 0;
        return {};
    }
    // Strings are read with a terminating zero added when stored without.
    if (size > 0 && data[size - 1] == 0 && *type == REG_SZ) --size;
    // Built with its length, so zero bytes inside the value would show up in a comparison.
    return std::string(reinterpret_cast<char*>(data), size);
}

// Needed to tell whether a terminating zero was stored: reading through the registry adds one, and
// StoredValue takes it off again.
std::string HiveText() {
    return testsupport::ReadFile(std::string(std::getenv("QVN_REGISTRY")) + "/system.reg");
}

TEST(ReadSyslogPortTest, StoredTextGivesPort) {
    struct Row {
        const char* stored;  // null: value missing
        int port;
        const char* afterwards;
    } rows[] = {
        {nullptr, 514, "514"},       // missing: written as "514"
        {"1514", 1514, "1514"},
        {"0", 514, "0"},             // zero and non-numbers listen on 514, left as they are
        {"", 514, ""},
        {"abc", 514, "abc"},
        {" 77x", 77, " 77x"},        // atoi: white space, digits up to the first other character
        {"65537", 65537, "65537"},   // cut to 16 bits only when binding
        {"1234567890123456789012345678901234567890123456789", 2147483647,
         "1234567890123456789012345678901234567890123456789"},  // 49 bytes: fits, saturates
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(missing)");
        testing::WriteSettingsHive(row.stored ? (*row.stored ? row.stored : "") : "", "/var/log/x");
        if (row.stored && !*row.stored) {
            // The row with a present but empty value gets it in this second step, which keeps it
            // apart from the row where the value is missing.
            RegistryKey key;
            ASSERT_TRUE(key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE));
            key.WriteValue(kSyslogPortValue, "", REG_SZ);
        }
        // Has to run before the stored value is checked, because reading is what writes the
        // missing default.
        EXPECT_EQ(ReadSyslogPort(), row.port);
        DWORD type = 0;
        EXPECT_EQ(StoredValue(kSyslogPortValue, &type), row.afterwards);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    }
}

// Covers the whole way from nothing: the open creates the key, the query fails, and the default is
// written as the three bytes 35, 31, 34, the digits of 514.
TEST(ReadSyslogPortTest, MissingKeyIsCreatedWithDefault) {
    RemoveHive();
    EXPECT_EQ(ReadSyslogPort(), 514);
    DWORD type = 0;
    EXPECT_EQ(StoredValue(kSyslogPortValue, &type), "514");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Stored with the length of the text: no terminating zero.
    EXPECT_NE(HiveText().find("\"SyslogPort\"=hex(1):35,31,34\n"), std::string::npos) << HiveText();
}

TEST(ReadSyslogPortTest, NumberValueReadsAsDecimalText) {
    RemoveHive();
    RegistryKey key;
    ASSERT_TRUE(key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE));
    key.WriteValue(kSyslogPortValue, "514", REG_DWORD);
    char buffer[kSettingBufferSize];
    bool isNumber = false;
    ASSERT_TRUE(key.QueryValue(kSyslogPortValue, buffer, &isNumber, sizeof buffer));
    EXPECT_TRUE(isNumber);
    EXPECT_STREQ(buffer, "514");
    // A negative number shows that the four bytes are read back as signed; unsigned they would
    // give 4294967294.
    key.WriteValue(kSyslogPortValue, "-2", REG_DWORD);
    ASSERT_TRUE(key.QueryValue(kSyslogPortValue, buffer, &isNumber, sizeof buffer));
    EXPECT_STREQ(buffer, "-2");
    key.WriteValue(kSyslogPortValue, "1515", REG_DWORD);
    // The number takes the way through text: 1515 is read as "1515" and then converted like any
    // stored string.
    EXPECT_EQ(ReadSyslogPort(), 1515);
}

TEST(ReadLogPathTest, FiftyCharactersOrMoreCountAsUnreadable) {
    // 1 + 48 = 49 characters, which with a terminating zero fill the 50-byte buffer exactly.
    std::string fits = "/" + std::string(48, 'd');
    // 1 + 49 = 50 characters: even stored without a zero they leave no room for one.
    std::string tooLong = "/" + std::string(49, 'd');
    testing::WriteSettingsHive("514", fits);  // stored with a terminating zero: 50 bytes
    EXPECT_EQ(ReadLogPath(), fits);
    testing::WriteSettingsHive("514", tooLong);
    EXPECT_EQ(ReadLogPath(), "");
    ASSERT_TRUE(StoreLogPath(fits));  // stored without one: 49 bytes
    EXPECT_EQ(ReadLogPath(), fits);
    // Storing has no length limit, so this succeeds and only the read fails.
    ASSERT_TRUE(StoreLogPath(tooLong));
    EXPECT_EQ(ReadLogPath(), "");
    testing::WriteSettingsHive("514", "");
    EXPECT_EQ(ReadLogPath(), "");
}

TEST(RegistryKeyTest, FailedQueryClearsWholeBuffer) {
    RemoveHive();
    RegistryKey key;
    ASSERT_TRUE(key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE));
    char buffer[8];
    // Filled beforehand, so that any byte the failed query leaves alone is seen.
    std::memset(buffer, 'x', sizeof buffer);
    bool isNumber = true;
    EXPECT_FALSE(key.QueryValue("Nothing", buffer, &isNumber, sizeof buffer));
    // Compares all eight bytes; a comparison as C text would stop at the first zero.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
    EXPECT_FALSE(key.WriteValue(nullptr, "x", REG_SZ));
    key.Close();
    // A closed key starts again from HKEY_LOCAL_MACHINE.
    EXPECT_TRUE(key.OpenOrCreate(kSettingsKey));
    EXPECT_TRUE(key.WriteValue("Other", "1", REG_SZ));
}

TEST(WriteDefaultSettingsTest, FillsOnlyWhatCannotBeRead) {
    std::string programFolder = platform::DirectoryOf(platform::ModuleFileName());
    ASSERT_FALSE(programFolder.empty());
    RemoveHive();
    EXPECT_TRUE(WriteDefaultSettings());
    // Only a place for StoredValue to put the type, which this test does not check.
    DWORD type = 0;
    EXPECT_EQ(StoredValue(kSyslogPortValue, &type), "514");
    EXPECT_EQ(StoredValue(kLogPathValue, &type), programFolder);
    EXPECT_EQ(programFolder.back(), '/');

    testing::WriteSettingsHive("1600", "/srv/logs");
    EXPECT_TRUE(WriteDefaultSettings());
    EXPECT_EQ(StoredValue(kSyslogPortValue, &type), "1600");
    EXPECT_EQ(StoredValue(kLogPathValue, &type), "/srv/logs");

    // "abc" is no port but can be read, so it stays; the path of 60 characters does not fit into
    // 50 bytes and is replaced.
    testing::WriteSettingsHive("abc", std::string(60, 'p'));  // unreadable path is rewritten
    EXPECT_TRUE(WriteDefaultSettings());
    EXPECT_EQ(StoredValue(kSyslogPortValue, &type), "abc");
    EXPECT_EQ(StoredValue(kLogPathValue, &type), programFolder);
}

TEST(StoreLogPathTest, DoubledBackslashesCollapseThenBecomeSlashes) {
    // Two backslashes in a literal are one character, so the first row types two backslashes,
    // collapses them to one and stores one slash.
    struct Row { const char* typed; const char* collapsed; const char* stored; } rows[] = {
        {"C:\\\\Logs", "C:\\Logs", "C:/Logs"},
        {"C:\\\\\\Logs", "C:\\\\Logs", "C://Logs"},        // three become two
        {"\\\\\\\\srv", "\\\\srv", "//srv"},                 // four become two
        {"/var/log/qvn", "/var/log/qvn", "/var/log/qvn"},
        {"a\\b", "a\\b", "a/b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(CollapseDoubledBackslashes(row.typed), row.collapsed);
        ASSERT_TRUE(StoreLogPath(row.typed));
        DWORD type = 0;
        EXPECT_EQ(StoredValue(kLogPathValue, &type), row.stored);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    }
}

TEST(StoreLogPathTest, UnwritableHiveFailsAndReadsKeepDefaults) {
    // A hive whose folder is a plain file can be neither read nor written.
    std::string blocked = testsupport::SandboxDir() + "/not-a-folder";
    testsupport::WriteFile(blocked, "x");
    // Copied into a string, because setenv may make the pointer from getenv invalid.
    std::string saved = std::getenv("QVN_REGISTRY");
    setenv("QVN_REGISTRY", (blocked + "/registry").c_str(), 1);
    EXPECT_FALSE(StoreLogPath("/tmp"));
    EXPECT_FALSE(WriteDefaultSettings());
    // The attempt to write the missing default fails here too, without changing the port returned.
    EXPECT_EQ(ReadSyslogPort(), 514);
    EXPECT_EQ(ReadLogPath(), "");
    EXPECT_EQ(ReadReceiveBufferSize(), kDefaultReceiveBufferSize);
    // Later tests in the same process need their registry back. The checks above are EXPECT and
    // not ASSERT, so this line is reached even when one fails.
    setenv("QVN_REGISTRY", saved.c_str(), 1);
}

}  // namespace
}  // namespace qvnsyslog
