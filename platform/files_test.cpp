/*
 * Runs the wildcard, path, temporary-file, disk-space and block-file functions against the real
 * file system, then checks the message boxes. Files are made under relative names such as "logs"
 * or "keep.bin", so the tests write into the current directory and expect to be allowed to. The
 * block-file tests write with one File object and look at the result through another. The
 * message-box tests depend on which sink is current: a recorder takes over while it lives, and
 * without one the text goes to stderr.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/message_box.h"
#include "testsupport/test_environment.h"

namespace platform {
namespace {

TEST(WildcardMatchTest, Table) {
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    } rows[] = {
        {"*", "anything", true},
        {"*", "", true},
        {"EV-*.tab", "ev-2001-03-04.TAB", true},
        {"EV-*.tab", "ST-2001-03-04.tab", false},
        {"EV-\?\?\?\?-\?\?-\?\?.tab", "EV-2001-03-04.tab", true},
        {"EV-\?\?\?\?-\?\?-\?\?.tab", "EV-2001-3-04.tab", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*.tab", "x.tab.bak", false},
        {"abc", "ABC", true},
        {"abc", "abcd", false},
        {"?", "", false},
    };
    for (const auto& row : rows) {
        // The trace names the failing row, since EXPECT_EQ lets the loop go on to the rest.
        SCOPED_TRACE(std::string(row.pattern) + " / " + row.name);
        EXPECT_EQ(WildcardMatch(row.pattern, row.name), row.match);
    }
}

TEST(ListMatchingTest, SortedNoDotFilesCaseInsensitive) {
    std::filesystem::create_directories("logs/sub");
    for (const char* n : {"logs/EV-2001-03-11.tab", "logs/ev-2001-03-04.tab",
                          "logs/.EV-hidden.tab", "logs/ST-2001-03-04.tab"})
        testsupport::WriteFile(n, "x");
    auto found = ListMatching("logs/EV-*.TAB");
    // ASSERT, not EXPECT: the indexing below would run past the end of a shorter list.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "EV-2001-03-11.tab");  // byte-wise: 'E' < 'e'
    EXPECT_EQ(found[1].name, "ev-2001-03-04.tab");
    auto all = ListMatching("logs/*");
    // The folder holds five names; the dot file drops out. The first letters sort as E, S, e, s
    // (0x45, 0x53, 0x65, 0x73), so "sub" comes last.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].name, "sub");
    EXPECT_TRUE(all[3].isDirectory);
    EXPECT_FALSE(all[0].isDirectory);
}

TEST(ListMatchingTest, MissingDirectoryIsEmpty) {
    EXPECT_TRUE(ListMatching("no/such/dir/*").empty());
    testsupport::WriteFile("here.txt", "");
    // A pattern without '/' lists the current directory, where the file was just written.
    auto found = ListMatching("HERE.*");
    ASSERT_EQ(found.size(), 1u);
}

TEST(PathTest, SlashesAndDirectories) {
    EXPECT_EQ(ToSlashes("C:\\logs\\x"), "C:/logs/x");
    EXPECT_EQ(DirectoryOf("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(DirectoryOf("c.txt"), "");
    EXPECT_EQ(TempDirectory().back(), '/');
    std::string exe = ModuleFileName();
    EXPECT_FALSE(exe.empty());
    EXPECT_TRUE(FileExists(exe));
    EXPECT_TRUE(DirectoryExists(DirectoryOf(exe)));
    EXPECT_FALSE(FileExists(DirectoryOf(exe)));
}

TEST(CreateTempFileTest, ExclusiveWithPrefix) {
    std::string a = CreateTempFile(TempDirectory(), "qvn");
    std::string b = CreateTempFile(TempDirectory(), "qvn");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // With a start position of 0, rfind can match only at the front, which makes this a "begins
    // with" test.
    EXPECT_EQ(a.rfind(TempDirectory() + "qvn", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
    EXPECT_TRUE(FileExists(a));
    std::string noSlash = TempDirectory();
    noSlash.pop_back();
    // A directory lacking its final '/' must work too, and an empty suffix must be accepted.
    EXPECT_FALSE(CreateTempFile(noSlash, "qvn", "").empty());
    EXPECT_TRUE(CreateTempFile("no/such/dir/", "qvn").empty());
}

TEST(FreeDiskBytesTest, MeasuresNearestExistingParent) {
    int64_t here = FreeDiskBytes(".");
    EXPECT_GT(here, 0);
    // None of these folders exists, so the measurement has to climb to the current directory.
    EXPECT_GT(FreeDiskBytes("not/yet/there/merged.tab"), 0);
    EXPECT_GT(FreeDiskBytes(""), 0);
}

TEST(FileTest, WriteReadLength) {
    File f("block.bin", File::modeCreate | File::modeWrite);
    f.Write("hello world", 11);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    File r("block.bin", File::modeRead | File::shareDenyNone);
    EXPECT_EQ(r.Length(), 11u);
    char buf[8];
    // Eleven bytes through an 8-byte buffer come back as 8, then 3, then 0 for the end.
    EXPECT_EQ(r.Read(buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), "hello wo");
    EXPECT_EQ(r.Read(buf, 8), 3u);
    EXPECT_EQ(r.Read(buf, 8), 0u);
}

TEST(FileTest, CreateTruncatesUnlessNoTruncate) {
    testsupport::WriteFile("keep.bin", "abcdef");
    {
        // Each File has its own block, so the first is destroyed before the second opens the same
        // name and truncates it.
        File f("keep.bin", File::modeCreate | File::modeNoTruncate | File::modeReadWrite);
        EXPECT_EQ(f.Length(), 6u);
    }
    {
        File f("keep.bin", File::modeCreate | File::modeWrite);
        EXPECT_EQ(f.Length(), 0u);
    }
}

TEST(FileTest, OpenFailureIsAnError) {
    File f;
    EXPECT_FALSE(f.TryOpen("missing.bin", File::modeRead));
    try {
        f.Open("missing.bin", File::modeRead);
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.error, ENOENT);
        EXPECT_EQ(e.path, "missing.bin");
    }
    std::filesystem::create_directories("adir");
    EXPECT_FALSE(f.TryOpen("adir", File::modeRead));
    // The failed opens must leave the object closed, so asking for a length raises instead of
    // answering.
    EXPECT_THROW(f.Length(), FileError);
}

TEST(FileTest, UnwritableDirectory) {
    std::filesystem::create_directories("locked");
    chmod("locked", 0555);
    // Root writes everywhere: try as an unprivileged user in a child then.
    int rc = 0;
    // The result code is 0 when the open was refused as expected, 1 when it succeeded, 77 when the
    // child cannot reach the folder, 98 when the child did not exit normally and 99 when it could
    // not change its user.
    if (geteuid() != 0) {
        File f;
        rc = f.TryOpen("locked/x.bin", File::modeCreate | File::modeWrite) ? 1 : 0;
    } else {
        // The child runs as another user and needs search permission on the sandbox; the parent
        // puts 0700 back after waiting.
        chmod(testsupport::SandboxDir().c_str(), 0755);
        pid_t pid = fork();
        if (pid == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. _exit keeps the child from running the parent's exit handlers or flushing
            // its copied output buffers.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
            if (access("locked", X_OK) != 0) _exit(77);  // sandbox out of reach
            File f;
            _exit(f.TryOpen("locked/x.bin", File::modeCreate | File::modeWrite) ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        rc = WIFEXITED(status) ? WEXITSTATUS(status) : 98;
        chmod(testsupport::SandboxDir().c_str(), 0700);
    }
    // Restored before the skip below, which returns from the test.
    chmod("locked", 0755);
    if (rc == 77) GTEST_SKIP() << "the sandbox's parent folders are closed to other users";
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(FileExists("locked/x.bin"));
}

TEST(MessageBoxTest, RecorderKeepsBoxesAndAnswers) {
    {
        MessageBoxRecorder rec;
        // One queued answer serves the first box only. The other two fall back to their default
        // buttons: IDNO through MB_DEFBUTTON2, then IDOK.
        rec.answers.push_back(IDNO);
        EXPECT_EQ(MessageBoxA(nullptr, "Disk full", "qvnrpt", MB_YESNO), IDNO);
        EXPECT_EQ(MessageBoxA(nullptr, nullptr, "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(MessageBoxA(nullptr, "t", nullptr, MB_OKCANCEL), IDOK);
        ASSERT_EQ(rec.boxes.size(), 3u);
        EXPECT_EQ(rec.boxes[0].text, "Disk full");
        EXPECT_EQ(rec.boxes[0].caption, "qvnrpt");
        EXPECT_EQ(rec.boxes[1].text, "");
        EXPECT_EQ(rec.boxes[2].caption, "");
        EXPECT_EQ(CurrentMessageBoxSink(), &rec);
    }
    // Leaving the block destroys the recorder, and the current sink must no longer be one.
    EXPECT_EQ(dynamic_cast<MessageBoxRecorder*>(CurrentMessageBoxSink()), nullptr);
}

TEST(MessageBoxTest, DefaultButtons) {
    struct Row {
        UINT type;
        int button;
    } rows[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
    };
    // The default-button flag picks the second or third button of the set; without it the first is
    // chosen, and an icon flag changes nothing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(DefaultButton(row.type), row.button);
    }
}

TEST(MessageBoxTest, ConsoleSinkPrintsCaptionAndText) {
    testing::internal::CaptureStderr();
    int r = MessageBoxA(nullptr, "No files", "Report Failed", MB_OK);
    std::string err = testing::internal::GetCapturedStderr();
    // With no recorder in place the call returns the default button without waiting for an answer.
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(err, "Report Failed: No files\n");
}

}  // namespace
}  // namespace platform
