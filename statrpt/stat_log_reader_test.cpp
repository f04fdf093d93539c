// Tests of the statistics log reader: the date filter, the name patterns,
// the temporary records and the device list, over lines and small logs.
#include "statrpt/stat_log_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "monlog/report_utilities.h"
#include "statrpt/stat_export.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A run as the driver leaves it before the reader: all maps, open end.
StatRun PreparedRun(int32_t startDate = 0, int32_t endDate = kOpenEndDate) {
    StatRun run;
    run.mapPattern.assign(1, '.');
    run.title = "ALL Maps";
    run.startDate = startDate;
    run.endDate = endDate;
    run.startCheckPending = startDate != 0;
    run.firstRecordPending = true;
    return run;
}

// The line filter of a run, one line at a time; a kept line gives its
// temporary record.
class LineFilter {
public:
    explicit LineFilter(StatRun& run) : filter(run) {}
    int Filter(const std::string& line, std::string& record) {
        KeptLine kept;
        bool wasKept = false;
        const int result = filter.FilterStatLine(line.data(), line.size(), kept, wasKept);
        record = wasKept ? RecordText(kept) : "";
        return result;
    }

private:
    StatLineFilter filter;
};

std::string Kept(LineFilter& filter, const std::string& line) {
    std::string record;
    EXPECT_EQ(filter.Filter(line, record), 0) << line;
    return record;
}

// The export of the log at `path`: every kept record, by device.
std::string Exported(StatRun& run, const std::string& path) {
    StatTally tally(StatReportKind::exportLines);
    EXPECT_EQ(ReadStatLog(run, path, tally), 0) << run.failureText;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    EXPECT_EQ(WriteStatExport(run, tally, out), 0);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

TEST(FilterStatLineTest, RecordForm) {
    struct Row {
        const char* line;
        const char* record;  // "" when skipped
    } rows[] = {
        {"20010105\t0930\tMain\trouter1\t12.5\t20\t5\t0\n", "router1\t20010105\t930\t12.5\t20\t5\t0\n"},
        {"20010105\t093015\tMain\tr\t1\t2\t3\t4\r\n", "r\t20010105\t930\t1\t2\t3\t4\n"},
        {"2001-01-05\t0930\tMain\tr\t1\t2\t3\t4", "r\t2001\t930\t1\t2\t3\t4\n"},
        {"20010105\t0930\tMain\tr\t", "r\t20010105\t930\t\n"},        // no values: empty rest
        {"20010105\t0930\tMain\tr\t1\t2\t3\t4\t5\tmore", "r\t20010105\t930\t1\t2\t3\t4\t5\tmore\n"},
        {"20010105\t0930\tMain\trouter1", ""},                         // no tab after the device
        {"20010105\t0930\tMain", ""},
        {"", ""},
        {"\n", ""},
        {"no tabs at all", ""},
        {"20010105\t0930\t\tr\t1", ""},                                // empty map name
        {"20010105\t0930\tMain\t\t1", ""},                             // empty device name
        {"20010105\t0930\tMain\tr\x00x\t1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        StatRun run = PreparedRun();
        LineFilter filter(run);
        EXPECT_EQ(Kept(filter, row.line), row.record);
    }
}

TEST(FilterStatLineTest, NamesAreCutTo255) {
    StatRun run = PreparedRun();
    LineFilter filter(run);
    const std::string longName(300, 'd');
    std::string record = Kept(filter, "20010105\t0930\tMain\t" + longName + "\t1\t2\t3\t4");
    EXPECT_EQ(record, std::string(255, 'd') + "\t20010105\t930\t1\t2\t3\t4\n");
    ASSERT_EQ(run.deviceNames.size(), 1u);
    EXPECT_EQ(run.deviceNames[0].size(), 255u);
}

TEST(FilterStatLineTest, StartCheckEndsAtFirstLineInPeriod) {
    StatRun run = PreparedRun(20010101);
    LineFilter filter(run);
    EXPECT_EQ(Kept(filter, "20001231\t0900\tM\told\t1"), "");
    EXPECT_EQ(run.startDate, 20010101);
    EXPECT_NE(Kept(filter, "20010103\t0900\tM\ta\t1"), "");
    EXPECT_EQ(run.startDate, 20010103);  // the period starts at the first line kept
    // After one line at or after the start, earlier dates pass.
    EXPECT_NE(Kept(filter, "20001230\t0900\tM\tb\t1"), "");
    EXPECT_EQ(run.lastDate, 20001230);
}

TEST(FilterStatLineTest, LinesAfterTheEndAreSkippedButReadingGoesOn) {
    StatRun run = PreparedRun(0, 20010105);
    LineFilter filter(run);
    EXPECT_NE(Kept(filter, "20010104\t0900\tM\ta\t1"), "");
    EXPECT_EQ(Kept(filter, "20010106\t0900\tM\ta\t1"), "");
    EXPECT_NE(Kept(filter, "20010105\t0900\tM\ta\t1"), "");
    EXPECT_EQ(run.startDate, 20010104);
    EXPECT_EQ(run.lastDate, 20010105);
}

TEST(FilterStatLineTest, PatternsAndDeviceList) {
    StatRun run = PreparedRun();
    run.mapPattern = "main";
    run.devicePattern = "";
    LineFilter filter(run);
    EXPECT_EQ(Kept(filter, "20010105\t0900\tBranch\trouter\t1"), "");
    EXPECT_NE(Kept(filter, "20010105\t0900\tMAIN.qvm\tRouter\t1"), "");
    EXPECT_EQ(run.devicePattern, ".");
    EXPECT_NE(Kept(filter, "20010105\t0905\tMain\trouter\t1"), "");
    EXPECT_NE(Kept(filter, "20010105\t0910\tMain\tRouter\t1"), "");
    // Spellings that differ in case are two devices.
    EXPECT_EQ(run.deviceList, "\tRouter\trouter\t");
    EXPECT_EQ(run.deviceNames, (std::vector<std::string>{"Router", "router"}));
}

TEST(FilterStatLineTest, FullDeviceListRefusesNewDevices) {
    StatRun run = PreparedRun();
    LineFilter filter(run);
    std::string record;
    int result = 0;
    int devices = 0;
    while (result == 0) {
        // 99-character names: the list holds 1 + 100 per device.
        std::string name = std::to_string(100000 + devices) + std::string(93, 'x');
        result = filter.Filter("20010105\t0900\tM\t" + name + "\t1", record);
        if (result == 0) ++devices;
    }
    EXPECT_EQ(devices, 159);  // 1 + 159 * 100 = 15901 is full
    EXPECT_EQ(run.failureText, "Qvn Report Failed:Buffer overflow. Stat log file to large!");
    // A device already listed is still kept.
    EXPECT_EQ(filter.Filter("20010105\t0900\tM\t" + run.deviceNames[0] + "\t1", record), 0);
    EXPECT_FALSE(record.empty());
}

// Names forgotten by a full name cache are found again: the same lines
// are kept, with the same device numbers.
TEST(StatLineFilterTest, ForgottenNamesKeepTheirDevices) {
    StatRun small = PreparedRun();
    StatRun large = PreparedRun();
    small.devicePattern = large.devicePattern = "r";
    StatLineFilter forgetful(small, 2);
    StatLineFilter remembering(large);
    const char* names[] = {"r1", "x", "R1", "r2", "y", "r1", "r3", "z", "r2", "r1"};
    for (int round = 0; round < 3; ++round) {
        for (const char* name : names) {
            const std::string line = std::string("20010105\t0900\tM") + (round == 1 ? "x" : "") + "\t" + name + "\t1";
            KeptLine a, b;
            bool keptA = false, keptB = false;
            EXPECT_EQ(forgetful.FilterStatLine(line.data(), line.size(), a, keptA), 0);
            EXPECT_EQ(remembering.FilterStatLine(line.data(), line.size(), b, keptB), 0);
            ASSERT_EQ(keptA, keptB) << line;
            if (keptA) {
                EXPECT_EQ(a.device, b.device) << line;
            }
        }
    }
    EXPECT_EQ(small.deviceList, "\tr1\tR1\tr2\tr3\t");
    EXPECT_EQ(small.deviceList, large.deviceList);
}

TEST(ReadStatLogTest, WritesSortedDevicesAndTemporaryRecords) {
    WriteFile("st.tab",
              "20010105\t0930\tMain\tbeta\t1\t2\t3\t4\n"
              "20010105\t0930\tMain\tAlpha\t1\t2\t3\t4\r\n"
              "20010105\t0935\tMain\tgamma\t5\t6\t7\t8\n");
    StatRun run = PreparedRun();
    sortAscending = false;
    const std::string records = Exported(run, "st.tab");
    sortAscending = true;
    EXPECT_EQ(run.deviceNames, (std::vector<std::string>{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(run.deviceList, "\tbeta\tAlpha\tgamma\t");
    EXPECT_EQ(run.tempPath.rfind(testsupport::SandboxDir() + "/tmp/qvn", 0), 0u) << run.tempPath;
    EXPECT_EQ(records,
              "beta\t20010105\t930\t1\t2\t3\t4\n"
              "Alpha\t20010105\t930\t1\t2\t3\t4\n"
              "gamma\t20010105\t935\t5\t6\t7\t8\n");
}

TEST(ReadStatLogTest, Failures) {
    StatTally tally(StatReportKind::daily);
    StatRun missing = PreparedRun();
    EXPECT_EQ(ReadStatLog(missing, "absent.tab", tally), 1);
    EXPECT_EQ(missing.failureText, "Qvn Report Failed:Failed to read absent.tab\n");
    EXPECT_TRUE(missing.tempPath.empty());

    WriteFile("st.tab", "20010105\t0930\tBranch\tr\t1\t2\t3\t4\n");
    StatRun nothing = PreparedRun();
    nothing.mapPattern = "Main";
    nothing.title = "Main";
    EXPECT_EQ(ReadStatLog(nothing, "st.tab", tally), 1);
    EXPECT_EQ(nothing.failureText, "Qvn Report Failed: Log contains no statistics for this map! Main\n");
    EXPECT_FALSE(nothing.tempPath.empty());
}

// Bytes a damaged log can hold: the reader keeps what it can and goes on.
TEST(ReadStatLogTest, DamagedLogs) {
    std::string log;
    log += std::string("20010105\t0930\tMain\tbin\x01\xff\t1\t2\t3\t4\n");
    log += std::string("20010105\t0930\tMain\tnul", 22) + '\0' + "\t1\t2\n";   // cut at the NUL
    log += "20010105\t0930\tMain\tlong\t" + std::string(100000, '9') + "\n"; // read in pieces
    log += "99999999999999\t99999999\tMain\thuge\t1e999\t99999999999\t-5\tx\n";
    log += "\t\t\t\t\t\t\t\n";
    log += "20010106\t0930\tMain\tlast\t1\t2\t3\t4";                          // no final line feed
    WriteFile("st.tab", log);
    StatRun run = PreparedRun();
    run.endDate = 2147483647;
    const std::string records = Exported(run, "st.tab");
    EXPECT_EQ(run.deviceNames,
              (std::vector<std::string>{"bin\x01\xff", "huge", "last", "long"}));
    EXPECT_NE(records.find("huge\t2147483647\t9999\t1e999\t99999999999\t-5\tx\n"), std::string::npos);
}

}  // namespace
