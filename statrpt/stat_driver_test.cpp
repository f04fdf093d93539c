// Tests of qvnstat's command line and whole runs of the built program:
// usage, messages and exit codes, golden reports of a small log, and the
// default log merged from weekly files found through the registry.
#include "statrpt/stat_driver.h"

#include <gtest/gtest.h>

#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "testsupport/report_date.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::BinPath;
using testsupport::ReadFile;
using testsupport::RunResult;

// Checks option parsing by direct calls and everything else by running the built qvnstat as a
// child process, comparing its exit code and output with literals or with files under testdata.
// The direct calls share the global sortAscending, so they put it back to true. The later tests
// write their own logs and registry file, then look at what the program prints and leaves on disk.
std::string TestData(const std::string& name) { return testsupport::SourceDir() + "/statrpt/testdata/" + name; }

// The program's path goes in front of the arguments, so the tests list only what a user would type
// after the name.
RunResult Qvnstat(std::vector<std::string> args) {
    args.insert(args.begin(), BinPath("qvnstat"));
    return testsupport::Run(args);
}

// Runs the same two steps as RunQvnstat. sortAscending is set to true first because
// ApplyStatDefaults can only clear it, and an earlier "descend" would otherwise carry over.
StatRun Options(const std::vector<std::string>& args) {
    StatRun run;
    std::string invalid;
    EXPECT_EQ(ReadStatOptions(run, args, invalid), OptionsOutcome::run);
    sortAscending = true;
    ApplyStatDefaults(run);
    return run;
}

TEST(ReadStatOptionsTest, ValuesAndDefaults) {
    // "plain" has no switch character and must be ignored; "/s" shows that a slash works like a
    // dash.
    StatRun all = Options({"-tMine", "-dsw.*", "plain", "/s20010105", "-e2001", "-rdow", "-lx.tab"});
    EXPECT_EQ(all.mapPattern, ".");
    EXPECT_EQ(all.title, "ALL Maps");  // replaces the -t title
    EXPECT_EQ(all.devicePattern, "sw.*");
    EXPECT_EQ(all.startDate, 20010105);
    EXPECT_EQ(all.startText, "20010105");
    // A short date is kept as typed. Only PrepareDefaultLog widens it, and only in the text.
    EXPECT_EQ(all.endDate, 2001);
    EXPECT_EQ(all.reportName, "dow");
    EXPECT_EQ(all.logFileName, "x.tab");

    // Given twice, the option must hold one value and not the two joined.
    StatRun sub = Options({"-mMain\\Sub", "-mMain\\Sub"});
    EXPECT_EQ(sub.mapPattern, "Main.Sub");
    EXPECT_EQ(sub.title, "Main\\Sub");

    // Each value is longer than its limit: 300 characters for the map and title, 37 for the sort
    // mode.
    StatRun cut = Options({"-m" + std::string(300, 'm'), "-t" + std::string(300, 't'),
                           "-oDescend" + std::string(30, 'x')});
    EXPECT_EQ(cut.mapPattern.size(), 259u);
    EXPECT_EQ(cut.title.size(), 199u);
    EXPECT_EQ(cut.sortMode.size(), 19u);
    EXPECT_TRUE(sortAscending);  // the letter case of "descend" counts

    // "descend" is found anywhere in the value, even after "ascend".
    Options({"-oascend,descend"});
    EXPECT_FALSE(sortAscending);
    // Restored for whichever test runs next in this process.
    sortAscending = true;
}

TEST(ReadStatOptionsTest, UsageAndInvalidArguments) {
    // For usage rows the invalid text stays empty, since only an unknown letter sets it. Letters
    // are case-sensitive, so "-MMain" is unknown although "-mMain" is not.
    struct Row {
        std::vector<std::string> args;
        OptionsOutcome outcome;
        const char* invalid;
    } rows[] = {
        {{"-?"}, OptionsOutcome::usage, ""},
        {{"/?"}, OptionsOutcome::usage, ""},
        {{"?anything"}, OptionsOutcome::usage, ""},
        {{"-cexport"}, OptionsOutcome::invalid, "-cexport"},
        {{"-MMain"}, OptionsOutcome::invalid, "-MMain"},
        {{"-"}, OptionsOutcome::invalid, "-"},
        {{"/"}, OptionsOutcome::invalid, "/"},
        {{"-x", "-?"}, OptionsOutcome::invalid, "-x"},  // first come, first served
        {{"-?", "-x"}, OptionsOutcome::usage, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        StatRun run;
        std::string invalid;
        EXPECT_EQ(ReadStatOptions(run, row.args, invalid), row.outcome);
        EXPECT_EQ(invalid, row.invalid);
    }
}

TEST(QvnstatTest, UsageText) {
    // The bare "?" must work without a switch character.
    for (const char* ask : {"-?", "/?", "?"}) {
        RunResult r = Qvnstat({ask});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, ReadFile(TestData("usage.txt")));
    }
}

TEST(QvnstatTest, FailuresExitWithOne) {
    // The rows fail at successive stages: options, period check, opening the log, finding the map,
    // and choosing the report. The last one exits with 1 and prints nothing.
    struct Row {
        std::vector<std::string> args;
        const char* out;
    } rows[] = {
        {{"-cexport"}, "Invalid argument -cexport\n"},
        {{"-e20010101", "-s20010105"}, "Invalid date range Start=20010105 End=20010101\n"},
        {{"-labsent.tab"}, "Qvn Report Failed:Failed to read absent.tab\n"},
        {{"-l" + TestData("small.tab"), "-mNowhere"},
         "Qvn Report Failed: Log contains no statistics for this map! Nowhere\n"},
        {{"-l" + TestData("small.tab"), "-rcexport"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        RunResult r = Qvnstat(row.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, row.out);
    }
    // No temporary file is left behind by any of them.
    EXPECT_TRUE(platform::ListMatching(platform::TempDirectory() + "qvn*").empty());
}

TEST(QvnstatTest, GoldenReportsOfSmallLog) {
    struct Row {
        std::vector<std::string> args;
        const char* golden;
    } rows[] = {
        {{"-rdetail", "-tSmall log"}, "small.detail.txt"},
        {{"-rdow", "-odescend"}, "small.dow.txt"},
        {{"-rexport", "-odescend", "-mmain"}, "small.export.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        std::vector<std::string> args = row.args;
        // Naming a log of its own keeps the registry and the merge out of these runs.
        args.push_back("-l" + TestData("small.tab"));
        RunResult r = Qvnstat(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // The report carries the time of the run, which differs from the golden file's, so the
        // date is evened out before comparing.
        EXPECT_EQ(testsupport::FixReportDate(r.out), ReadFile(TestData(row.golden)));
        EXPECT_EQ(r.err, "");
    }
    // A successful run must remove its temporary file as well.
    EXPECT_TRUE(platform::ListMatching(platform::TempDirectory() + "qvn*").empty());
}

// Damaged logs and hostile patterns: the run ends with a report or a
// message, never with a crash or a hang.
TEST(QvnstatTest, BadInputRunsToTheEnd) {
    // Starts from a good log, so that the damaged lines sit after records that can be reported.
    std::string log = ReadFile(TestData("small.tab"));
    log += std::string("20010306\t0930\tMain\tbin\x01\xff\t1\t2\t3\t4\n");
    // The count of 11 covers the eight date digits, the tab and "09". The null is added as a char,
    // because a C string would end there and lose the rest of the line.
    log += std::string("20010306\t09", 11) + '\0' + "30\tMain\tnul\t1\n";
    log += "20010306\t0930\tMain\tlong\t" + std::string(100000, '7') + "\n";
    log += "20010306\t0930\t" + std::string(5000, 'M') + "\t" + std::string(5000, 'D') + "\t1\t2\n";
    // The date does not fit in 32 bits and the values are not numbers.
    log += "-99999999999\t-1\tMain\tneg\tx\ty\tz\n";
    // 1e308 is close to the largest double, and the other values exceed 32 bits. The device name
    // "big" is what each report is searched for below, which proves that reading went on past the
    // lines before it.
    log += "20010306\t0930\tMain\tbig\t1e308\t99999999999\t-99999999999\t99999999999\n";
    log += "\t\t\t\n\n\r\n";
    testsupport::WriteFile("bad.tab", log);

    // Unbalanced groups with nested repeats, a costly shape for a backtracking matcher. The loop
    // stops at 312 characters, beyond the 259 that the options keep.
    std::string hostile;
    while (hostile.size() < 300) hostile += "((*(.*|a)*)|*";
    for (const char* report : {"-rdetail", "-rdow", "-rexport"}) {
        SCOPED_TRACE(report);
        // The end date is the largest 32-bit signed number, so the upper limit of the period is
        // tested at its edge.
        RunResult r = Qvnstat({"-lbad.tab", report, "-e2147483647"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_NE(r.out.find("big"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    // The last two patterns fill the limit exactly. A trailing backslash reaches only the device
    // pattern as it is; in the map pattern it becomes ".".
    for (const std::string& pattern : {std::string("router\\"), std::string("router%"), hostile,
                                       std::string(259, '('), std::string(259, '*')}) {
        SCOPED_TRACE(pattern);
        RunResult r = Qvnstat({"-lbad.tab", "-d" + pattern, "-m" + pattern});
        // Either outcome is accepted, because a pattern may match nothing, but an exit code of 1
        // must come with the message for that. A crash would give neither.
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1);
        EXPECT_TRUE(r.exitCode == 0 || r.out.find("Log contains no statistics") != std::string::npos) << r.out;
    }
}

// Weekly files written by the simulator, the log directory from the
// registry: the period's files are merged and reported.
TEST(QvnstatTest, MergesWeeklyFilesNamedByTheRegistry) {
    if (!platform::FileExists(BinPath("qvnsim"))) GTEST_SKIP() << "qvnsim is not built";
    // The final slash matters, as qvnstat appends the file name directly to LogPath.
    const std::string logs = testsupport::SandboxDir() + "/logs/";
    RunResult sim = testsupport::Run({BinPath("qvnsim"), "--dir", logs, "--start", "20010304", "--weeks", "3",
                         "--devices", "3", "--stats-only"});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    testsupport::WriteFile(std::string(std::getenv("QVN_REGISTRY")) + "/system.reg",
                           "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n"
                           "\"LogPath\"=\"" + logs + "\"\n");

    // March 14 to 16 lies within the week that starts on March 11, and its three days give the "3
    // Day Avg" line expected below.
    RunResult r = Qvnstat({"-mMain", "-drouter", "-s20010314", "-e20010316"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("                   Mapname: Main\n"
                         "                   Period: March 14, 2001 to March 16, 2001\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nrouter1\n"), std::string::npos);
    // The simulator also writes switches; the -d pattern must keep them out.
    EXPECT_EQ(r.out.find("switch2"), std::string::npos);
    EXPECT_NE(r.out.find("   3 Day Avg"), std::string::npos) << r.out;

    // Only the week of the start date and the weeks up to the end are merged.
    const std::string merged = ReadFile(logs + "qvnstatdata.tab");
    // The merge takes whole weekly files, so the merged file also holds days outside the period.
    // Leaving those out of the report is the reader's part.
    EXPECT_EQ(merged, ReadFile(logs + "ST-2001-03-11.tab"));

    // A -l naming the merged file asks for the merge as well.
    RunResult again = Qvnstat({"-l" + logs + "qvnstatdata.tab", "-s20010304", "-e20010324", "-rexport"});
    ASSERT_EQ(again.exitCode, 0) << again.out;
    // March 4 to 24 covers all three weeks. The result must be exactly those files in date order,
    // so the merge has to replace the file from the first run and not add to it.
    EXPECT_EQ(ReadFile(logs + "qvnstatdata.tab"),
              ReadFile(logs + "ST-2001-03-04.tab") + ReadFile(logs + "ST-2001-03-11.tab") +
                  ReadFile(logs + "ST-2001-03-18.tab"));
}

}  // namespace
