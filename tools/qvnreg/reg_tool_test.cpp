/*
 * Checks the registry tool on three levels: the conversions between text and stored bytes, whole
 * commands run in this process through RunRegCommand with string streams, and the built qvnreg
 * started as a separate process. Commands run in this process go through Reg, which gathers exit
 * code, output and errors into a Result. Tests on the QvnregTest fixture work on two hive files in
 * the sandbox, which are removed before each test starts, so within a test the order of commands
 * matters: later ones see what earlier ones wrote. Several tests also read the hive through the
 * registry functions or as file text, so they do not rest on qvnreg's own output alone.
 */
#include "tools/qvnreg/reg_tool.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/registry.h"
#include "testsupport/test_environment.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn below, so that the
// spawned writers get the same QVN_REGISTRY and work on the same hive as the test.
extern char** environ;

namespace qvnreg {
namespace {

// Output and errors stay apart so that a test can require one of them to be empty. Reg fills the
// fields by position, so their order matters.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// With the default empty input a question meets end of input at once, which counts as "no". A
// command that has to overwrite or delete therefore needs /f, /y or an answer in `input`.
Result Reg(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int code = RunRegCommand(args, in, out, err);
    return {code, out.str(), err.str()};
}

// The file that holds HKLM. Tests compare its text with exports and remove it to get an empty
// registry.
std::string MachineHive() { return testsupport::SandboxDir() + "/registry/system.reg"; }
std::string UserHive() { return testsupport::SandboxDir() + "/registry/user.reg"; }

class QvnregTest : public ::testing::Test {
protected:
    // The results of remove are ignored because a hive that does not exist yet is normal here: the
    // tool takes a missing hive as an empty registry.
    void SetUp() override {
        std::remove(MachineHive().c_str());
        std::remove(UserHive().c_str());
    }
};

// Numbers are little-endian: 514 is 0x202, so the bytes are 02 02 00 00. "a\0bc" as a list gives
// a, 0, b, c, 0 and the final 0, six bytes, while an empty list is the final zero alone. Empty
// data for a DWORD counts as 0.
TEST(EncodeDataTest, Accepted) {
    struct Row {
        const char* type;
        const char* data;
        const char* separator;
        // A std::string with an explicit length, because the expected bytes contain zeros and a
        // plain literal would end at the first one.
        std::string bytes;
    } rows[] = {
        {"REG_SZ", "514", "\\0", std::string("514\0", 4)},
        {"REG_SZ", "", "\\0", std::string("\0", 1)},
        {"reg_expand_sz", "%HOME%", "\\0", std::string("%HOME%\0", 7)},
        {"REG_MULTI_SZ", "a\\0bc", "\\0", std::string("a\0bc\0\0", 6)},
        {"REG_MULTI_SZ", "a#b", "#", std::string("a\0b\0\0", 5)},
        {"REG_MULTI_SZ", "", "\\0", std::string("\0", 1)},
        {"REG_DWORD", "514", "", std::string("\x02\x02\0\0", 4)},
        {"REG_DWORD", "0x202", "", std::string("\x02\x02\0\0", 4)},
        {"REG_DWORD", "4294967295", "", std::string("\xff\xff\xff\xff", 4)},
        {"REG_DWORD", "", "", std::string(4, '\0')},
        {"REG_QWORD", "0x100000000", "", std::string("\0\0\0\0\x01\0\0\0", 8)},
        {"REG_BINARY", "00FFa0", "", std::string("\0\xff\xa0", 3)},
        {"REG_NONE", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.data);
        // Starts at a number that no row uses, so that a lookup which returned true without
        // storing a type could not pass by luck.
        uint32_t type = 99;
        ASSERT_TRUE(TypeFromName(row.type, &type));
        std::string bytes;
        EXPECT_TRUE(EncodeData(type, row.data, row.separator, &bytes));
        EXPECT_EQ(bytes, row.bytes);
    }
}

// The types are given by number: 3 is REG_BINARY, 4 REG_DWORD, 7 REG_MULTI_SZ and 11 REG_QWORD.
// The QWORD row is 2 to the power 64, again one past the limit. An empty part in a list is refused
// because its lone zero would read as the end of the list and cut off the "b" after it.
TEST(EncodeDataTest, Rejected) {
    struct Row {
        uint32_t type;
        const char* data;
    } rows[] = {
        {4, "4294967296"},  // one past the limit
        {4, "-1"},
        {4, "12abc"},
        {4, "0xg"},
        {11, "18446744073709551616"},
        {3, "abc"},         // odd number of digits
        {3, "zz"},
        {7, "a\\0\\0b"},    // an empty part
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.data);
        std::string bytes;
        EXPECT_FALSE(EncodeData(row.type, row.data, "\\0", &bytes));
    }
    // REG_LINK is a real Windows type that the tool does not offer. Just the return value counts
    // here, so `type` needs no starting value.
    uint32_t type;
    EXPECT_FALSE(TypeFromName("REG_LINK", &type));
}

// Text without a zero is shown whole, and the closing zeros of a list add no empty part. A DWORD
// of the wrong size and a type without a name both fall back to hex digits.
TEST(DisplayDataTest, Table) {
    struct Row {
        uint32_t type;
        std::string bytes;
        const char* shown;
    } rows[] = {
        {1, std::string("514\0", 4), "514"},
        {1, "no zero", "no zero"},
        {7, std::string("a\0b\0\0", 5), "a\\0b"},
        {4, std::string("\x02\x02\0\0", 4), "0x202"},
        {4, "\x01", "01"},  // not four bytes: shown as bytes
        {11, std::string("\0\0\0\0\x01\0\0\0", 8), "0x100000000"},
        {3, std::string("\0\xff", 2), "00FF"},
        {0x99, "\x0a", "0A"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(DisplayData(row.type, row.bytes), row.shown);
    }
    // A type without a name is shown by its number, so `query` can still fill the type column.
    EXPECT_EQ(TypeName(0x99), "REG_0x99");
}

TEST_F(QvnregTest, AddThenQuery) {
    const std::string key = "HKLM\\SOFTWARE\\Keldane\\Quorvane\\LogSettings";
    // Without /t the type is REG_SZ. The data starts with '/', but as it follows /d it is taken as
    // data and not as a switch.
    EXPECT_EQ(Reg({"add", key, "/v", "LogPath", "/d", "/var/log/quorvane/"}).code, 0);
    // Verb, switches and type name are in unusual letter case and the switches partly start with
    // '-', all of which must work alike.
    EXPECT_EQ(Reg({"ADD", key, "-V", "SyslogPort", "/T", "reg_dword", "/D", "514"}).code, 0);
    EXPECT_EQ(Reg({"add", key, "/ve", "/d", "dflt"}).code, 0);
    // Without /v or /ve just the key is made, together with the missing parent "Sub".
    EXPECT_EQ(Reg({"add", key + "\\Sub\\Deeper"}).code, 0);
    Result r = Reg({"query", "hkey_local_machine\\software\\keldane\\quorvane\\logsettings"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The key is found in lower case but shown with its stored spelling and the full root name.
    // Its values come first, then after a blank line the direct subkeys: "Sub" is listed and
    // "Deeper" is not, since /s was not given.
    EXPECT_EQ(r.out,
              "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings\n"
              "    LogPath    REG_SZ    /var/log/quorvane/\n"
              "    SyslogPort    REG_DWORD    0x202\n"
              "    (Default)    REG_SZ    dflt\n"
              "\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings\\Sub\n"
              "\n");
    r = Reg({"query", key, "/v", "syslogport"});
    // Asking for one value leaves out the subkeys and shows the name as it was stored.
    EXPECT_EQ(r.out,
              "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings\n"
              "    SyslogPort    REG_DWORD    0x202\n\n");
    r = Reg({"query", "HKLM\\SOFTWARE\\Keldane", "/s"});
    EXPECT_EQ(r.code, 0);
    // Eight is the five keys from Keldane down to Deeper plus the three values of LogSettings.
    EXPECT_NE(r.out.find("End of search: 8 match(es) found."), std::string::npos) << r.out;

    // The value is there for the programs, through the registry functions.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings", &k),
              ERROR_SUCCESS);
    char buf[50] = {};
    // On input the size of the buffer, on return the number of bytes of the value.
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(k, "LogPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "/var/log/quorvane/");
    RegCloseKey(k);
}

TEST_F(QvnregTest, ErrorsAndExitCodes) {
    // Each row must fail with exit code 1, the given first line on `err` and nothing on `out`.
    // HKCR is a root in Windows but not in this tool, and a bare root cannot be deleted even with
    // /f.
    struct Row {
        std::vector<std::string> args;
        const char* err;
    } rows[] = {
        {{}, "ERROR: Invalid syntax."},
        {{"copy", "HKLM\\A"}, "ERROR: Invalid syntax."},
        {{"query"}, "ERROR: Invalid syntax."},
        {{"query", "HKLM\\A", "/x"}, "ERROR: Invalid syntax."},
        {{"query", "HKLM\\A", "/v"}, "ERROR: Invalid syntax."},
        {{"query", "HKLM\\A", "/v", "x", "/ve"}, "ERROR: Invalid syntax."},
        {{"query", "HKCR\\A"}, "ERROR: Invalid key name."},
        {{"query", "HKLM\\A"}, "ERROR: The registry key or value was not found."},
        {{"query", "HKLM", "/v", "missing"}, "ERROR: The registry key or value was not found."},
        {{"add", "HKLM\\A", "/v", "x", "/t", "REG_LINK"}, "ERROR: Unknown type REG_LINK."},
        {{"add", "HKLM\\A", "/v", "x", "/t", "REG_DWORD", "/d", "x"},
         "ERROR: The data does not suit the type REG_DWORD."},
        {{"delete", "HKLM", "/f"}, "ERROR: Invalid key name."},
        {{"delete", "HKLM\\A", "/f"}, "ERROR: The registry key or value was not found."},
        {{"import", "no-such.reg"}, "ERROR: Cannot open no-such.reg."},
        {{"export", "HKLM\\A"}, "ERROR: Invalid syntax."},
    };
    for (const auto& row : rows) {
        std::string line;
        for (const auto& a : row.args) line += a + " ";
        SCOPED_TRACE(line);
        Result r = Reg(row.args);
        EXPECT_EQ(r.code, 1);
        // Syntax errors add a second line that points to the usage text, so just the first line is
        // compared. Without a newline, find gives npos and substr takes the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), row.err);
        EXPECT_EQ(r.out, "");
    }
    // Matters most for the two `add` rows: type and data have to be checked before the key is
    // created.
    EXPECT_FALSE(testsupport::ReadFile(MachineHive()).size());  // nothing written
    // Asking for help is a success and prints to `out`, unlike a wrong command.
    Result usage = Reg({"/?"});
    EXPECT_EQ(usage.code, 0);
    EXPECT_NE(usage.out.find("qvnreg export KEY FILE [/y]"), std::string::npos);
}

TEST_F(QvnregTest, QuestionsBeforeOverwriteAndDelete) {
    EXPECT_EQ(Reg({"add", "HKCU\\Software\\T", "/v", "A", "/d", "1"}).code, 0);
    // "a" finds the value stored as "A", because names are compared without regard to case. The
    // question repeats the name as typed.
    Result r = Reg({"add", "HKCU\\Software\\T", "/v", "a", "/d", "2"}, "n\n");
    EXPECT_EQ(r.code, 1);
    // Both texts share a line because the question ends without a newline and the answer, read
    // from `in`, is not echoed.
    EXPECT_EQ(r.out, "Value a exists, overwrite it (Yes/No)? The operation was cancelled; nothing was changed.\n");
    EXPECT_EQ(Reg({"add", "HKCU\\Software\\T", "/v", "a", "/d", "2"}, "yes\n").code, 0);
    EXPECT_EQ(Reg({"add", "HKCU\\Software\\T", "/v", "a", "/d", "3", "/f"}).code, 0);
    // Overwriting through "a" changed the data but kept the stored name "A".
    EXPECT_NE(Reg({"query", "HKCU\\Software\\T", "/v", "A"}).out.find("    A    REG_SZ    3\n"),
              std::string::npos);

    EXPECT_EQ(Reg({"delete", "HKCU\\Software\\T", "/v", "A"}, "").code, 1);  // no answer: no
    EXPECT_EQ(Reg({"delete", "HKCU\\Software\\T", "/v", "A"}, "Y\n").code, 0);
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\T", "/v", "A"}).code, 1);
    EXPECT_EQ(Reg({"add", "HKCU\\Software\\T", "/v", "B", "/d", "1"}).code, 0);
    EXPECT_EQ(Reg({"add", "HKCU\\Software\\T", "/v", "C", "/d", "1"}).code, 0);
    EXPECT_EQ(Reg({"delete", "HKCU\\Software\\T", "/va", "/f"}).code, 0);
    // /va removes the values B and C but leaves the key, so the query still succeeds and shows its
    // bare name.
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\T"}).out, "\nHKEY_CURRENT_USER\\Software\\T\n\n");
    // Deleting a key takes its subkeys along, so T is gone below. With /f no question comes before
    // the message.
    r = Reg({"delete", "HKCU\\Software", "/f"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "The operation completed successfully.\n");
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\T"}).code, 1);
}

// Builds a hive with every kind of value, the way both qvnreg and the
// programs write them.
void FillHive() {
    // The data holds a space, quotes and a closing backslash, characters that have to be escaped
    // in the hive file.
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Keldane\\Quorvane", "/v", "INSTALLDIR", "/d",
                   "/opt/quorvane \"main\"\\"}).code, 0);
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Keldane\\Quorvane\\Settings", "/v", "WebDir", "/d",
                   "/srv/www"}).code, 0);
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Keldane\\Quorvane\\Settings", "/v", "Multi", "/t",
                   "REG_MULTI_SZ", "/d", "one\\0two"}).code, 0);
    // 200 digits make 100 bytes of 0xAA, a value whose hex text is long.
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Keldane\\Quorvane\\Settings", "/v", "Bin", "/t",
                   "REG_BINARY", "/d", std::string(200, 'a')}).code, 0);
    // Needs more than 32 bits: cut to a DWORD it would lose its leading 1.
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Keldane\\Quorvane\\Settings", "/v", "Q", "/t",
                   "REG_QWORD", "/d", "0x123456789"}).code, 0);
    // Stands beside Keldane, so that an export of the Keldane subtree has something to leave out.
    // The value is the key's default one.
    ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Other", "/ve", "/d", "x"}).code, 0);
    HKEY k = nullptr;
    // The remaining values go through the registry functions, since `qvnreg add` ends each text
    // with a zero and could not store the first one below.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const char path[] = "/var/log/quorvane/";  // stored without its zero
    ASSERT_EQ(RegSetValueExA(k, "LogPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                             sizeof path - 1),
              ERROR_SUCCESS);
    DWORD port = 514;
    ASSERT_EQ(RegSetValueExA(k, "SyslogPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), 4),
              ERROR_SUCCESS);
    // The name needs escaping for its quote and backslash, and the three bytes hold a zero in the
    // middle, which a round trip must not cut to "a".
    ASSERT_EQ(RegSetValueExA(k, "Odd\"Name\\", 0, REG_SZ, reinterpret_cast<const BYTE*>("a\0b"), 3),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(QvnregTest, ExportedHiveImportsBackIdentically) {
    FillHive();
    std::string original = testsupport::ReadFile(MachineHive());
    ASSERT_EQ(Reg({"export", "HKLM", "all.reg"}).code, 0);
    // Taken now, while the subtree still exists; it is deleted and restored from this file further
    // down.
    ASSERT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Keldane", "part.reg"}).code, 0);
    // The hive file is itself in the export format, so exporting a whole root gives the same
    // bytes.
    EXPECT_EQ(testsupport::ReadFile("all.reg"), original);

    // Into an empty registry: the same hive, byte for byte.
    std::remove(MachineHive().c_str());
    Result r = Reg({"import", "all.reg"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(MachineHive()), original);

    // A subtree deleted and imported back.
    ASSERT_EQ(Reg({"delete", "HKLM\\SOFTWARE\\Keldane", "/f"}).code, 0);
    EXPECT_EQ(Reg({"import", "part.reg"}).code, 0);
    // "-" as the file name sends the export to `out`.
    EXPECT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Keldane", "-"}).out, testsupport::ReadFile("part.reg"));

    // And the programs read the exact bytes again.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings", &k),
              ERROR_SUCCESS);
    BYTE buf[50];
    DWORD size = sizeof buf, type = 0;
    EXPECT_EQ(RegQueryValueExA(k, "LogPath", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 19u);  // 18 characters and the zero added on reading
    EXPECT_EQ(type, REG_SZ);
    RegCloseKey(k);
}

// An absolute path starts with '/', as switches do. Both export and import must take it as a file
// name, while an unknown word after '/' stays a syntax error.
TEST_F(QvnregTest, AbsoluteFileNamesAreNotSwitches) {
    FillHive();
    const std::string file = testsupport::SandboxDir() + "/abs.reg";
    ASSERT_EQ(Reg({"export", "HKLM", file}).code, 0);
    std::remove(MachineHive().c_str());
    Result r = Reg({"import", file});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testsupport::ReadFile(MachineHive()), testsupport::ReadFile(file));
    // rfind with position 0 tests just the start of the text, since a usage hint follows the first
    // line.
    EXPECT_EQ(Reg({"import", "/nosuchswitch"}).err.rfind("ERROR: Invalid syntax.", 0), 0u);
}

TEST_F(QvnregTest, ExportAsksBeforeOverwriting) {
    FillHive();
    testsupport::WriteFile("x.reg", "old");
    Result r = Reg({"export", "HKLM\\SOFTWARE\\Other", "x.reg"}, "no\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(testsupport::ReadFile("x.reg"), "old");
    EXPECT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Other", "x.reg", "/y"}).code, 0);
    // The whole file in the export format: header, key with its full root name, the default value
    // written as @, and a blank line after the key.
    EXPECT_EQ(testsupport::ReadFile("x.reg"),
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n@=\"x\"\n\n");
    EXPECT_EQ(Reg({"export", "HKLM\\SOFTWARE\\Other", "no/such/dir/x.reg"}).code, 1);
}

TEST_F(QvnregTest, ImportAppliesDeletionsAndReportsWhatItSkips) {
    FillHive();
    // Lines end in CR LF here, while exports end theirs in LF. "[-KEY]" deletes a key with all
    // below it, and "name"=- deletes one value.
    testsupport::WriteFile("change.reg",
                           "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
                           "[HKLM\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\r\n"
                           "\"SyslogPort\"=-\r\n"
                           "\"New\"=dword:00000001\r\n"
                           "not a line\r\n"
                           "[HKEY_CLASSES_ROOT\\X]\r\n"
                           "[HKEY_CURRENT_USER\\Software\\U]\r\n"
                           "\"U\"=\"u\"\r\n");
    Result r = Reg({"import", "change.reg"});
    // The code reports the two skipped places although the rest was applied, as the queries below
    // show. The section after the unknown root is still read.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "ERROR: change.reg:7: line does not parse, skipped: not a line\n"
              "ERROR: change.reg: not a key of HKLM or HKCU, skipped: HKEY_CLASSES_ROOT\\X\n");
    EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Other"}).code, 1);
    EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Keldane\\Quorvane\\LogSettings", "/v", "SyslogPort"}).code, 1);
    EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Keldane\\Quorvane\\LogSettings", "/v", "new"}).code, 0);
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\U", "/v", "U"}).code, 0);
    // The abbreviated root was written with its full name.
    EXPECT_EQ(testsupport::ReadFile(MachineHive()).find("[HKLM"), std::string::npos);
}

TEST_F(QvnregTest, UnwritableHiveIsAccessDenied) {
    testsupport::WriteFile("plainfile", "");
    std::string saved = std::getenv("QVN_REGISTRY");
    // A path that runs through a regular file cannot be created, whatever rights the user has.
    // File permissions would not do, because root passes them.
    setenv("QVN_REGISTRY", (testsupport::SandboxDir() + "/work/plainfile/reg").c_str(), 1);
    Result r = Reg({"add", "HKLM\\SOFTWARE\\X", "/v", "a", "/d", "b"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "ERROR: Access is denied.\n");
    // The environment belongs to the whole process, so later tests would otherwise use the bad
    // path. The checks above are EXPECT and not ASSERT so that this line is reached.
    setenv("QVN_REGISTRY", saved.c_str(), 1);
}

// Many qvnreg processes adding values to one key at the same moment: every
// value is there afterwards.
TEST_F(QvnregTest, ConcurrentProgramsLoseNothing) {
    const int kWriters = 6, kValues = 12;
    std::string qvnreg = testsupport::BinPath("qvnreg");
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        // "$0" is the qvnreg path, passed as the argument after the script, so it needs no quoting
        // inside the text. Writer 2 adds W2_0=v0 to W2_11=v11 and stops with 1 at the first
        // failure.
        std::string script = "i=0; while [ $i -lt " + std::to_string(kValues) +
                             " ]; do \"$0\" add 'HKLM\\SOFTWARE\\Race' /v W" + std::to_string(w) +
                             "_$i /d v$i /f >/dev/null || exit 1; i=$((i+1)); done";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), qvnreg.c_str(), nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, 0 for success. The cast is needed because
        // its parameter is declared without const.
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        pids.push_back(pid);
    }
    // All writers must have ended before the query, or it could run while values are still being
    // added.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Result r = Reg({"query", "HKLM\\SOFTWARE\\Race"});
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i) {
            // The spaces after the name keep W1_1 from matching the line of W1_11. In all 72
            // values are looked for.
            std::string line = "    W" + std::to_string(w) + "_" + std::to_string(i) +
                               "    REG_SZ    v" + std::to_string(i) + "\n";
            EXPECT_NE(r.out.find(line), std::string::npos) << line;
        }
}

// Repeats a few commands on the built program, to check that arguments, standard input, both
// outputs and the exit code reach RunRegCommand and come back.
TEST_F(QvnregTest, TheProgramItself) {
    auto r = testsupport::Run({testsupport::BinPath("qvnreg"), "add", "HKCU\\Software\\P", "/v",
                               "K", "/d", "v", "/f"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "The operation completed successfully.\n");
    r = testsupport::Run({testsupport::BinPath("qvnreg"), "query", "HKCU\\Software\\P"});
    EXPECT_EQ(r.out, "\nHKEY_CURRENT_USER\\Software\\P\n    K    REG_SZ    v\n\n");
    r = testsupport::Run({testsupport::BinPath("qvnreg"), "delete", "HKCU\\Software\\P"}, "n\n");
    EXPECT_EQ(r.exitCode, 1);
    r = testsupport::Run({testsupport::BinPath("qvnreg"), "bogus"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "ERROR: Invalid syntax.\nType \"qvnreg /?\" for usage.\n");
}

}  // namespace
}  // namespace qvnreg
