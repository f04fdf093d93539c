// qvnrpt as a program: command line, exit codes, golden reports, the
// registry's LogPath and the merge of weekly files written by qvnsim.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "testsupport/log_settings.h"
#include "testsupport/report_date.h"
#include "testsupport/test_environment.h"

namespace {
namespace fs = std::filesystem;
using testsupport::RunResult;

std::string TestData(const std::string& name) {
    return testsupport::SourceDir() + "/eventrpt/testdata/" + name;
}

std::string Program(const std::string& name) { return testsupport::BinPath(name); }

// Takes the arguments by value so that the program's path can be put in front of them without
// touching the caller's list; the table tests reuse their rows for messages.
RunResult Qvnrpt(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), Program("qvnrpt"));
    return testsupport::Run(args, {}, env);
}

// The report date is the time of the run; goldens carry a fixed one.
std::string FixReportDate(const std::string& page) {
    return testsupport::FixReportDate(page, "Mon Mar 12 08:00:00 2001");
}

// Names left in the temporary directory (record files not deleted).
std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::TempDirectory()))
        names.push_back(entry.path().filename().string());
    return names;
}

// Fills the directory with three weeks of event files starting on Sunday 4 March 2001. The seed is
// fixed so that runs are repeatable. A failed ASSERT_EQ leaves this helper but not the test that
// called it.
void Simulate(const std::string& directory) {
    RunResult sim = testsupport::Run({Program("qvnsim"), "--dir", directory, "--start", "20010304",
                         "--weeks", "3", "--devices", "6", "--seed", "3", "--events-only"});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
}
}  // namespace

TEST(QvnrptTest, UsageTextExactly) {
    std::string usage = testsupport::ReadFile(TestData("usage.txt"));
    // Without this check an empty expected text would match a program that printed nothing.
    ASSERT_FALSE(usage.empty());
    for (const char* arg : {"-?", "/?", "?", "?anything"}) {
        RunResult r = Qvnrpt({arg});
        EXPECT_EQ(r.out, usage) << arg;
        EXPECT_EQ(r.exitCode, 0) << arg;
    }
}

TEST(QvnrptTest, CommandLineFailures) {
    // A directory in place of a log: the path exists but must fail with the same message as a
    // missing file.
    fs::create_directory("logdir");
    const std::string log = TestData("events.log");
    struct Row {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{}, "Mandatory argument missing -mmapname\n"},
        {{"-tTitle"}, "Mandatory argument missing -mmapname\n"},
        {{"-m"}, "Mandatory argument missing -mmapname\n"},
        {{"-x"}, "Invalid argument -x\n"},
        {{"-mMap", "-M"}, "Invalid argument -M\n"},
        {{"-"}, "Invalid argument -\n"},
        {{"-mMap", "-s20010310", "-e20010301"}, "Invalid date range Start=20010310 End=20010301\n"},
        {{"-mMap", "-lmissing.log"}, "Report Failed:Failed to read missing.log\n"},
        {{"-mMap", "-llogdir"}, "Report Failed:Failed to read logdir\n"},
        {{"-mMap", "-l" + log}, "Report Failed: Log contains no events for this map! Map\n"},
        {{"-mMap", "-t100%s", "-l" + log},
         "Report Failed: Log contains no events for this map! 100%s\n"},
        {{"-m\\Maps\\Routers", "-l" + log, "-rSummary"}, ""},
        {{"-m\\Maps\\Routers", "-l" + log, "-s20010308"},
         "Report Failed: Log contains no events for this map! \\Maps\\Routers\n"},
    };
    for (const Row& row : rows) {
        std::string name = row.args.empty() ? "(none)" : row.args.back();
        SCOPED_TRACE(name);
        RunResult r = Qvnrpt(row.args);
        EXPECT_EQ(r.out, row.out);
        // Failures are told by the exit code, and their message goes to standard output. The
        // -rSummary row shows why both are checked: it prints nothing at all and still must return
        // 1, while -rsummary in small letters is a valid report.
        EXPECT_EQ(r.exitCode, 1);
        // A run that fails must also clean up after itself, whether it stopped at the arguments or
        // after reading the log.
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    }
}

// Compares whole pages with stored ones. The rows give -e20010307 because an outage still open
// would otherwise be counted up to the time of the run, and the page would change from day to day.
// The map is asked for in small letters.
TEST(QvnrptTest, GoldenReports) {
    const std::string log = "-l" + TestData("events.log");
    struct Row {
        const char* golden;
        std::vector<std::string> args;
    } rows[] = {
        {"detail_name.golden", {"-m\\maps\\routers", log, "-e20010307"}},
        {"detail_score.golden", {"-m\\maps\\routers", log, "-e20010307", "-oscore", "-tCore"}},
        {"summary_name.golden", {"-m\\maps\\routers", log, "-e20010307", "-rsummary"}},
        {"summary_descend.golden",
         {"-m\\maps\\routers", log, "-e20010307", "-rsummary", "-odescend"}},
        {"export.golden", {"-m\\maps\\routers", log, "-e20010307", "-rexport"}},
        // Plain arguments are ignored, -d is accepted, the last option wins.
        {"summary_name.golden",
         {"plain", "-mOther", "-m\\maps\\routers", "-dx", log, "-e20010307", "-rdetail",
          "-rsummary"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        RunResult r = Qvnrpt(row.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // The report date is the one part that still depends on the clock, so it is replaced
        // before comparing.
        EXPECT_EQ(FixReportDate(r.out), testsupport::ReadFile(TestData(row.golden)));
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    }
}

TEST(QvnrptTest, ReportDateIsTheRunsStartInAsctimeForm) {
    RunResult r = Qvnrpt({"-m\\Maps\\Routers", "-l" + TestData("events.log")});
    ASSERT_EQ(r.exitCode, 0);
    size_t at = r.out.find("Report Date: ");
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of the label searched for above. With the label at 100 and the line feed at
    // 137, 137 - 100 - 13 leaves the 24 characters of the date without its line feed.
    std::string date = r.out.substr(at + 13, r.out.find('\n', at) - at - 13);
    // Wed Mar 07 14:05:09 2001, day of the month zero-padded.
    EXPECT_EQ(date.size(), 24u) << date;
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[7], ' ');
    // Position 8 is the first digit of the day. The C library's asctime would put a space there
    // for days 1 to 9, so this tells the two forms apart.
    EXPECT_NE(date[8], ' ');
}

// With an alternate log, outages still open count up to now when no end
// date before today is given.
TEST(QvnrptTest, OpenOutagesOfAnAlternateLogRunToNow) {
    if (!platform::FileExists("/usr/bin/faketime")) GTEST_SKIP() << "faketime is not installed";
    const std::string log = "-l" + TestData("events.log");
    // faketime preloads its library, and a program built with AddressSanitizer refuses to start
    // when another library is loaded before the sanitizer's runtime, unless that check is turned
    // off.
    const std::vector<std::string> env = {"ASAN_OPTIONS=verify_asan_link_order=0",
                                          "FAKETIME_DONT_RESET=1"};
    // No end date, the faked today and a date far ahead must all give the same total: 35:30 and
    // 0:45 make 36:15, shown as 1:12:15 in days, hours and minutes.
    for (const char* end : {"", "-e20010308", "-e20380101"}) {
        SCOPED_TRACE(end);
        std::vector<std::string> args = {"/usr/bin/faketime", "2001-03-08 10:30:00",
                                         Program("qvnrpt"), "-m\\Maps\\Routers", log,
                                         "-rsummary"};
        // The empty case must add no argument, not an empty one.
        if (*end) args.push_back(end);
        RunResult r = testsupport::Run(args, {}, env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // r1 down since 6 March 23:00: 35:30 open plus 45 minutes closed.
        EXPECT_NE(r.out.find(" *Device Downtime                                   2              "
                             "1:12:15\n"),
                  std::string::npos)
            << r.out;
        // Shows that the faked clock really reached the program. The seconds are left out because
        // starting it takes time.
        EXPECT_NE(r.out.find("Report Date: Thu Mar 08 10:30:"), std::string::npos) << r.out;
    }
}

TEST(QvnrptTest, MergesTheWeeklyFilesOfThePeriodFromLogPath) {
    // The closing slash matters: file names are appended directly to this string below.
    const std::string logs = testsupport::SandboxDir() + "/logs/";
    Simulate(logs);
    testsupport::SetLogPath(logs);
    // The period starts and ends in mid-week: 7 March lies in the week of the 4th and 16 March in
    // that of the 11th, so both files are needed whole.
    RunResult r = Qvnrpt({"-mMain.qvm", "-s20010307", "-e20010316", "-rsummary"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("Main.qvm Downtime Summary\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Period: March  7, 2001 to March 16, 2001\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nrouter1\n"), std::string::npos) << r.out;
    // The weeks of Sunday 4 and 11 March, not that of 18 March.
    EXPECT_EQ(testsupport::ReadFile(logs + "QVNEvent.log"),
              testsupport::ReadFile(logs + "EV-2001-03-04.tab") +
                  testsupport::ReadFile(logs + "EV-2001-03-11.tab"));
    // The merged log belongs in the LogPath folder and must not appear in the working directory as
    // well.
    EXPECT_FALSE(platform::FileExists("QVNEvent.log"));
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

TEST(QvnrptTest, WithoutLogPathTheWorkingDirectoryIsUsed) {
    // Removes the setting so that the program has to fall back on the working directory, where the
    // files are then simulated.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings");
    Simulate(".");
    // quorvane.log names the default log whatever its folder.
    RunResult r = Qvnrpt({"-mMain.qvm", "-e20010310", "-lD:\\old\\quorvane.log", "-rexport"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // With no start date and an end on Saturday 10 March, the merge takes in just the first week,
    // so the result equals that one file.
    EXPECT_EQ(testsupport::ReadFile("QVNEvent.log"), testsupport::ReadFile("EV-2001-03-04.tab"));
    EXPECT_NE(r.out.find("\tDOWN\t"), std::string::npos) << r.out;
    // In capitals it is an alternate log, here a missing one.
    r = Qvnrpt({"-mMain.qvm", "-lD:\\OLD\\QUORVANE.LOG"});
    // The message shows the path with its backslashes turned into slashes.
    EXPECT_EQ(r.out, "Report Failed:Failed to read D:/OLD/QUORVANE.LOG\n");
}

// Bytes no monitor writes must not crash or hang a run; the good lines
// around them still make the report.
TEST(QvnrptTest, BadInputStillReports) {
    std::string log;
    // This DOWN and the UP at 10:15 near the end are the good pair for r1; the damaged lines stand
    // between them, so reading has to get past those to complete the outage.
    log += "20010305\t0930\tM\tDOWN\tr1\tip\tNo response\n";
    log += std::string("\x01\x02\xff\xfe\t\x80\t\x7f\n", 9);
    // The length is given because a plain C string would end at the NUL after r2.
    log += std::string("20010305\t0935\tM\tDOWN\tr2\0hidden\tip\tx\n", 37);
    // One line of about 200 KiB, half of it tabs, to go far beyond usual line and field lengths.
    log += std::string(100 * 1024, 'x') + "\t" + std::string(100 * 1024, '\t') + "\n";
    log += "20010305\n\n\t\t\t\n20010305\t\n20010305\t0940\tM\n20010305\t0940\tM\tDOWN\n";
    // Date, time and, in the next line, the missed count are too large for 32 bits.
    log += "99999999999999\t99999999999\tM\tDOWN\tr3\tip\tx\n";
    log += "-99999999999\t0950\tM\tUP\tr1\tip\tmissed 99999999999999\n";
    log += "2001-01-05\t0950\tM\talert\t:\n";
    log += "20010305\t1015\tM\tUP\tr1\tip\tmissed 9\n";
    testsupport::WriteFile("bad.log", log);
    for (const char* report : {"-rdetail", "-rsummary", "-rexport"}) {
        SCOPED_TRACE(report);
        RunResult r = Qvnrpt({"-mM", "-lbad.log", "-e20010307", "-oscore", report});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("r1"), std::string::npos);
        // Sanitizer messages go to standard error, so this catches them even if the report looks
        // right.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    }
}
