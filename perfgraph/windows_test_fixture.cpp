// The installation the window tests run in.
#include "perfgraph/windows_test_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "guikit/help_window.h"
#include "perfgraph/data_source.h"
#include "perfgraph/date_range.h"
#include "platform/files.h"
#include "testsupport/test_environment.h"

// Gives each window test its own directory tree and program settings that point into it. SetUp
// must run first, because the other helpers build their paths from the root and settings it fills
// in. A test then adds only the files it needs: job file, data files, reports or help.
const char kStatLine[] = "20011105\t1830\tMain.qvm\tsrv1\t12\t20\t5\t0\n";

void WindowsTest::SetUp() {
    root = testsupport::SandboxDir();
    // mkdir creates one level only, so the sandbox directory itself must already exist.
    for (const char* dir : {"/install", "/data", "/logs"}) mkdir((root + dir).c_str(), 0755);
    program.installDir = root + "/install";
    program.dataDir = root + "/data";
    program.logDir = root + "/logs/";
    program.jobFilePath = JobFilePath(program.installDir);
    program.helpPath = HelpPath(program.installDir);
    ComputeDateRange(job, kDateAll);
}

// Closes a help window the test may have opened, so that it does not stay around for the next
// test.
void WindowsTest::TearDown() { WinHelpA(nullptr, nullptr, HELP_QUIT, 0); }

void WindowsTest::WriteJobFile(const std::string& text) { testsupport::WriteFile(program.jobFilePath, text); }

std::string WindowsTest::JobFile() const { return testsupport::ReadFile(program.jobFilePath); }

void WindowsTest::WriteDataFile(const std::string& name, bool valid) {
    testsupport::WriteFile(program.dataDir + "/" + name,
                           std::string(kStatLine) + (valid ? kStatLine : "not a statistics line\n"));
}

void WindowsTest::RegisterData(const std::string& name) {
    // The working directory belongs to the whole process. The checks are EXPECT, not ASSERT, so
    // the change back to the root runs even when the registration fails.
    EXPECT_EQ(chdir(program.dataDir.c_str()), 0);
    EXPECT_TRUE(RegisterDataFile(program, name, true)) << name;
    EXPECT_EQ(chdir(root.c_str()), 0);
}

void WindowsTest::InstallReports() {
    std::string source = testsupport::SourceDir() + "/perfgraph/reports/";
    // The listing gives bare names, so the source folder is put in front again for reading.
    for (const platform::DirEntry& entry : platform::ListMatching(source + "*.rpt"))
        testsupport::WriteFile(program.installDir + "/" + entry.name, testsupport::ReadFile(source + entry.name));
}

void WindowsTest::InstallHelp() {
    testsupport::WriteFile(program.installDir + "/quorvane.html",
                           testsupport::ReadFile(testsupport::SourceDir() + "/perfgraph/help/quorvane.html"));
}
