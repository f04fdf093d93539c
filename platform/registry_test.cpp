/*
 * Exercises the registry calls against real hive files in a sandbox folder, checking return codes,
 * reported sizes and the text that lands on disk. The fixture deletes both hives before a test,
 * which then builds its keys with Create and SetText and reads them back through the API or
 * straight from the file. Some tests fork children to show that writes cross process boundaries
 * and that concurrent writers keep each other's values. Others change file modes or environment
 * variables, which would outlive the test, so they put them back before ending.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/hive_file.h"
#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace {

const char kLogSettings[] = "SOFTWARE\\Keldane\\Quorvane\\LogSettings";

// Tests that read or chmod the hive directly use this path, so QVN_REGISTRY has to name the
// sandbox's registry folder for the API to work on the same file.
std::string MachineHive() { return testsupport::SandboxDir() + "/registry/system.reg"; }

// A fresh, empty registry for each test.
class RegistryTest : public ::testing::Test {
protected:
    // A missing hive reads as an empty registry, so deleting the files is enough of a reset. The
    // results of remove are ignored because a hive may not exist yet.
    void SetUp() override {
        std::remove(MachineHive().c_str());
        std::remove((testsupport::SandboxDir() + "/registry/user.reg").c_str());
    }

    // Checks with EXPECT because the ASSERT macros return without a value and so cannot be used in
    // a function that returns a key. The caller closes the handle.
    HKEY Create(HKEY root, const char* path) {
        HKEY key = nullptr;
        DWORD how = 0;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, &how),
                  ERROR_SUCCESS);
        return key;
    }

    // Passes the text's length without its terminating zero, so "514" is stored as three bytes and
    // a read has to add the zero itself.
    static LONG SetText(HKEY key, const char* name, const std::string& text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                              static_cast<DWORD>(text.size()));
    }
};

TEST_F(RegistryTest, CreateOpenWriteRead) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kLogSettings, &key), ERROR_FILE_NOT_FOUND);
    // A failed open must not leave a handle in the result.
    EXPECT_EQ(key, nullptr);

    DWORD how = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLogSettings, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &how),
              ERROR_SUCCESS);
    EXPECT_EQ(how, REG_CREATED_NEW_KEY);
    EXPECT_EQ(SetText(key, "SyslogPort", "514"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Creating the same path again must open the key made above, which the disposition reports,
    // and must keep its value for the read below.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLogSettings, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &how),
              ERROR_SUCCESS);
    EXPECT_EQ(how, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    // Both the key path and the value name are given in another letter case than the one they were
    // created with.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\KELDANE\\quorvane\\logsettings", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    BYTE buf[50] = {};
    DWORD size = sizeof buf, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "SYSLOGPORT", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(reinterpret_cast<char*>(buf), "514");
    RegCloseKey(key);

    // Compares the whole file, so order, blank lines and case are fixed too. The three missing
    // parents each get a section of their own, and the spelling used for the last open leaves no
    // trace. hex(1) carries the type REG_SZ, and 35,31,34 are the characters of "514" with no zero
    // after them.
    EXPECT_EQ(testsupport::ReadFile(MachineHive()),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n"
              "\"SyslogPort\"=hex(1):35,31,34\n\n");
}

TEST_F(RegistryTest, NamesKeepTheirCreationCase) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Test");
    EXPECT_EQ(SetText(key, "LogPath", "a"), ERROR_SUCCESS);
    // Matches the existing LogPath, so it replaces that value's data and leaves its name alone:
    // the file ends up with 62, the code of "b", under the first spelling.
    EXPECT_EQ(SetText(key, "LOGPATH", "b"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only Sub is new here. Its section header must take the parent part from the existing key,
    // giving Software\Test\Sub rather than the capitals passed in.
    key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\TEST\\Sub");
    RegCloseKey(key);
    std::string text = testsupport::ReadFile(MachineHive());
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Test\\Sub]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"LogPath\"=hex(1):62\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("LOGPATH"), std::string::npos);
}

// The receiver reads its settings into 50-byte buffers; a text stored
// without terminating zero needs one more byte than its length.
TEST_F(RegistryTest, FiftyByteBufferHoldsFortyNineCharacters) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, kLogSettings);
    // One stored value and what a read into 50 bytes must give. The name doubles as the value's
    // name in the hive, so the rows must have different names to live under one key.
    struct Row {
        const char* name;
        DWORD type;
        std::string data;
        LONG result;
        DWORD size;  // the size reported back
    } rows[] = {
        {"49 chars, no zero", REG_SZ, std::string(49, 'a'), ERROR_SUCCESS, 50},
        {"50 chars, no zero", REG_SZ, std::string(50, 'a'), ERROR_MORE_DATA, 51},
        {"49 chars and zero", REG_SZ, std::string(49, 'a') + '\0', ERROR_SUCCESS, 50},
        {"50 chars and zero", REG_SZ, std::string(50, 'a') + '\0', ERROR_MORE_DATA, 51},
        {"empty, no zero", REG_SZ, "", ERROR_SUCCESS, 1},
        {"expand 50 chars", REG_EXPAND_SZ, std::string(50, 'a'), ERROR_MORE_DATA, 51},
        {"binary 50 bytes", REG_BINARY, std::string(50, 'b'), ERROR_SUCCESS, 50},
        {"binary 51 bytes", REG_BINARY, std::string(51, 'b'), ERROR_MORE_DATA, 51},
        {"dword", REG_DWORD, std::string("\x02\x02\0\0", 4), ERROR_SUCCESS, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(RegSetValueExA(key, row.name, 0, row.type,
                                 reinterpret_cast<const BYTE*>(row.data.data()),
                                 static_cast<DWORD>(row.data.size())),
                  ERROR_SUCCESS);
        BYTE buf[50];
        // The filler differs from the bytes stored by the rows and from zero, so a buffer left
        // alone can be told from one written to, and a terminating zero found later was really put
        // there by the read.
        std::memset(buf, 0x7f, sizeof buf);
        DWORD size = sizeof buf, type = 0;
        EXPECT_EQ(RegQueryValueExA(key, row.name, nullptr, &type, buf, &size), row.result);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(type, row.type);
        if (row.result == ERROR_SUCCESS) {
            // Compares only the stored bytes; a zero added by the read lies just past them. For
            // the empty text this compares nothing, and the check of buf[size - 1] then looks at
            // buf[0], since the size is 1.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), row.data.size()), row.data);
            if (row.type == REG_SZ) {
                EXPECT_EQ(buf[size - 1], 0);
            }
        } else {
            EXPECT_EQ(buf[0], 0x7f);  // nothing copied
        }
        // Without a buffer only the size and type come back.
        size = 0;
        // A size of 0 is no error when there is no buffer. The size reported must equal the one
        // from the read above, whether that succeeded or not: 51 for 50 characters stored without
        // a zero.
        EXPECT_EQ(RegQueryValueExA(key, row.name, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, row.size);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, MissingThingsAreNotFound) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, kLogSettings);
    BYTE buf[8];
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "Nothing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    // The null name asks for the key's default value, which creating the key does not set.
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing"), ERROR_FILE_NOT_FOUND);
    HKEY other = nullptr;
    // The same path exists under the other root, but each root has its own hive, so it is not
    // found here.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kLogSettings, &other), ERROR_FILE_NOT_FOUND);
    // A key deleted after it was opened.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Nothing", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
    // The handle is still open though its key went away with the parent. A write through it must
    // fail rather than bring the key back.
    EXPECT_EQ(SetText(key, "X", "y"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DefaultValueAndDeletion) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\ODBC");
    // The default value is written as "" but read and deleted as null, then looked up as "" again,
    // so both spellings must reach the same value.
    EXPECT_EQ(SetText(key, "", "dflt"), ERROR_SUCCESS);
    char buf[16] = {};
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "dflt");
    EXPECT_EQ(RegDeleteValueA(key, nullptr), ERROR_SUCCESS);
    // The size is both input and output: the read above left 5 in it, four characters and the
    // added zero, so it is set back to the full buffer.
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\ODBC\\A\\B"));
    // Deletes in another letter case and takes A and A\B along, while the parent Software must
    // survive, as the opens below check.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\odbc"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\ODBC\\A", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, RelativeOpensAndHandles) {
    HKEY base = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane");
    HKEY sub = nullptr;
    DWORD how = 0;
    // The path is taken relative to base, and the missing Quorvane is created on the way. The open
    // from the root below proves that both routes lead to the same key.
    ASSERT_EQ(RegCreateKeyExA(base, "Quorvane\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &sub, &how),
              ERROR_SUCCESS);
    EXPECT_EQ(SetText(sub, "WebDir", "/srv/www"), ERROR_SUCCESS);
    RegCloseKey(sub);
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\Settings", &sub),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(sub, "webdir", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // "/srv/www" is 8 characters stored without a zero, plus the one a read would add.
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(sub), ERROR_INVALID_HANDLE);  // closed twice
    EXPECT_EQ(RegCloseKey(base), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);  // the roots stay usable
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, nullptr, &sub), ERROR_SUCCESS);
    // No new handle is made for a root: the predefined one comes back, and closing it does
    // nothing.
    EXPECT_EQ(sub, HKEY_LOCAL_MACHINE);
    // The key "x" does not exist either, so this also fixes that a null result pointer is reported
    // ahead of a missing key.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "x", nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ValueWrittenByAnotherProcessIsSeenAtOnce) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, kLogSettings);
    pid_t pid = fork();
    // The child reports through its exit code, because a failed EXPECT would be recorded only in
    // its own copy of memory. _exit ends it without running the parent's exit handlers or the
    // remaining tests.
    if (pid == 0) {
        HKEY k = nullptr;
        LONG r = RegOpenKeyA(HKEY_LOCAL_MACHINE, kLogSettings, &k);
        if (r == ERROR_SUCCESS) r = SetText(k, "LogPath", "/var/log/quorvane/");
        _exit(r == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char buf[50] = {};
    DWORD size = sizeof buf;
    // Reads through the handle opened before the fork, so data remembered from that time would
    // miss the child's value. The wait above makes sure the write is finished.
    EXPECT_EQ(RegQueryValueExA(key, "LogPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "/var/log/quorvane/");
    RegCloseKey(key);
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
    // The key is made before the forks, so the children compete only in writing values.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, kLogSettings));
    const int kProcesses = 8, kValues = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            HKEY k = nullptr;
            int failures = RegOpenKeyA(HKEY_LOCAL_MACHINE, kLogSettings, &k) != ERROR_SUCCESS;
            for (int v = 0; v < kValues && !failures; ++v) {
                // The process and value numbers make the 8 x 15 = 120 names distinct, and each
                // value holds its own name, so a lost or mixed-up write shows in the final read.
                std::string name = platform::Format("P%dV%d", p, v);
                failures += SetText(k, name.c_str(), name) != ERROR_SUCCESS;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    // Waiting starts only after the last fork; waiting inside the first loop would run the writers
    // one after another.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kLogSettings, &key), ERROR_SUCCESS);
    for (int p = 0; p < kProcesses; ++p) {
        for (int v = 0; v < kValues; ++v) {
            std::string name = platform::Format("P%dV%d", p, v);
            char buf[16] = {};
            DWORD size = sizeof buf;
            EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(buf), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(std::string(buf), name);
        }
    }
    RegCloseKey(key);
}

// Runs `body` as an unprivileged user when the tests run as root (in a
// child process), so that file permissions apply; its result is the exit code.
int RunUnprivileged(const std::function<int()>& body) {
    // Root passes file permission checks regardless of the mode bits, so only then is a child with
    // another user needed. Otherwise body runs in this very process.
    if (geteuid() != 0) return body();
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 99 marks a failed switch, and 98 below a child that did not exit normally.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesWritesButReads) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, kLogSettings);
    ASSERT_EQ(SetText(key, "SyslogPort", "514"), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string dir = testsupport::SandboxDir();
    // The sandbox must be passable for the other user. The registry folder loses its write
    // permission as well as the hive, because replacing a file by rename depends on the folder's
    // mode, not the file's.
    chmod(dir.c_str(), 0755);
    chmod((dir + "/registry").c_str(), 0555);
    chmod(MachineHive().c_str(), 0444);
    int rc = RunUnprivileged([] {
        if (access(MachineHive().c_str(), R_OK) != 0) return 77;  // sandbox out of reach
        // Each check sets its own bit, from 1 to 6, so the exit code tells which ones failed: 12
        // means that both the write and the value's deletion gave the wrong result. All six make
        // 126, which fits an exit code, and the sums are even, so they cannot be taken for 1, 77
        // or 99.
        int fail = 0;
        HKEY k = nullptr;
        if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kLogSettings, &k) != ERROR_SUCCESS) return 1;
        char buf[50] = {};
        DWORD size = sizeof buf;
        fail |= (RegQueryValueExA(k, "SyslogPort", nullptr, nullptr, reinterpret_cast<BYTE*>(buf),
                                  &size) != ERROR_SUCCESS) << 1;
        fail |= (SetText(k, "SyslogPort", "515") != ERROR_ACCESS_DENIED) << 2;
        fail |= (RegDeleteValueA(k, "SyslogPort") != ERROR_ACCESS_DENIED) << 3;
        HKEY n = nullptr;
        fail |= (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &n, nullptr) != ERROR_ACCESS_DENIED) << 4;
        fail |= (n != nullptr) << 5;
        // An existing key opens through the create call without writing.
        fail |= (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLogSettings, 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &n, nullptr) != ERROR_SUCCESS) << 6;
        RegCloseKey(n);
        RegCloseKey(k);
        return fail;
    });
    // The modes are restored before the result is looked at, since GTEST_SKIP returns from the
    // test at once and later tests must be able to write here.
    chmod((dir + "/registry").c_str(), 0755);
    chmod(MachineHive().c_str(), 0644);
    chmod(dir.c_str(), 0700);
    if (rc == 77) GTEST_SKIP() << "the sandbox's parent folders are closed to other users";
    EXPECT_EQ(rc, 0);
    // The refused write of "515" would have left 35,31,35.
    EXPECT_NE(testsupport::ReadFile(MachineHive()).find("35,31,34"), std::string::npos);
}

TEST_F(RegistryTest, HiveInAPlaceThatCannotExist) {
    std::string file = testsupport::SandboxDir() + "/work/plainfile";
    testsupport::WriteFile(file, "");
    std::string saved = std::getenv("QVN_REGISTRY");
    // A plain file stands where a folder is needed, so the path cannot be created even by root.
    // Reading treats the hive as absent, while writing reports that access is denied.
    setenv("QVN_REGISTRY", (file + "/registry").c_str(), 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kLogSettings, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kLogSettings, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetText(HKEY_LOCAL_MACHINE, "V", "x"), ERROR_ACCESS_DENIED);
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached and
    // later tests get their sandbox back.
    setenv("QVN_REGISTRY", saved.c_str(), 1);
}

TEST(HivePathTest, FollowsTheEnvironment) {
    std::string saved = std::getenv("QVN_REGISTRY");
    // HivePath is asked again after each change, so it must look at the environment on each call.
    // The steps go down the order of preference: QVN_REGISTRY, then the fixed system path or
    // XDG_CONFIG_HOME, then HOME.
    setenv("QVN_REGISTRY", "/r", 1);
    EXPECT_EQ(platform::HivePath(HKEY_LOCAL_MACHINE), "/r/system.reg");
    EXPECT_EQ(platform::HivePath(HKEY_CURRENT_USER), "/r/user.reg");
    unsetenv("QVN_REGISTRY");
    EXPECT_EQ(platform::HivePath(HKEY_LOCAL_MACHINE), "/etc/quorvane/system.reg");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(platform::HivePath(HKEY_CURRENT_USER), "/cfg/quorvane/user.reg");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/x", 1);
    EXPECT_EQ(platform::HivePath(HKEY_CURRENT_USER), "/home/x/.config/quorvane/user.reg");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (testsupport::SandboxDir() + "/config").c_str(), 1);
    setenv("QVN_REGISTRY", saved.c_str(), 1);
}

// Roots are compared as handles. HKCR is a root on Windows but has no hive here, so it gives null
// just like the empty name.
TEST(RootFromNameTest, Names) {
    struct Row {
        const char* name;
        HKEY root;
    } rows[] = {
        {"HKLM", HKEY_LOCAL_MACHINE},
        {"hkey_local_machine", HKEY_LOCAL_MACHINE},
        {"HKCU", HKEY_CURRENT_USER},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKCR", nullptr},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::RootFromName(row.name), row.root);
    }
}

}  // namespace
