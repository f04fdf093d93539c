// What a Debian administrator meets besides the programs' own work: --help
// and --version, the manual pages (as `man` renders them) and the bash
// completion, run on the built programs and the files of the checkout.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/test_environment.h"

namespace fs = std::filesystem;
using testsupport::BinPath;
using testsupport::RunResult;
using testsupport::SandboxDir;
using testsupport::SourceDir;

namespace {

struct Program {
    const char* name;
    const char* usageLine;  // a line the usage text holds
};
const Program kPrograms[] = {
    {"QVNSyslog", " -install       : Installs registry entries and service entries (WinNT) "},
    {"qvnrpt", "  qvnrpt is a Quorvane utility used to generate reports"},
    {"qvnstat", "  Qvnstat is a Quorvane utility used to generate performance reports"},
    {"mibsift", "Extracts QVN data from MIB files (version 2-20000913)"},
    {"PerfGraph", "  PerfGraph is a Quorvane utility used to generate performance"},
    {"qvnreg", "qvnreg query"},
    {"qvnsim", "usage: qvnsim"},
};

// The names in the working directory, to see that a run left nothing.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

TEST(StandardOptionsTest, HelpPrintsTheUsageAndTouchesNothing) {
    std::string folder = SandboxDir() + "/help";
    fs::create_directories(folder);
    fs::current_path(folder);
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        // After other arguments too; mibsift would once have taken it for a mask.
        using Args = std::vector<std::string>;
        for (const Args& argv : {Args{BinPath(program.name), "--help"},
                                 Args{BinPath(program.name), "-p1", "--help"}}) {
            RunResult result = testsupport::Run(argv, {}, {"DISPLAY=", "WAYLAND_DISPLAY="});
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_NE(result.out.find(program.usageLine), std::string::npos) << result.out;
            EXPECT_EQ(result.err, "");
        }
        EXPECT_EQ(Entries(folder), std::vector<std::string>{});
    }
}

TEST(StandardOptionsTest, VersionNamesTheProgram) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        RunResult result = testsupport::Run({BinPath(program.name), "--version"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out.rfind(std::string(program.name) + " (Quorvane companions) ", 0), 0u)
            << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// Qt says "QStandardPaths: XDG_RUNTIME_DIR not set" at every start without
// one; cron mails that line to the administrator.
TEST(RuntimeFolderTest, PerfGraphStartsQuietlyWithoutXdgRuntimeDir) {
    std::string tmp = std::getenv("TMPDIR");
    fs::create_directories(tmp);
    // -q is refused: without a display the usage box goes to standard error.
    RunResult result = testsupport::Run({BinPath("PerfGraph"), "-q"}, {},
                           {"XDG_RUNTIME_DIR=", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("Invalid argument: q: PerfGraph.exe\n", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find("XDG_RUNTIME_DIR"), std::string::npos) << result.err;
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
}

TEST(ManPageTest, EveryPageRendersWithoutWarnings) {
    if (!fs::exists("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(SourceDir() + "/docs/man"))
        pages.push_back(entry.path());
    ASSERT_EQ(pages.size(), 7u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        RunResult result = testsupport::Run(
            {"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", page}, {}, {"MANWIDTH=80"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find("NAME"), std::string::npos);
        EXPECT_NE(result.out.find("EXIT STATUS"), std::string::npos);
    }
}

// Runs the completion for `words` (the last one is being completed) and
// returns what bash offers, one a line.
std::string Complete(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"/bin/bash", "-c",
                                  "source \"$QVN_COMPLETION\"\n"
                                  "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; "
                                  "COMP_POINT=${#COMP_LINE}\n"
                                  "_qvn_complete \"$1\"; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                  "completion"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::string path = std::string("PATH=") + std::getenv("QVN_BIN_DIR") + ":/usr/bin:/bin";
    std::string script = "QVN_COMPLETION=" + SourceDir() + "/packaging/completion/quorvane";
    RunResult result = testsupport::Run(argv, {}, {script, path});
    EXPECT_EQ(result.err, "");
    return result.out;
}

TEST(CompletionTest, ValuesFollowTheirOptionLetter) {
    struct Row {
        std::vector<std::string> words;
        std::string offered;
    };
    const Row rows[] = {
        {{"qvnrpt", "-rs"}, "-rsummary\n"},
        {{"qvnstat", "-r"}, "-rdetail\n-rdow\n-rexport\n"},
        {{"qvnstat", "-o"}, "-oascend\n-odescend\n"},
        {{"PerfGraph", "-Dl"}, "-Dlastw\n-Dlastm\n"},
        {{"QVNSyslog", "-ins"}, "-install \n"},
        {{"qvnsim", "--prefix", ""}, "EV\nST\n"},
        {{"qvnreg", "ex"}, "export\n"},
        {{"qvnreg", "add", "'HKLM\\SOFTWARE\\Keldane\\Quorvane\\L"},
         "'HKLM\\SOFTWARE\\Keldane\\Quorvane\\LogSettings'\n"},
        {{"qvnreg", "add", "x", "/t", "REG_D"}, "REG_DWORD\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words.back());
        EXPECT_EQ(Complete(row.words), row.offered);
    }
}

// Job names come from the job file in INSTALLDIR, report names from the
// report definitions there.
TEST(CompletionTest, PerfGraphOffersJobsAndReportsOfItsInstallation) {
    std::string install = SandboxDir() + "/install";
    fs::create_directories(install);
    testsupport::WriteFile(install + "/perfgraph.ini",
                           "[Daily]\r\nARGS=-rqvnstatdaily.rpt\r\n[LastCommandLine]\nARGS=-x\n"
                           "[Main site]\nARGS=-mMain\n");
    testsupport::WriteFile(install + "/qvnstatdaily.rpt", "");
    testsupport::WriteFile(install + "/qvnstatdow.rpt", "");
    RunResult set = testsupport::Run({BinPath("qvnreg"), "add", "HKLM\\SOFTWARE\\Keldane\\Quorvane",
                                      "/v", "INSTALLDIR", "/d", install, "/f"});
    ASSERT_EQ(set.exitCode, 0) << set.err;

    EXPECT_EQ(Complete({"PerfGraph", ""}), "Daily\nLastCommandLine\nMain\\ site\n");
    EXPECT_EQ(Complete({"PerfGraph", "Ma"}), "Main\\ site\n");
    EXPECT_EQ(Complete({"PerfGraph", "-r"}), "-rqvnstatdaily.rpt\n-rqvnstatdow.rpt\n");
    // A job name is the whole command line: nothing after the first word.
    EXPECT_EQ(Complete({"PerfGraph", "Daily", ""}), "\n");
}

}  // namespace
