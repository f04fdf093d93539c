// Tests of the day-of-week report's weekday lines.
#include "statrpt/weekday_report.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/test_environment.h"

namespace {

// Feeds tab-separated records in the given order through the Add that works out the weekday
// itself, without the cache. The fields after the first are date, time, average, maximum, minimum
// and missed. A line that fails to parse fails the test but does not stop it.
std::string DeviceLines(const std::vector<std::string>& lines) {
    WeekdayDeviceReport report;
    for (const std::string& line : lines) {
        StatRecord record;
        EXPECT_TRUE(ParseStatRecord(line, record)) << line;
        report.Add(record);
    }
    return report.Finish();
}

// The part of an empty weekday's line from column 16 on; the tests put the padded day name in
// front.
const char kEmpty[] = "-------------------------------------------------------------------\n";


TEST(RecordWeekdayTest, LocalDateAndTime) {
    EXPECT_EQ(RecordWeekday(20010305, 930), 1);   // Monday
    EXPECT_EQ(RecordWeekday(20010304, 0), 0);     // Sunday
    EXPECT_EQ(RecordWeekday(20010310, 2359), 6);  // Saturday
    EXPECT_EQ(RecordWeekday(20010310, 2400), 0);  // hour 24 is the next day
    testsupport::SetTimeZone("America/New_York");
    // Moving 02:30 an hour either way stays on the same date, so the answer is Sunday however the
    // gap is resolved.
    EXPECT_EQ(RecordWeekday(20010401, 230), 0);   // in the hour the clocks skip
}

TEST(WeekdayDeviceReportTest, MondaysOfTwoWeeks) {
    std::string expected;
    expected += "  Sunday        " + std::string(kEmpty);
    // Both differences are 4, so the deviation is sqrt(32 / 1) = 5.66. The second Monday is
    // counted by Finish.
    expected += "  Monday        12        16         5.66          8      0.00       2          2\n";
    for (const char* day : {"Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
        expected += "  " + std::string(day) + std::string(14 - std::strlen(day), ' ') + kEmpty;
    }
    EXPECT_EQ(DeviceLines({"r\t20010305\t930\t12\t16\t8\t0", "r\t20010312\t930\t12\t16\t8\t0"}), expected);
}

TEST(WeekdayDeviceReportTest, SpreadAndSampleDays) {
    const std::string lines = DeviceLines({
        "r\t20010306\t900\t10\t12\t8\t0",   // Tuesday: spread 5.29
        "r\t20010306\t905\t10\t14\t8\t0",
        "r\t20010306\t910\t10\t16\t8\t3",
        "r\t20010307\t900\t7\t9\t5\t0",     // Wednesday, then an earlier date:
        "r\t20010305\t900\t5\t5\t5\t0",     // Wednesday's run never ended
    });
    // The differences 2, 4 and 6 give sqrt(56 / 2) = 5.29, and 3 missed over 3 samples give 1.00.
    EXPECT_NE(lines.find("  Tuesday       10        14         5.29          8      1.00       1          3\n"),
              std::string::npos) << lines;
    // The next record's date is not later, so no sample day is counted and the column stays blank;
    // a single sample has no deviation.
    EXPECT_NE(lines.find("  Wednesday      7         9         N/A           5      0.00                  1\n"),
              std::string::npos) << lines;
    EXPECT_NE(lines.find("  Monday         5         5         N/A           5      0.00       1          1\n"),
              std::string::npos) << lines;
}

}  // namespace
