/*
 * Feeds hand-written log lines through the normaliser and compares what comes out with expected
 * text. Most tests start from FreshRun, pass lines in order through NormaliseLines, and then check
 * the records written as well as the devices, dates and flags left in the returned run. Order
 * matters, because the period filter and the device list carry state from one line to the next.
 * The NormaliseLog tests go through real files instead, and check the failure text and whether a
 * record file was left for the caller to delete. AsOfStamp and RegisterDevice are called directly.
 */
#include "eventrpt/event_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "eventrpt/memory_output.h"
#include "platform/files.h"
#include "testsupport/test_environment.h"

namespace {
// A run as the driver leaves it before normalising: map "\Maps\Core", no
// start date, no end date.
ReportRun FreshRun() {
    ReportRun run;
    run.mapName = "\\Maps\\Core";
    run.reportTitle = "Core";
    // Above any eight-digit date, so the end filter lets ordinary lines through. A date saturated
    // to 2147483647 is still larger, which is why the row with the date beyond 32 bits writes and
    // registers nothing.
    run.endDate = 99999999;
    run.firstRecordPending = true;
    return run;
}

// The record text together with the run as it stood after the last line, since a line can change
// the run without writing a record.
struct Normalised {
    std::string records;
    ReportRun run;
};

// The run is taken by value, so the caller's copy keeps its starting state and the changes are
// seen only in the result.
Normalised NormaliseLines(ReportRun run, const std::vector<std::string>& lines) {
    MemoryOutput records;
    run.recordFile = records.File();
    for (const std::string& line : lines) NormaliseLine(run, line);
    // Cleared before the run is copied into the result, which would otherwise carry a pointer to
    // the stream of the local `records`.
    run.recordFile = nullptr;
    return {records.Text(), run};
}
}  // namespace

// Times show the two output forms: 093012 becomes the number 930 in a device record, losing
// seconds and leading zero, but 0930 in a monitor-wide record. In the alert "Beep :r1  : link
// flapping" the action is "Beep", the device is r1, and the message keeps one of the two spaces
// before its colon. The expected device list is checked separately from the record, because a line
// may register a device and write nothing, or write a record and register none.
TEST(NormaliseLineTest, RecordsOfEachKind) {
    struct Row {
        const char* name;
        std::string line;
        std::string record;
        std::vector<std::string> devices;
    } rows[] = {
        {"device down, map in other letter case",
         "20010305\t093012\t\\maps\\CORE\tDOWN\tr1\t10.0.0.1\tNo response",
         "r1\t20010305\t930\tDOWN\tNo response\n", {"r1"}},
        {"device up keeps tabs of its text",
         "20010305\t101500\t\\Maps\\Core\tUP\tr1\t10.0.0.1\tmissed 9\textra",
         "r1\t20010305\t1015\tUP\tmissed 9\textra\n", {"r1"}},
        {"service event: detail cut before missed, last field after two tabs",
         "20010305\t1100\t\\Maps\\Core\tSVCUP\tsw\tip\tWeb missed 3\tmissed 3",
         "sw\t20010305\t1100\tSVCUP\tWeb \t\tmissed 3\n", {"sw"}},
        {"kinds down and Up are not DOWN and UP",
         "20010305\t1100\t\\Maps\\Core\tdown\tsw\tip\tHTTP\tgone",
         "sw\t20010305\t1100\tdown\tHTTP\t\tgone\n", {"sw"}},
        {"service event without a last field writes nothing but registers",
         "20010305\t1100\t\\Maps\\Core\tSVCDOWN\tsw\tip\tHTTP", "", {"sw"}},
        {"alert", "20010305\t1200\t\\Maps\\Core\talert\tBeep :r1  : link flapping",
         "r1\t20010305\t1200\tAlert\tBeep\t : link flapping\n", {"r1"}},
        {"ALERT in capitals", "20010305\t1200\t\\Maps\\Core\tALERT\tMail :sw  : full",
         "sw\t20010305\t1200\tAlert\tMail\t : full\n", {"sw"}},
        {"alert of a report device is dropped",
         "20010305\t1200\t\\Maps\\Core\talert\tMail :Report7  : sent", "", {}},
        {"alert without colons has no action and no device",
         "20010305\t1200\t\\Maps\\Core\talert\tplain", "\t20010305\t1200\tAlert\t\tplain\n", {}},
        {"loaded without a kind is a load record for every device",
         "20010305\t080000\t\\Maps\\Core\tMap \\Maps\\Core loaded",
         "\t20010305\t800\tload\tMap \\Maps\\Core loaded\n", {}},
        {"map change on the map", "20010305\t093000\t\\Maps\\Core\tEDIT\tadmin added host r9",
         "CNG\t20010305 0930 admin added host r9 \n", {}},
        {"acknowledge all",
         "20010305\t093000\t\\Maps\\Core\tACK\tThe console acknowledged all on map \\Maps\\Core",
         "ACK\t20010305 0930 The console acknowledged all on map \\Maps\\Core \n", {}},
        {"map saved is dropped", "20010305\t093000\t\\Maps\\Core\tINFO\tMap \\Maps\\Core saved",
         "", {}},
        {"monitor service restart in any letter case",
         "20010305\t020000\tSvcDown\tQuorvane service stopped",
         "EXTERN\t20010305 0200 SvcDown Quorvane service stopped\n", {}},
        {"access lockout", "20010305\t090000\tConsole\tAccess table lockout for guest",
         "ACCESS\t20010305 0900 Access table lockout for guest\n", {}},
        {"new map elsewhere", "20010305\t090000\tConsole\tadmin created a new map \\Maps\\X",
         "CNG\t20010305 0900 admin created a new map \\Maps\\X \n", {}},
        {"host acknowledged elsewhere", "20010305\t090000\tConsole\tadmin acknowledged host r1",
         "ACK\t20010305 0900 admin acknowledged host r1 \n", {}},
        {"device event of another map is dropped",
         "20010305\t090000\t\\Maps\\Other\tDOWN\tx9\tip\tNo response", "", {}},
        {"line ends at its first carriage return",
         "20010305\t093000\t\\Maps\\Core\tDOWN\tr1\tip\tdown\r\tmore\n", "r1\t20010305\t930\tDOWN\tdown\n",
         {"r1"}},
        {"no tab after the date: nothing", "20010305", "", {}},
        {"date 2001-01-05 reads as 2001", "2001-01-05\t0930\t\\Maps\\Core\tDOWN\tr1\tip\tx",
         "r1\t2001\t930\tDOWN\tx\n", {"r1"}},
        {"date beyond 32 bits saturates",
         "99999999999\t0930\t\\Maps\\Core\tDOWN\tr1\tip\tx", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own run, so neither devices nor filter state leak from one row into
        // the next.
        Normalised n = NormaliseLines(FreshRun(), {row.line});
        EXPECT_EQ(n.records, row.record);
        EXPECT_EQ(n.run.devices, row.devices);
    }
}

// Three lines raise one flag each. The acknowledge flag is the counter-check: no line here
// acknowledges anything, so it has to stay false.
TEST(NormaliseLineTest, FlagsFollowTheRecordsWritten) {
    Normalised n = NormaliseLines(
        FreshRun(), {"20010305\t0100\tConsole\tadmin changed map \\Maps\\Core",
                     "20010305\t0200\tSVCUP\tstarted",
                     "20010305\t0300\tConsole\tAccess table lockout for guest"});
    EXPECT_TRUE(n.run.sawMapChange);
    EXPECT_TRUE(n.run.sawServiceRestart);
    EXPECT_TRUE(n.run.sawAccessLockout);
    EXPECT_FALSE(n.run.sawAcknowledge);
}

// The filter is a one-time gate. The lines of the 1st and 4th are dropped, the line of the 6th
// opens the gate, and the line of the 2nd then passes although it lies before the requested start
// of the 5th.
TEST(NormaliseLineTest, StartFilterDropsOnlyUntilTheFirstLineInPeriod) {
    ReportRun run = FreshRun();
    run.startDate = 20010305;
    run.startFilterActive = true;
    Normalised n = NormaliseLines(run, {"20010301\t0100\t\\Maps\\Core\tDOWN\ta\tip\tx",
                                        "20010304\t0100\t\\Maps\\Core\tDOWN\tb\tip\tx",
                                        "20010306\t0100\t\\Maps\\Core\tDOWN\tc\tip\tx",
                                        "20010302\t0100\t\\Maps\\Core\tDOWN\td\tip\tx"});
    EXPECT_EQ(n.run.devices, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(n.run.startDate, 20010306);  // the first line that passed
    // The last date follows the latest line accepted, not the greatest date, so it goes back from
    // the 6th to the 2nd.
    EXPECT_EQ(n.run.lastDate, 20010302);
    EXPECT_FALSE(n.run.startFilterActive);
}

// A line past the end date is skipped without ending the reading: b on the 7th is lost, but c on
// the 6th is still taken. The map change on the 8th must not raise its flag either, since the
// period is applied before a line has any effect.
TEST(NormaliseLineTest, EndFilterDropsLateLinesButReadsOn) {
    ReportRun run = FreshRun();
    run.endDate = 20010306;
    Normalised n = NormaliseLines(run, {"20010305\t0100\t\\Maps\\Core\tDOWN\ta\tip\tx",
                                        "20010307\t0100\t\\Maps\\Core\tDOWN\tb\tip\tx",
                                        "20010306\t0100\t\\Maps\\Core\tDOWN\tc\tip\tx",
                                        // Sets the last date though it writes nothing.
                                        "20010306\t0200\t\\Maps\\Other\tDOWN\tz\tip\tx",
                                        "20010308\t0100\tConsole\tadmin changed map"});
    EXPECT_EQ(n.run.devices, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(n.run.startDate, 20010305);
    EXPECT_EQ(n.run.lastDate, 20010306);
    EXPECT_FALSE(n.run.sawMapChange);
}

TEST(RegisterDeviceTest, NamesInFirstSeenOrderExactCase) {
    ReportRun run = FreshRun();
    for (const char* name : {"r1", "", "R1", "r1", "r"}) RegisterDevice(run, name);
    EXPECT_EQ(run.devices, (std::vector<std::string>{"r1", "R1", "r"}));
    // A tab on both sides of every name lets a whole-name search tell "r" from "r1", which begins
    // with the same letter.
    EXPECT_EQ(run.deviceIndex, "\tr1\tR1\tr\t");
}

// Covers names that no longer fit the index text: they must still be found again through the
// device list, or a repeated name would be listed twice.
TEST(RegisterDeviceTest, DeviceSeenAfterTheIndexIsFullGetsOneEntry) {
    ReportRun run = FreshRun();
    const std::string filler(99, 'x');
    // Each name adds at least 101 characters with its tab, so the limit is reached with fewer
    // devices than short names would need.
    for (int i = 0; run.deviceIndex.size() < kDeviceIndexLimit; ++i)
        RegisterDevice(run, filler + std::to_string(i));
    size_t indexed = run.devices.size();
    std::string indexText = run.deviceIndex;
    RegisterDevice(run, "late");
    RegisterDevice(run, "late");
    // This name was registered while the index still had room, so it must be recognised there and
    // add nothing.
    RegisterDevice(run, filler + "0");
    EXPECT_EQ(run.devices.size(), indexed + 1);
    EXPECT_EQ(run.devices.back(), "late");
    EXPECT_EQ(run.deviceIndex, indexText);
}

TEST(AsOfStampTest, EndOfPeriodOrNow) {
    struct Row {
        const char* endText;
        const char* todayText;
        const char* stamp;
    } rows[] = {
        {"20010307", "20010312", "200103072359"},  // period ended before today
        {"20010312", "20010312", "200103120805"},  // ends today: now
        {"20380101", "20010312", "200103120805"},  // open end
        {"", "20010312", "200103120805"},          // no -e with an alternate log
        {"2001", "20010312", "200103120805"},      // shorter than a date: none
    };
    // The run's time is 08:05, so "0805" also checks that hour and minute are padded to two
    // digits. The row "2001" depends on the length rule: as text it sorts before "20010312" and
    // would otherwise pass for a period already ended.
    for (const Row& row : rows) EXPECT_EQ(AsOfStamp(row.endText, row.todayText, 8, 5), row.stamp)
        << row.endText;
}

// The first two paths fail before a record file exists, so no temporary path is set. The other two
// logs are read to the end and leave a record file, yet still fail: changes.log makes records, but
// none of its lines registers a device.
TEST(NormaliseLogTest, Failures) {
    std::filesystem::create_directory("logdir");
    testsupport::WriteFile("empty.log", "");
    testsupport::WriteFile("changes.log",
                           "20010305\t0100\tConsole\tadmin changed map \\Maps\\Core\n"
                           "20010305\t0200\t\\Maps\\Core\tACK\tThe console acknowledged all on map\n");
    struct Row {
        const char* path;
        const char* failure;
        bool recordFile;
    } rows[] = {
        {"missing.log", "Report Failed:Failed to read missing.log\n", false},
        {"logdir", "Report Failed:Failed to read logdir\n", false},
        {"empty.log", "Report Failed: Log contains no events for this map! Core\n", true},
        {"changes.log", "Report Failed: Log contains no events for this map! Core\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ReportRun run = FreshRun();
        EXPECT_EQ(NormaliseLog(run, row.path), 1);
        EXPECT_EQ(run.failureText, row.failure);
        EXPECT_EQ(!run.tempPath.empty(), row.recordFile);
        if (!run.tempPath.empty()) {
            // A search with rfind limited to position 0 can match only at the start, which makes
            // this a prefix test.
            EXPECT_EQ(run.tempPath.rfind(platform::TempDirectory() + "qvn", 0), 0u) << run.tempPath;
            EXPECT_TRUE(platform::FileExists(run.tempPath));
            // After a failure the record file belongs to the caller, so the test deletes it.
            std::remove(run.tempPath.c_str());
        }
    }
}

TEST(NormaliseLogTest, RecordFileCannotBeCreated) {
    ReportRun run = FreshRun();
    // The log holds a valid device line, so the result 1 can come only from the record file.
    testsupport::WriteFile("one.log", "20010305\t0930\t\\Maps\\Core\tDOWN\tr1\tip\tx\n");
    setenv("TMPDIR", "/nonexistent-folder", 1);
    EXPECT_EQ(NormaliseLog(run, "one.log"), 1);
    // Restored before the checks, because the variable belongs to the whole process and later
    // tests need a usable temporary directory.
    setenv("TMPDIR", (testsupport::SandboxDir() + "/tmp").c_str(), 1);
    EXPECT_EQ(run.failureText, "Report Failed:Failed to write \\Maps\\Core.out\n");
    EXPECT_TRUE(run.tempPath.empty());
}
