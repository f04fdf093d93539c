// The one-pass normalising and reports against the first ones (kept in
// reference_reports), over thousands of generated event logs: damaged
// lines, NUL bytes, carriage returns, lines longer than a piece, device
// names in several letter cases, devices first seen mid-period, records
// without a device, outages still open at the end, periods with and without
// ends, every report and every sort order. Pages, records, periods, device
// lists and results must agree to the byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "eventrpt/detail_report.h"
#include "eventrpt/event_log.h"
#include "eventrpt/memory_output.h"
#include "eventrpt/reference_reports.h"
#include "eventrpt/report_comparison.h"
#include "eventrpt/summary_report.h"
#include "monlog/report_utilities.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace {
const char kMap[] = "\\Maps\\Core";

template <size_t N>
const char* Pick(std::mt19937& random, const char* const (&words)[N]) {
    return words[random() % N];
}

// One event log line, now and then damaged.
std::string RandomLine(std::mt19937& random, int day) {
    // Besides the map and other maps: names that differ from it by a letter
    // or by their letter case only, and one long enough that a line's
    // first three tabs are not within its first 32 bytes.
    static const char* const kMaps[] = {kMap,          kMap,          kMap,
                                        "\\maps\\CORE", "\\Maps\\Edge", "\\Maps\\Cora",
                                        "SVCDOWN",     "svcUp",       "Console",
                                        "",            "\\Maps\\Edge of the network, second floor"};
    static const char* const kKinds[] = {"DOWN", "DOWN", "UP", "UP", "SVCDOWN", "SVCUP",
                                         "alert", "Alert", "down", "Up", "INFO", "EDIT", "load",
                                         ""};
    static const char* const kDevices[] = {"r1", "R1", "r2", "r2", "sw3", "SW3", "User", "user",
                                           "cng", "ACK", "extern", "Access", "", "late9",
                                           "Report1"};
    static const char* const kTexts[] = {
        "No response to poll", "Responding again, missed 3", "missed 12", "missed",
        "missed -4", "HTTP\tnot responding", "HTTP\tmissed 2", "Web\tmissed 1", "Web \tdown",
        "SMTP\tmissed 7", "\tmissed 5", "changed", "deleted host r1", "saved", "Map x loaded",
        "Web server started", "added host", "reset counters on map", "acknowledged host r2",
        "Access table lockout", "The console acknowledged all on map", "created a new map",
        "a\tb\tc", "Report"};
    std::string date = std::to_string(20010303 + day);
    std::string time = platform::Format("%02d%02d%02d", static_cast<int>(random() % 24),
                                        static_cast<int>(random() % 60),
                                        static_cast<int>(random() % 60));
    std::string map = Pick(random, kMaps);
    std::string line;
    switch (random() % 12) {
        case 0:  // a load line: the map loaded, no kind
            line = date + "\t" + time + "\t" + map + "\tMap " + map + " loaded";
            break;
        case 1: {  // an alert: "action :device  : message"
            std::string device = Pick(random, kDevices);
            line = date + "\t" + time + "\t" + map + "\t" + (random() % 2 ? "alert" : "ALERT") +
                   "\tBeep twice :" + device + "  : " + Pick(random, kTexts);
            break;
        }
        case 2:  // a monitor-wide line
            line = date + "\t" + time + "\t" + map + "\t" + Pick(random, kTexts);
            break;
        default:
            line = date + "\t" + time + "\t" + map + "\t" + Pick(random, kKinds) + "\t" +
                   Pick(random, kDevices) + "\t10.0.0." + std::to_string(random() % 9) + "\t" +
                   Pick(random, kTexts);
    }
    switch (random() % 40) {
        case 0: line.resize(random() % (line.size() + 1)); break;           // cut short
        case 1: line.insert(random() % (line.size() + 1), 1, '\0'); break;  // a NUL byte
        case 2: line.insert(random() % (line.size() + 1), 1, '\r'); break;  // a lone CR
        case 3: line += "\r"; break;                                        // CR LF
        case 4: line += "\t" + std::string(2000 + random() % 3000, 'x'); break;  // long
        case 5: line = "garbage " + line; break;
        case 6: line = "2001-03-05\t" + line; break;  // a date that reads as 2001
        default: break;
    }
    return line + "\n";
}

// A log whose days mostly go forward, sometimes back.
std::string RandomLog(std::mt19937& random) {
    std::string log;
    int lines = static_cast<int>(random() % 60);
    int day = 0;
    for (int i = 0; i < lines; ++i) {
        if (random() % 6 == 0) day += 1;
        if (random() % 25 == 0) day -= 2;
        log += RandomLine(random, day < 0 ? 0 : day);
    }
    return log;
}

// A run as the driver leaves it before normalising.
ReportRun Options(std::mt19937& random) {
    static const char* const kSorts[] = {"", "ascend", "descend", "score", "Score"};
    std::string sortMode = Pick(random, kSorts);
    int32_t startDate = random() % 3 == 0 ? 20010303 + static_cast<int32_t>(random() % 5) : 0;
    int32_t endDate = random() % 3 == 0 ? 20010305 + static_cast<int32_t>(random() % 6) : 0;
    return ComparisonRun(sortMode, startDate, endDate);
}

using Outcome = ReportOutcome;

Outcome Reference(ReportRun run, const std::string& log, const std::string& report,
                  const struct tm& templ) {
    return ReferenceOutcome(std::move(run), log, report, templ);
}

Outcome OnePass(ReportRun run, const std::string& report, const struct tm& templ,
                size_t budget) {
    return OnePassOutcome(std::move(run), "events.log", report, templ, budget);
}

void ExpectSame(const Outcome& slow, const Outcome& fast) {
    EXPECT_EQ(fast.normalised, slow.normalised);
    EXPECT_EQ(fast.reported, slow.reported);
    EXPECT_EQ(fast.page, slow.page);
    EXPECT_EQ(fast.run.devices, slow.run.devices);
    EXPECT_EQ(fast.run.startDate, slow.run.startDate);
    EXPECT_EQ(fast.run.lastDate, slow.run.lastDate);
    EXPECT_EQ(fast.run.sawServiceRestart, slow.run.sawServiceRestart);
    EXPECT_EQ(fast.run.sawMapChange, slow.run.sawMapChange);
    EXPECT_EQ(fast.run.sawAcknowledge, slow.run.sawAcknowledge);
    EXPECT_EQ(fast.run.sawAccessLockout, slow.run.sawAccessLockout);
}

// Sets the sort direction as the driver does, and back afterwards.
struct SortDirection {
    explicit SortDirection(const ReportRun& run) {
        sortAscending = run.sortMode.find("descend") == std::string::npos &&
                        run.sortMode.find("score") == std::string::npos;
    }
    ~SortDirection() { sortAscending = true; }
};
}  // namespace

TEST(OnePassDifferentialTest, ReportsMatchTheFirstReportsOnGeneratedLogs) {
    std::mt19937 random(20010309);
    struct tm templ = platform::LocalTime(platform::Now());
    // How often the generated logs reach the parts worth comparing.
    int pages = 0;
    int openOutages = 0;
    int assumedUps = 0;
    int overflows = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string log = RandomLog(random);
        testsupport::WriteFile("events.log", log);
        ReportRun options = Options(random);
        SortDirection direction(options);
        const char* report = round % 2 ? "detail" : "summary";
        size_t budget = round % 4 < 2 ? 64 : kDetailMemoryBudget;
        SCOPED_TRACE(testing::Message() << "round " << round << " " << report << " sort '"
                                        << options.sortMode << "'\n" << log);
        Outcome slow = Reference(options, log, report, templ);
        Outcome fast = OnePass(options, report, templ, budget);
        ExpectSame(slow, fast);
        if (HasFailure()) break;
        pages += slow.normalised == 0;
        openOutages += slow.page.find(" *") != std::string::npos;
        assumedUps += slow.page.find("UP (assumed)") != std::string::npos;
        overflows += slow.reported;
    }
    EXPECT_GT(pages, 1000);
    EXPECT_GT(openOutages, 200);
    EXPECT_GT(assumedUps, 20);
    EXPECT_EQ(overflows, 0);
}

TEST(OnePassDifferentialTest, ServiceListOverflowsAtTheSameDevice) {
    // Devices with many service outages, some of them after a DOWN that
    // never ends (they do not count), so that some lists overflow and some
    // do not.
    std::mt19937 random(11);
    struct tm templ = platform::LocalTime(platform::Now());
    int overflows = 0;
    for (int round = 0; round < 24; ++round) {
        std::string log;
        int lines = 100 + static_cast<int>(random() % 600);
        for (int i = 0; i < lines; ++i) {
            std::string device = "d" + std::to_string(random() % 3);
            std::string kind = random() % 30 == 0 ? "DOWN" : random() % 3 ? "SVCDOWN" : "SVCUP";
            log += platform::Format("20010305	%04d	%s	%s	%s	ip	%s%d	x\n",
                                    static_cast<int>(i % 2400), kMap, kind.c_str(), device.c_str(),
                                    std::string(300 + random() % 100, 's').c_str(),
                                    static_cast<int>(random() % 50));
        }
        testsupport::WriteFile("events.log", log);
        ReportRun options = Options(random);
        options.startDate = 0;
        options.startFilterActive = false;
        options.endDate = 99999999;
        SortDirection direction(options);
        SCOPED_TRACE(round);
        Outcome slow = Reference(options, log, "summary", templ);
        Outcome fast = OnePass(options, "summary", templ, kDetailMemoryBudget);
        ExpectSame(slow, fast);
        EXPECT_EQ(fast.run.failureText, slow.run.failureText);
        overflows += slow.reported;
    }
    EXPECT_GT(overflows, 3);
    EXPECT_LT(overflows, 21);
}

TEST(OnePassDifferentialTest, RecordFileAndExportMatchTheFirstNormalising) {
    std::mt19937 random(7);
    struct tm templ = platform::LocalTime(platform::Now());
    for (int round = 0; round < 600; ++round) {
        std::string log = RandomLog(random);
        testsupport::WriteFile("events.log", log);
        ReportRun options = Options(random);
        SCOPED_TRACE(testing::Message() << "round " << round << "\n" << log);
        Outcome slow = Reference(options, log, "detail", templ);

        ReportRun run = options;
        int normalised = NormaliseLog(run, "events.log");
        EXPECT_EQ(normalised, slow.normalised);
        EXPECT_EQ(run.devices, slow.run.devices);
        MemoryOutput exported;
        if (normalised == 0) {
            EXPECT_EQ(ExportRecords(run, exported.File()), 0);
            EXPECT_EQ(exported.Text(), slow.records);
        } else {
            std::remove(run.tempPath.c_str());
        }
        if (HasFailure()) break;
    }
}

TEST(OnePassDifferentialTest, ManyDevicesPastTheDeviceIndex) {
    // Enough names to fill the device index, some with tabs inside (alert
    // devices), in several letter cases and coming back later.
    std::mt19937 random(3);
    struct tm templ = platform::LocalTime(platform::Now());
    std::string log;
    for (int i = 0; i < 800; ++i) {
        int n = static_cast<int>(random() % 300);
        std::string device =
            (random() % 2 ? "device-of-a-long-name-" : "DEVICE-of-a-long-name-") + std::to_string(n);
        std::string time = platform::Format("%04d", static_cast<int>(random() % 2400));
        switch (random() % 4) {
            case 0:
                log += "20010305\t" + time + "\t" + kMap + "\talert\tBeep :" + device + "\tx  : m\n";
                break;
            case 1:
                log += "20010305\t" + time + "\t" + kMap + "\tUP\t" + device + "\tip\tmissed " +
                       std::to_string(random() % 9) + "\n";
                break;
            default:
                log += "20010305\t" + time + "\t" + kMap + "\tDOWN\t" + device + "\tip\tx\n";
        }
    }
    testsupport::WriteFile("events.log", log);
    for (const char* sort : {"", "score"}) {
        for (const char* report : {"detail", "summary"}) {
            SCOPED_TRACE(testing::Message() << report << " " << sort);
            ReportRun options = Options(random);
            options.sortMode = sort;
            options.startDate = 0;
            options.startFilterActive = false;
            SortDirection direction(options);
            Outcome slow = Reference(options, log, report, templ);
            Outcome fast = OnePass(options, report, templ, 4096);
            ExpectSame(slow, fast);
        }
    }
}

TEST(OnePassTest, TemporaryFileOnlyWhereTheDetailNeedsIt) {
    // The detail keeps its lines in a temporary file past its memory
    // budget; when the temporary folder cannot be written the run fails as
    // a record file that cannot be written did. The summary needs no file.
    std::string log;
    for (int i = 0; i < 50; ++i)
        log += platform::Format("20010305\t%04d\t%s\tDOWN\tr%d\tip\tNo response\n", i, kMap, i % 7);
    testsupport::WriteFile("events.log", log);
    struct tm templ = platform::LocalTime(platform::Now());
    const struct {
        const char* report;
        size_t budget;
        int result;
        const char* failure;
    } rows[] = {
        {"detail", 64, 1, "Report Failed:Failed to write \\Maps\\Core.out\n"},
        {"detail", kDetailMemoryBudget, 0, "Report Failed:"},
        {"summary", 0, 0, "Report Failed:"},
    };
    std::mt19937 random(1);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.report << " " << row.budget);
        ReportRun run = Options(random);
        run.startDate = 0;
        run.startFilterActive = false;
        setenv("TMPDIR", "/nonexistent-folder", 1);
        Outcome outcome = OnePass(run, row.report, templ, row.budget);
        setenv("TMPDIR", (testsupport::SandboxDir() + "/tmp").c_str(), 1);
        EXPECT_EQ(outcome.normalised, row.result);
        EXPECT_EQ(outcome.run.failureText, row.failure);
    }
}
