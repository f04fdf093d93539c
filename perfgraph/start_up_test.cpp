// PerfGraph from the command line, end to end: the built program with the
// test's registry, weekly statistics files from qvnsim or the fixture, and
// the exports read back (pdftotext for PDF).
#include "perfgraph/start_up.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "perfgraph/run_test_setup.h"
#include "testsupport/test_environment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override { setup = PrepareRunSetup(); }
    testsupport::RunResult PerfGraph(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {testsupport::BinPath("PerfGraph")};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::Run(argv);
    }
    std::string Out() { return ReadFile(setup.installDir + "/perfgraph.out"); }
    RunSetup setup;
};

TEST_F(StartUpTest, UsageTextLines) {
    std::string usage = kUsageText;
    EXPECT_EQ(usage.substr(usage.size() - 2), "\n\n");
    EXPECT_NE(usage.find("[-syyyymmdd] [-eyyyymmdd] \n"), std::string::npos);
    EXPECT_NE(usage.find("                To: QVNWEBDIR\\reporttype \n"), std::string::npos);
    EXPECT_NE(usage.find("\n  -rreport     The crystal report"), std::string::npos);
}

TEST_F(StartUpTest, ArgumentErrors) {
    // Interactive: the usage box (printed without a display), nothing saved.
    auto result = PerfGraph({"-q"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(std::string("Invalid argument: q: ") + kUsageText), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.ini"));
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.out"));

    result = PerfGraph({"-?"});
    EXPECT_NE(result.err.find("Command Line Information: PerfGraph.exe\n"), std::string::npos) << result.err;

    // Batch ("-x" alone): the same goes into perfgraph.out.
    result = PerfGraph({"-x", "-q"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Out(), std::string("Invalid argument: q:\n") + kUsageText + "\nArgs: -x -q\n");
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.ini"));
}

TEST_F(StartUpTest, LastWeekPdfFromSimulatedData) {
    // Last week as the program counts it: Sunday to Saturday before this week.
    time_t now = time(nullptr);
    struct tm today;
    localtime_r(&now, &today);
    auto dayText = [&](int back) {
        struct tm day = today;
        day.tm_mday -= back;
        day.tm_hour = 12;
        mktime(&day);
        char text[9];
        strftime(text, sizeof text, "%Y%m%d", &day);
        return std::string(text);
    };
    std::string start = dayText(today.tm_wday + 7), end = dayText(today.tm_wday + 1);
    auto sim = testsupport::Run({testsupport::BinPath("qvnsim"), "--dir", setup.logDir, "--start", start,
                                 "--weeks", "1", "--devices", "3", "--stats-only"});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;

    auto result = PerfGraph({"-rqvnstatdaily.rpt", "-Dlastw", "-x2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string ini = ReadFile(setup.installDir + "/perfgraph.ini");
    EXPECT_NE(ini.find("[LastCommandLine]\nARGS=-rqvnstatdaily.rpt -Dlastw -x2"), std::string::npos) << ini;
    std::string pdf = setup.webDir + "/Reports/qvnstatdaily.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << result.err;
    auto text = testsupport::Run({"/usr/bin/pdftotext", "-layout", pdf, "-"});
    EXPECT_NE(text.out.find("Daily Performance Report: " + start + " - " + end), std::string::npos) << text.out;
    for (const char* device : {"router1", "switch2", "server3"})
        EXPECT_NE(text.out.find(device), std::string::npos) << device;
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.out"));

    // The same through a named job (batch mode), and "-x" for the HTML
    // report over the same simulated weeks.
    testsupport::WriteFile(setup.installDir + "/perfgraph.ini",
                           ini + "\n[LastWeek]\nARGS=-rqvnstatdaily.rpt -Dlastw -x2\n");
    result = PerfGraph({"LastWeek"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    text = testsupport::Run({"/usr/bin/pdftotext", "-layout", setup.webDir + "/Reports/LastWeek.pdf", "-"});
    EXPECT_NE(text.out.find("Daily Performance Report: " + start + " - " + end), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("router1"), std::string::npos);
    result = PerfGraph({"-x"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string html = ReadFile(setup.webDir + "/Reports/qvnstatall/index.html");
    EXPECT_NE(html.find("<h2>switch2</h2>"), std::string::npos);
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.out")) << Out();
}

TEST_F(StartUpTest, ExportHtmlOfTheDefaultReport) {
    auto result = PerfGraph({"-x"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string html = ReadFile(setup.webDir + "/Reports/qvnstatall/index.html");
    EXPECT_NE(html.find("<h1>Comprehensive Performance Report: 19800101 - "), std::string::npos) << html;
    EXPECT_NE(html.find("<h2>server3</h2>"), std::string::npos);
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.out"));
}

TEST_F(StartUpTest, ProgressLineOnlyOnATerminal) {
    // Standard error on a pipe (cron, scripts): nothing but messages.
    auto result = PerfGraph({"-x"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("reading data"), std::string::npos) << result.err;

    // On a terminal: the line, rewritten in place, ends with the final
    // counts (the fixture's four rows).
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "script (util-linux) is needed for a terminal";
    result = testsupport::Run({"/usr/bin/script", "-qfec", testsupport::BinPath("PerfGraph") + " -x", "/dev/null"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find("\r\033[KPerfGraph: reading data: 4 rows, 4 selected\r\n"), std::string::npos)
        << result.out;
    EXPECT_NE(ReadFile(setup.webDir + "/Reports/qvnstatall/index.html").find("<h2>server3</h2>"), std::string::npos);
}

TEST_F(StartUpTest, NamedJobsRunInBatchMode) {
    testsupport::WriteFile(setup.installDir + "/perfgraph.ini",
                           "[Daily]\nARGS=-rqvnstatdaily.rpt -oascend -s20011104 -e20011110 -x8\n"
                           "QUERY={_.MAPNAME} like [\"Main.qvm\"]\n");
    auto result = PerfGraph({"Daily"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(setup.webDir + "/Reports/Daily.csv"),
              "Device,Date,AvgRTT,MaxRTT,MinRTT,%Missed,Samples\r\n"
              "router1,2001/11/04,3.0,6,1,12.50,2\r\n"
              "switch2,2001/11/05,1.5,2,1,0.00,1\r\n");
    // (A job name that is not in the file, or a job without "-x", goes on
    // to the job list window; RunJob's own tests cover its message.)
}

TEST_F(StartUpTest, SavedReportOpensAgainWithoutTheLog) {
    // Device names with quotes, commas, a backslash and letters beyond ASCII
    // (UTF-8 and a stray byte) go into the saved report and come out again.
    for (const auto& entry : fs::directory_iterator(setup.logDir)) fs::remove(entry.path());
    testsupport::WriteFile(setup.logDir + "ST-2001-11-04.tab",
                           "20011104\t0900\tMain.qvm\trou\"ter\", 1\t2.5\t4\t1\t0\n"
                           "20011105\t0905\tMain.qvm\trou\"ter\", 1\t3.25\t6\t2\t25\n"
                           "20011105\t0900\tMain.qvm\tsw\xc3\xbctch\\2\t1.5\t2\t1\t0\n"
                           "20011106\t0900\tBranch.qvm\t\xff odd; 'x'\t0.1\t0.2\t0.1\t100\n");
    const std::string reports = setup.webDir + "/Reports/";
    const std::vector<std::string> period = {"-rqvnstatdaily.rpt", "-s20011104", "-e20011110"};
    std::map<std::string, std::string> fromLog;
    for (const char* format : {"-x3", "-x8", "-x10", "-x15"}) {
        std::vector<std::string> args = period;
        args.push_back(format);
        auto result = PerfGraph(args);
        ASSERT_EQ(result.exitCode, 0) << format << result.err;
    }
    for (const char* suffix : {".rpt", ".csv", ".txt", ".xls"}) fromLog[suffix] = ReadFile(reports + "qvnstatdaily" + suffix);
    ASSERT_NE(fromLog[".csv"].find("\"rou\"\"ter\"\", 1\""), std::string::npos) << fromLog[".csv"];

    // No log and no merged data file left; last week's dates on the command
    // line. The saved report still exports the report it was saved from.
    for (const auto& entry : fs::directory_iterator(setup.logDir)) fs::remove(entry.path());
    fs::remove(setup.dataDir + "/qvnstatdata.tab");
    const std::string saved = setup.installDir + "/saved.rpt";
    fs::rename(reports + "qvnstatdaily.rpt", saved);
    for (const char* format : {"-x3", "-x8", "-x10", "-x15"}) {
        auto result = PerfGraph({"-rsaved.rpt", "-Dlastw", format});
        ASSERT_EQ(result.exitCode, 0) << format << result.err;
    }
    EXPECT_EQ(ReadFile(reports + "saved.rpt"), fromLog[".rpt"]);
    EXPECT_EQ(ReadFile(reports + "saved.csv"), fromLog[".csv"]);
    EXPECT_EQ(ReadFile(reports + "saved.txt"), fromLog[".txt"]);
    EXPECT_EQ(ReadFile(reports + "saved.xls"), fromLog[".xls"]);
    EXPECT_FALSE(fs::exists(setup.installDir + "/perfgraph.out")) << Out();
}

}  // namespace
