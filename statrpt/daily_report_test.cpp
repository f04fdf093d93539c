// Tests of the daily report: date texts, day lines and the day average,
// and the report over a temporary file.
#include "statrpt/daily_report.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "statrpt/stat_log_reader.h"
#include "statrpt/stat_tally.h"
#include "testsupport/test_environment.h"

namespace {

// Checks the date texts, the day lines and the whole report against exact expected text, so column
// widths and rounding count as well. Record parses a tab-separated log line as the program does,
// and DeviceLines feeds such records to a fresh report in the order given, then adds what Finish
// returns. The last test goes the full way from a log file through ReadStatLog and the tally to
// the printed report.
StatRecord Record(const std::string& line) {
    StatRecord record;
    EXPECT_TRUE(ParseStatRecord(line, record)) << line;
    return record;
}

std::string DeviceLines(const std::vector<std::string>& lines) {
    DailyDeviceReport report;
    std::string printed;
    for (const std::string& line : lines) printed += report.Add(Record(line));
    return printed + report.Finish();
}

// The short and oversized numbers show the cutting by position: 2147483647 has month 48, hence
// "Unknown", and its numeric form keeps all the remaining digits, 3647, while the long form takes
// only 36 as the day.
TEST(FormatDateTextTest, Styles) {
    struct Row {
        int32_t date;
        const char* numeric;
        const char* longText;
    } rows[] = {
        {20010105, "2001/01/05", "January  5, 2001"},
        {20011231, "2001/12/31", "December 31, 2001"},
        {2001, "2001//", "Unknown  0, 2001"},
        {0, "0//", "Unknown  0, 0"},
        {20011305, "2001/13/05", "Unknown  5, 2001"},
        {2147483647, "2147/48/3647", "Unknown 36, 2147"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.date);
        EXPECT_EQ(FormatDateText(row.date, DateStyle::numeric), row.numeric);
        EXPECT_EQ(FormatDateText(row.date, DateStyle::longText), row.longText);
    }
}

// The spreads are 14 - 10 = 4 and 26 - 20 = 6, so the deviation is sqrt(52 / 1) = 7.21. With a
// single day, Finish adds no average line.
TEST(DailyDeviceReportTest, OneDateGivesNoDayAverage) {
    EXPECT_EQ(DeviceLines({"r\t20010105\t930\t10\t14\t8\t0", "r\t20010105\t1030\t20\t26\t12\t1"}),
              " 2001/01/05           15          20           7.21         10     0.50        2\n");
}

// Three spreads of 2 give sqrt(12 / 2) = 2.45; with 12.9 kept whole it would be 2.86, so this
// column shows the truncation. The last line averages the days, not the samples: (10 + 30) / 2 =
// 20, although the first day has three samples.
TEST(DailyDeviceReportTest, DaysAndTheirAverage) {
    // Three samples on one day, one on the next; MAXRTT 12.9 counts as 12.
    EXPECT_EQ(DeviceLines({"r\t20010105\t900\t10\t12.9\t8\t0", "r\t20010105\t905\t10\t12\t8\t0",
                           "r\t20010105\t910\t10\t12\t8\t3", "r\t20010106\t900\t30\t40\t20\t100"}),
              " 2001/01/05           10          12           2.45          8     1.00        3\n"
              " 2001/01/06           30          40           0.00         20   100.00        1\n"
              "   2 Day Avg          20          26           1.22         14    50.50        2\n");
}

TEST(DailyDeviceReportTest, NoSpreadAndZeroValues) {
    // MAXRTT equal to AVGRTT in every sample: no spread.
    EXPECT_EQ(DeviceLines({"r\t20010105\t900\t10\t10\t10\t0", "r\t20010105\t905\t12\t12\t10\t0"}),
              " 2001/01/05           11          11           0.00         10     0.00        2\n");
    // Negative sums count as 0.
    EXPECT_EQ(DeviceLines({"r\t20010105\t900\t-10\t-10\t-10\t-5"}),
              " 2001/01/05            0           0           0.00          0     0.00        1\n");
}

// Only a date above the previous record's ends a day, so 20010105 after 20010106 joins the open
// day and becomes its date. The day averages are (15 + 30) / 2 = 22.5, printed as 22 because an
// exact half rounds to the even number.
TEST(DailyDeviceReportTest, EarlierDateStaysInTheCurrentDay) {
    // The day's line carries the date of its last record.
    EXPECT_EQ(DeviceLines({"r\t20010106\t900\t10\t10\t10\t0", "r\t20010105\t900\t20\t20\t20\t0",
                           "r\t20010107\t900\t30\t30\t30\t0"}),
              " 2001/01/05           15          15           0.00         15     0.00        2\n"
              " 2001/01/07           30          30           0.00         30     0.00        1\n"
              "   2 Day Avg          22          22           0.00         22     0.00        2\n");
}

TEST(WriteDailyReportTest, DevicesSelectedWithoutRegardToCase) {
    StatRun run;
    run.title = "Main";
    run.mapPattern = ".";
    run.devicePattern = "router";
    run.endDate = kOpenEndDate;
    run.firstRecordPending = true;
    // The text brings its own line feed and the header adds another, which gives the empty line
    // before "Device" in the expected report.
    run.reportDateText = "Fri Jan 05 09:30:00 2001\n";
    // Two records match the pattern, once in each case; the other device and the line without tabs
    // must leave no trace in the report.
    testsupport::WriteFile("st.tab", "20010105\t0930\tM\trouter\t10\t14\t8\t0\n"
                                     "20010105\t0930\tM\tother\t1\t1\t1\t0\n"
                                     "no tab line\n"
                                     "20010105\t1030\tM\tROUTER\t20\t26\t12\t1\n");
    StatTally tally(StatReportKind::daily);
    ASSERT_EQ(ReadStatLog(run, "st.tab", tally), 0) << run.failureText;
    char* text = nullptr;
    size_t size = 0;
    // The stream allocates the text itself; text and size are valid only after the stream is
    // flushed or closed, so fclose comes before the comparison, and the test frees the buffer.
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_EQ(WriteDailyReport(run, tally, out, stderr), 0);
    std::fclose(out);
    // Both names print this same section, since their records are counted together: averages of 10
    // and 20 give 15 over 2 samples.
    const std::string section =
        "                   AvgRTT   AvgMaxRTT   StdDeviation  AvgMinRTT  %Missed  Samples\n"
        " 2001/01/05           15          20           7.21         10     0.50        2\n";
    EXPECT_EQ(std::string(text, size),
              "                         Daily Performance Data\n"
              "                   Mapname: Main\n"
              "                   Period: January  5, 2001 to January  5, 2001\n"
              "                   Report Date: Fri Jan 05 09:30:00 2001\n"
              "\n"
              "Device\n"
              "\n"
              "router\n" + section + "\n"
              "ROUTER\n" + section);
    std::free(text);
    EXPECT_FALSE(platform::FileExists(run.tempPath));  // deleted
}

}  // namespace
