// Tests of qvnsim's command line, and of the built program end to end.
#include "tools/qvnsim/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "testsupport/test_environment.h"

namespace qvnsim {
namespace {

using Args = std::vector<std::string>;

// The built qvnsim: beside this test program when QVN_BIN_DIR is not set.
std::string QvnsimPath() {
    // The variable is tested first because BinPath is meant for the case where it is set.
    // Otherwise the name is appended directly to DirectoryOf, whose result keeps its closing
    // slash.
    if (std::getenv("QVN_BIN_DIR")) return testsupport::BinPath("qvnsim");
    return platform::DirectoryOf(platform::ModuleFileName()) + "qvnsim";
}

TEST(CommandLineTest, AcceptedOptions) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--dir", "logs", "--start", "20010307", "--weeks", "3",
                                  "--maps", "2", "--devices", "7", "--seed", "42",
                                  "--outage-rate", "0.05", "--poll-minutes", "10",
                                  "--events-only"},
                                 line, error))
        << error;
    EXPECT_EQ(line.mode, CommandLine::Mode::simulate);
    // The slash is added while parsing, so that file names can be appended.
    EXPECT_EQ(line.sim.directory, "logs/");
    // 7 March 2001 is a Wednesday: parsing keeps the day as given and does not move it to the
    // Sunday of its week.
    EXPECT_EQ(ToYmd(line.sim.start), 20010307);
    EXPECT_EQ(line.sim.weeks, 3);
    EXPECT_EQ(line.sim.maps, 2);
    EXPECT_EQ(line.sim.devicesPerMap, 7);
    EXPECT_EQ(line.sim.seed, 42u);
    EXPECT_DOUBLE_EQ(line.sim.outageRate, 0.05);
    EXPECT_EQ(line.sim.pollMinutes, 10);
    EXPECT_TRUE(line.sim.writeEvents);
    EXPECT_FALSE(line.sim.writeStats);

    // A fresh object, because parsing does not reset fields that its arguments leave out.
    CommandLine merge;
    ASSERT_TRUE(ParseCommandLine({"--merge", "--dir", "logs\\", "--prefix", "ST", "--from",
                                  "20010307", "--to", "20010309", "--out", "m.tab"},
                                 merge, error))
        << error;
    EXPECT_EQ(merge.mode, CommandLine::Mode::merge);
    // The backslash is turned into a slash, and no second one is added.
    EXPECT_EQ(merge.sim.directory, "logs/");
    EXPECT_EQ(merge.prefix, "ST");
    EXPECT_EQ(merge.outPath, "m.tab");
}

TEST(CommandLineTest, RejectedOptions) {
    // Most rows break one rule each. 30 February has the right form but is no date, 19791231 is
    // one day before the first date allowed, "nan" passes strtod and must fail the range check,
    // and "../EV" would lead out of the directory.
    const Args rows[] = {
        {"--weeks"},
        {"--weeks", "0"},
        {"--weeks", "2x"},
        {"--devices", "-1"},
        {"--start", "20010230"},
        {"--start", "2001-03-04"},
        {"--outage-rate", "1.5"},
        {"--outage-rate", "nan"},
        {"--seed", "-3"},
        {"--poll-minutes", "61"},
        {"--events-only", "--stats-only"},
        {"--bogus"},
        {"--merge", "--dir", "logs"},
        {"--merge", "--prefix", "EV", "--from", "20010307"},
        {"--merge", "--prefix", "EV", "--from", "19791231", "--to", "20010309"},
        {"--merge", "--prefix", "../EV", "--from", "20010307", "--to", "20010309"},
    };
    for (const auto& args : rows) {
        std::string joined;
        for (const auto& arg : args) joined += arg + " ";
        SCOPED_TRACE(joined);
        CommandLine line;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, line, error));
        // A refusal must also give a reason, since the caller has nothing else to print.
        EXPECT_FALSE(error.empty());
    }
}

TEST(QvnsimProgramTest, SimulatesThenMergesAPeriod) {
    std::string qvnsim = QvnsimPath();
    // Three weeks from Sunday 4 March 2001 give files named after 4, 11 and 18 March.
    auto sim = testsupport::Run({qvnsim, "--dir", "logs", "--start", "20010304", "--weeks", "3",
                                 "--seed", "7"});
    ASSERT_EQ(sim.exitCode, 0) << sim.err;
    // 14 March lies in the week of the 11th and 20 March in the week of the 18th. The merge must
    // therefore start before --from, at that week's Sunday, and leave out the file of the 4th.
    auto merge = testsupport::Run({qvnsim, "--merge", "--dir", "logs", "--prefix", "EV", "--from",
                                   "20010314", "--to", "20010320", "--out", "merged.tab"});
    ASSERT_EQ(merge.exitCode, 0) << merge.err;
    EXPECT_EQ(merge.out,
              "Merged 2 weekly file(s) into merged.tab:\n"
              "  logs/EV-2001-03-11.tab\n"
              "  logs/EV-2001-03-18.tab\n");
    // The merged file is the weekly files joined in date order with nothing between them.
    EXPECT_EQ(testsupport::ReadFile("merged.tab"),
              testsupport::ReadFile("logs/EV-2001-03-11.tab") +
                  testsupport::ReadFile("logs/EV-2001-03-18.tab"));
    // The same seed writes the same bytes again.
    auto again = testsupport::Run({qvnsim, "--dir", "again", "--start", "20010304", "--weeks",
                                   "3", "--seed", "7"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // Compares a statistics file, as the merge above covered just the event files.
    EXPECT_EQ(testsupport::ReadFile("again/ST-2001-03-11.tab"),
              testsupport::ReadFile("logs/ST-2001-03-11.tab"));
}

TEST(QvnsimProgramTest, BadArgumentsPrintUsageAndFail) {
    std::string qvnsim = QvnsimPath();
    auto bad = testsupport::Run({qvnsim, "--weeks", "none"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("--weeks must be a whole number"), std::string::npos) << bad.err;
    // After a bad argument the usage text goes to the error output along with the reason; with
    // --help it goes to standard output and the exit code is 0.
    EXPECT_NE(bad.err.find("usage: qvnsim"), std::string::npos);
    auto help = testsupport::Run({qvnsim, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, kUsage);
    // The name differs from the set's in letter case and has "./" before it, yet must be
    // recognised as one of the files to merge.
    auto loop = testsupport::Run({qvnsim, "--merge", "--dir", ".", "--prefix", "EV", "--out",
                                  "./ev-all.tab"});
    EXPECT_EQ(loop.exitCode, 1);
    EXPECT_NE(loop.err.find("would be one of the EV files"), std::string::npos) << loop.err;
    auto missing = testsupport::Run({qvnsim, "--merge", "--dir", "nowhere", "--prefix", "EV"});
    EXPECT_EQ(missing.exitCode, 1);
    // The closing slash comes from parsing, which completes the directory before it is checked.
    EXPECT_NE(missing.err.find("no such directory: nowhere/"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace qvnsim
