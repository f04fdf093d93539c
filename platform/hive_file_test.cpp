/*
 * Holds the hive model and the file functions above it to exact bytes. The HiveTest cases parse
 * literal .reg text or build keys by hand, then look at the keys, the bad lines, the deletions or
 * the text Format gives. The HiveFileTest cases go through LoadHive and UpdateHive with relative
 * paths, so they leave real files in the current folder. Bad lines are reported once per process
 * and hive, so a case that checks the messages needs a hive name no other case loads.
 */
#include "platform/hive_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "testsupport/test_environment.h"

namespace platform {
namespace {

// A hive in the form Format writes, so it must come back byte for byte.
const char kCanonical[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n"
    "\"LogPath\"=hex(1):2f,76,61,72,2f,6c,6f,67,2f\n"
    "\"SyslogPort\"=\"514\"\n"
    "\"Count\"=dword:00000202\n"
    "@=\"default \\\"quoted\\\" C:\\\\dir\\\\\"\n"
    "\"Multi\"=hex(7):41,00,42,00,00\n"
    "\"Blob\"=hex:00,ff,10\n"
    "\"Empty\"=hex(0):\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\Settings]\n"
    "\"WebDir\"=\"/srv/www\"\n"
    "\n";

// Byte equality also fixes what a comparison of models would miss: the order of sections and
// values, lower-case hex digits, and the blank line after each section, the last one included.
TEST(HiveTest, CanonicalTextComesBackByteForByte) {
    Hive h = Hive::Parse(kCanonical);
    EXPECT_TRUE(h.badLines.empty());
    ASSERT_EQ(h.keys.size(), 2u);
    EXPECT_EQ(h.Format(), kCanonical);
}

// The lengths given to std::string matter, because a literal alone would stop at its first zero
// byte. Type numbers in the text are hexadecimal, so hex(b) is type 11, and plain "hex:" is type
// 3. dword:00000202 is stored low byte first, as 02 02 00 00.
TEST(HiveTest, TypesAndExactBytes) {
    Hive h = Hive::Parse(kCanonical);
    RegKey* k = h.FindKey("hkey_local_machine\\software\\keldane\\quorvane\\logsettings");
    ASSERT_NE(k, nullptr);
    struct Row {
        const char* name;
        uint32_t type;
        std::string data;
    } rows[] = {
        {"LogPath", 1, "/var/log/"},                   // no terminating zero
        {"SyslogPort", 1, std::string("514\0", 4)},    // "text" keeps its zero
        {"Count", 4, std::string("\x02\x02\0\0", 4)},
        {"", 1, std::string("default \"quoted\" C:\\dir\\\0", 25)},
        {"Multi", 7, std::string("A\0B\0\0", 5)},
        {"Blob", 3, std::string("\0\xff\x10", 3)},
        {"Empty", 0, ""},
        {"Big", 11, std::string("\x01\0\0\0\0\0\0\0", 8)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row with an empty name finds the value written as "@".
        RegValue* v = Hive::FindValue(*k, row.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, row.type);
        EXPECT_EQ(v->data, row.data);
    }
}

// Each value is one that a careless writer would lose. Quoted text would add a zero to "noZero"
// and "emptySz" and break the line in "newline"; dword: would stretch the two bytes of
// "shortDword" to four.
TEST(HiveTest, AnyValueSurvivesFormatAndParse) {
    Hive h;
    RegKey& k = h.CreateKey("HKEY_CURRENT_USER\\Software\\Test");
    std::vector<RegValue> values = {
        {"plain", 1, std::string("abc\0", 4)},
        {"noZero", 1, "abc"},
        {"innerZero", 1, std::string("a\0b\0", 4)},
        {"newline", 1, std::string("a\nb\r\0", 5)},
        {"emptySz", 1, ""},
        {"shortDword", 4, "\x01\x02"},
        {"quote\"and\\slash", 1, std::string("x\0", 2)},
        {"long", 3, std::string(300, '\x5a')},
        {"odd type", 0x12345, "\x01"},
    };
    // `k` points into h.keys, so no key may be added to `h` while it is in use.
    for (const auto& v : values) Hive::SetValue(k, v);
    Hive back = Hive::Parse(h.Format());
    EXPECT_TRUE(back.badLines.empty());
    RegKey* kb = back.FindKey("HKEY_CURRENT_USER\\Software\\Test");
    ASSERT_NE(kb, nullptr);
    // Stops the case here on a mismatch, since the loop below indexes both lists together.
    ASSERT_EQ(kb->values.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].name);
        EXPECT_EQ(kb->values[i].name, values[i].name);
        EXPECT_EQ(kb->values[i].type, values[i].type);
        EXPECT_EQ(kb->values[i].data, values[i].data);
    }
    // Long hex data is wrapped within 80 columns.
    std::string text = h.Format();
    // The 300 bytes of "long" need 899 characters as comma-separated hex, so the text cannot pass
    // without wrapping. The measured length leaves out the newline but counts the backslash that
    // continues a line.
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        EXPECT_LE(nl - start, 80u) << text.substr(start, nl - start);
        start = nl + 1;
    }
}

// Besides the header, line ends and comment, this covers blanks around '=', the indent of a
// continued hex line, and a section that comes twice in different case.
TEST(HiveTest, ReadsWhatOtherToolsWrite) {
    std::string text =
        "REGEDIT4\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\A]\r\n"
        "\"Bin\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "\"S\" = \"x\"\r\n"
        "[HKEY_LOCAL_MACHINE\\a]\r\n"
        "\"s\"=\"y\"\r\n";
    Hive h = Hive::Parse(text);
    EXPECT_TRUE(h.badLines.empty());
    ASSERT_EQ(h.keys.size(), 1u);  // the second section is the same key
    RegKey& k = h.keys[0];
    EXPECT_EQ(Hive::FindValue(k, "bin")->data, "\x01\x02\x03\x04");
    ASSERT_EQ(k.values.size(), 2u);
    EXPECT_EQ(k.values[1].name, "S");  // later line wins, first name kept
    EXPECT_EQ(k.values[1].data, std::string("y\0", 2));
}

TEST(HiveTest, Utf16FileWithByteOrderMark) {
    std::string ascii = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\X]\r\n\"N\"=\"\xC3\xA9\"\r\n";
    // Encode as UTF-16LE: the two bytes C3 A9 stand for U+00E9.
    std::string utf16 = "\xFF\xFE";
    // Widens each ASCII byte with a zero high byte. The pair C3 A9 becomes the single unit E9 00,
    // and the extra step of `i` skips A9.
    for (size_t i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == '\xC3') {
            utf16 += std::string("\xE9\0", 2);
            ++i;
        } else {
            utf16 += ascii[i];
            utf16 += '\0';
        }
    }
    Hive h = Hive::Parse(utf16);
    ASSERT_EQ(h.keys.size(), 1u);
    // Back in UTF-8 the one character takes two bytes, and the quoted form adds the terminating
    // zero, hence three.
    EXPECT_EQ(h.keys[0].values[0].data, std::string("\xC3\xA9\0", 3));
}

TEST(HiveTest, LinesThatDoNotParseAreListedAndTheRestKept) {
    std::string text =
        "Windows Registry Editor Version 5.00\n"
        "\"Orphan\"=\"before any key\"\n"          // 2
        "[HKEY_LOCAL_MACHINE\\K]\n"
        "\"Good\"=\"1\"\n"
        "garbage line\n"                            // 5
        "\"Bad\"=dword:123456789\n"                 // 6: nine digits
        "\"Bad2\"=hex:zz\n"                         // 7
        "\"Unterminated=\"x\"\n"                    // 8
        "[HKEY_LOCAL_MACHINE\\Broken\n"             // 9
        "\"Lost\"=\"under a broken key\"\n"         // 10
        "[HKEY_LOCAL_MACHINE\\K\\\\Empty]\n"        // 11: empty component
        "[HKEY_LOCAL_MACHINE\\K2]\n"
        "\"Good2\"=dword:1\n";
    Hive h = Hive::Parse(text);
    std::vector<int> lines;
    for (const auto& [n, t] : h.badLines) lines.push_back(n);
    EXPECT_EQ(lines, (std::vector<int>{2, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(h.badLines[1].second, "garbage line");
    ASSERT_EQ(h.keys.size(), 2u);
    EXPECT_NE(Hive::FindValue(h.keys[0], "Good"), nullptr);
    // A dword may have fewer than eight digits; dword:1 still gives four bytes.
    EXPECT_EQ(Hive::FindValue(h.keys[1], "Good2")->data, std::string("\x01\0\0\0", 4));
}

// A whole-key deletion and "@=-" both carry an empty valueName, so only wholeKey tells them apart.
// The text also shows that the header line may be absent.
TEST(HiveTest, DeletionLinesAreListedApart) {
    Hive h = Hive::Parse(
        "[-HKEY_LOCAL_MACHINE\\Old]\n"
        "[HKEY_LOCAL_MACHINE\\K]\n"
        "\"Gone\"=-\n"
        "@=-\n");
    EXPECT_TRUE(h.badLines.empty());
    ASSERT_EQ(h.deletions.size(), 3u);
    EXPECT_TRUE(h.deletions[0].wholeKey);
    EXPECT_EQ(h.deletions[0].keyPath, "HKEY_LOCAL_MACHINE\\Old");
    EXPECT_EQ(h.deletions[1].valueName, "Gone");
    EXPECT_EQ(h.deletions[2].valueName, "");
    EXPECT_FALSE(h.deletions[2].wholeKey);
}

// B goes after X, the last key below SOFTWARE. Y then goes after X too, as the last key below A,
// which puts it ahead of B. The root gets no section. The returned references are dropped, as a
// later insert into the vector may move the keys.
TEST(HiveTest, CreateKeyAddsParentsAndKeepsSubtreesTogether) {
    Hive h;
    h.CreateKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\X");
    h.CreateKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\B");
    h.CreateKey("hkey_local_machine\\software\\a\\Y");
    std::vector<std::string> paths;
    for (const auto& k : h.keys) paths.push_back(k.path);
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "HKEY_LOCAL_MACHINE\\SOFTWARE",
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\A",
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\X",
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Y",  // the existing case of the parents
                         "HKEY_LOCAL_MACHINE\\SOFTWARE\\B",
                     }));
    // Comparing addresses shows that the existing key itself comes back, not a copy or a new
    // section.
    EXPECT_EQ(&h.CreateKey("HKEY_LOCAL_MACHINE\\software"), &h.keys[0]);
}

// "S\Foo" is also a plain prefix of "S\FooBar", so a subkey must be recognised by the backslash
// after the parent's path.
TEST(HiveTest, DeleteKeyTakesSubkeysButNotNamesensakes) {
    Hive h = Hive::Parse(
        "[HKEY_LOCAL_MACHINE\\S\\Foo]\n[HKEY_LOCAL_MACHINE\\S\\Foo\\Sub]\n"
        "[HKEY_LOCAL_MACHINE\\S\\FooBar]\n");
    EXPECT_TRUE(h.HasKey("HKEY_LOCAL_MACHINE\\S"));   // implied by its subkeys
    EXPECT_EQ(h.FindKey("HKEY_LOCAL_MACHINE\\S"), nullptr);
    EXPECT_TRUE(h.DeleteKey("hkey_local_machine\\s\\FOO"));
    ASSERT_EQ(h.keys.size(), 1u);
    EXPECT_EQ(h.keys[0].path, "HKEY_LOCAL_MACHINE\\S\\FooBar");
    EXPECT_FALSE(h.DeleteKey("HKEY_LOCAL_MACHINE\\S\\Foo"));
}

TEST(HiveTest, SetValueKeepsTheNameAsCreated) {
    Hive h;
    RegKey& k = h.CreateKey("HKEY_LOCAL_MACHINE\\K");
    Hive::SetValue(k, {"LogPath", 1, "a"});
    Hive::SetValue(k, {"LOGPATH", 3, "b"});
    ASSERT_EQ(k.values.size(), 1u);
    EXPECT_EQ(k.values[0].name, "LogPath");
    EXPECT_EQ(k.values[0].type, 3u);
    EXPECT_EQ(k.values[0].data, "b");
    EXPECT_TRUE(Hive::DeleteValue(k, "logpath"));
    EXPECT_FALSE(Hive::DeleteValue(k, "logpath"));
}

// Loading from a folder that does not exist still sets `ok`; only the update creates deep/er.
TEST(HiveFileTest, MissingFileIsAnEmptyHiveAndUpdateCreatesFolders) {
    bool ok = false;
    Hive h = LoadHive("deep/er/x.reg", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(h.keys.empty());
    EXPECT_TRUE(UpdateHive("deep/er/x.reg", [](Hive& hive) {
        Hive::SetValue(hive.CreateKey("HKEY_CURRENT_USER\\K"), {"V", 4, std::string(4, '\0')});
        return true;
    }));
    EXPECT_EQ(testsupport::ReadFile("deep/er/x.reg"),
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\K]\n\"V\"=dword:00000000\n\n");
    // Nothing but the hive and its lock file is left behind.
    auto names = ListMatching("deep/er/*");
    // A temporary file that outlived the rename would make a third entry.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "x.reg");
    EXPECT_EQ(names[1].name, "x.reg.lock");
}

// The file has no header and no closing blank line, both of which Format would write, so any
// rewrite would show in the bytes.
TEST(HiveFileTest, UnchangedHiveIsNotRewritten) {
    testsupport::WriteFile("same.reg", "[HKEY_LOCAL_MACHINE\\K]\n");
    EXPECT_TRUE(UpdateHive("same.reg", [](Hive&) { return false; }));
    EXPECT_EQ(testsupport::ReadFile("same.reg"), "[HKEY_LOCAL_MACHINE\\K]\n");
}

TEST(HiveFileTest, BadLinesAreReportedOnceAndTheHiveCopiedAsideBeforeRewrite) {
    std::string original =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\nnot a line\n";
    testsupport::WriteFile("bad.reg", original);
    testing::internal::CaptureStderr();
    Hive first = LoadHive("bad.reg");
    // The second load must add nothing to the captured text, which is compared whole below.
    Hive second = LoadHive("bad.reg");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "registry: bad.reg:5: line does not parse, ignored: not a line\n");
    ASSERT_EQ(first.badLines.size(), 1u);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(UpdateHive("bad.reg", [](Hive& h) {
        // The key is in the file written above, so FindKey cannot give null here.
        Hive::SetValue(*h.FindKey("HKEY_LOCAL_MACHINE\\K"), {"B", 1, std::string("2\0", 2)});
        return true;
    }));
    err = testing::internal::GetCapturedStderr();
    auto copies = ListMatching("bad.reg.bad-*");
    ASSERT_EQ(copies.size(), 1u);
    // The entry's name carries no folder and opens as it stands because the hive lies in the
    // current folder.
    EXPECT_EQ(testsupport::ReadFile(copies[0].name), original);
    EXPECT_NE(err.find("kept in bad.reg.bad-"), std::string::npos) << err;
    EXPECT_EQ(testsupport::ReadFile("bad.reg"),
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\n");

    // The rewritten hive is clean: no second copy.
    EXPECT_TRUE(UpdateHive("bad.reg", [](Hive&) { return true; }));
    EXPECT_EQ(ListMatching("bad.reg.bad-*").size(), 1u);
}

// Parse alone would put this line in `deletions`; LoadHive must move it to badLines with its line
// number. The capture only keeps the report out of the test output.
TEST(HiveFileTest, DeletionLinesInAHiveCountAsBadLines) {
    testsupport::WriteFile("del.reg", "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=-\n");
    testing::internal::CaptureStderr();
    Hive h = LoadHive("del.reg");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(h.deletions.empty());
    ASSERT_EQ(h.badLines.size(), 1u);
    EXPECT_EQ(h.badLines[0].first, 2);
}

TEST(HiveFileTest, UnreadableOrUnwritableHiveIsNeverOverwritten) {
    // A folder where the hive should be: cannot be read, so not written.
    std::filesystem::create_directories("dir.reg");
    // Starts as true so that the check proves LoadHive cleared it.
    bool ok = true;
    LoadHive("dir.reg", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(UpdateHive("dir.reg", [](Hive&) { return true; }));
    // A file where the hive's folder should be.
    testsupport::WriteFile("plainfile", "");
    EXPECT_FALSE(UpdateHive("plainfile/x.reg", [](Hive&) { return true; }));
}

// Renaming a new file over link.reg would replace the link and leave the target as it was. So the
// link must survive, and both paths must show K and K2.
TEST(HiveFileTest, LinkedHiveIsChangedAtItsTarget) {
    std::filesystem::create_directories("real");
    testsupport::WriteFile("real/system.reg", "[HKEY_LOCAL_MACHINE\\K]\n");
    std::filesystem::create_symlink("real/system.reg", "link.reg");
    EXPECT_TRUE(UpdateHive("link.reg", [](Hive& h) {
        h.CreateKey("HKEY_LOCAL_MACHINE\\K2");
        return true;
    }));
    EXPECT_TRUE(std::filesystem::is_symlink("link.reg"));
    EXPECT_EQ(LoadHive("link.reg").keys.size(), 2u);
    EXPECT_EQ(LoadHive("real/system.reg").keys.size(), 2u);
}

}  // namespace
}  // namespace platform
