// Summarising rows into a report: the measures, the group keys and their
// order.
#include "reportengine/report_model.h"

#include <gtest/gtest.h>

namespace reportengine {
namespace {

// Checks the summary from rows to finished lines, mostly through BuildReport, with
// MeasureAccumulator, FormatMeasure and WeekdayOf also called directly. The definition built here
// asks for seven measures, and their order fixes the indexes by which the first test reads
// line.values. Grouping is the one setting that varies between callers.
ReportDefinition Definition(Grouping group) {
    ReportDefinition d;
    d.title = "T: x";
    d.group = group;
    d.measures = {Measure::kAvg,    Measure::kMax,     Measure::kMin,         Measure::kStdDev,
                  Measure::kMissed, Measure::kSamples, Measure::kAvailability};
    return d;
}

TEST(ReportModelTest, MeasuresOfOneGroup) {
    // The four numbers of a row are avgRtt, maxRtt, minRtt and missed. Each extreme sits in a
    // different row from the other, so both the first-sample branch and the later comparisons are
    // exercised.
    std::vector<StatRow> rows = {
        {"20011105", "1830", "M", "router", 10, 14, 8, 0},
        {"20011105", "1845", "M", "router", 20, 26, 12, 50},
        {"20011105", "1900", "M", "router", 30, 40, 20, 100},
    };
    ReportDocument doc = BuildReport(Definition(Grouping::kDay), "Title", rows);
    // ASSERT ends the test on a mismatch, so the indexing below cannot run past an empty vector.
    ASSERT_EQ(doc.devices.size(), 1u);
    ASSERT_EQ(doc.devices[0].lines.size(), 1u);
    const GroupLine& line = doc.devices[0].lines[0];
    EXPECT_EQ(line.label, "2001/11/05");
    EXPECT_DOUBLE_EQ(line.values[0], 20);   // mean AVGRTT
    EXPECT_DOUBLE_EQ(line.values[1], 40);   // largest MAXRTT
    EXPECT_DOUBLE_EQ(line.values[2], 8);    // smallest MINRTT
    EXPECT_DOUBLE_EQ(line.values[3], 10);   // sample standard deviation of 10, 20, 30
    EXPECT_DOUBLE_EQ(line.values[4], 50);   // %missed
    EXPECT_DOUBLE_EQ(line.values[5], 3);
    EXPECT_DOUBLE_EQ(line.values[6], 50);   // availability
    EXPECT_EQ(doc.rowCount, 3);
}

TEST(ReportModelTest, SingleSampleAndOutOfRangeMissed) {
    MeasureAccumulator sums;
    EXPECT_EQ(sums.Value(Measure::kAvg), 0);  // no samples: zeros, no division
    // A missed figure of 250 makes the raw availability 100 - 250 = -150, which has to come out as
    // 0. One sample also leaves the deviation without a divisor, since n - 1 is 0.
    sums.Add({"20011105", "1830", "M", "d", 12.5, 20, 3, 250});
    EXPECT_EQ(sums.Value(Measure::kStdDev), 0);
    EXPECT_EQ(sums.Value(Measure::kAvailability), 0);  // kept within 0..100
    EXPECT_EQ(FormatMeasure(Measure::kAvg, 12.5), "12.5");
    EXPECT_EQ(FormatMeasure(Measure::kStdDev, 7.2111), "7.21");
    EXPECT_EQ(FormatMeasure(Measure::kSamples, 3), "3");
}

TEST(ReportModelTest, GroupKeysAndOrder) {
    std::vector<StatRow> rows = {
        // query order: devices descending, dates descending
        {"20011112", "2359", "M", "srv2", 1, 1, 1, 0},   // Monday, November, 23h
        {"20011106", "0915", "M", "srv2", 2, 2, 2, 0},   // Tuesday
        {"20011104", "0005", "M", "srv2", 3, 3, 3, 0},   // Sunday, 00h
        {"20010131", "120000", "M", "router", 4, 4, 4, 0},  // HHMMSS time, January, Wednesday
    };
    // The same rows run under each grouping. The srv2 dates descend, so day labels keep that order
    // while weekday and hour labels come out sorted; its three November rows fall together into
    // one month line.
    struct Case {
        Grouping group;
        std::vector<std::string> srv2Labels;
        std::string routerLabel;
    } cases[] = {
        {Grouping::kDay, {"2001/11/12", "2001/11/06", "2001/11/04"}, "2001/01/31"},
        {Grouping::kWeekday, {"Sunday", "Monday", "Tuesday"}, "Wednesday"},
        {Grouping::kMonth, {"November"}, "January"},
        {Grouping::kHour, {"00:00", "09:00", "23:00"}, "12:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GroupingKey(c.group));
        ReportDocument doc = BuildReport(Definition(c.group), "T", rows);
        ASSERT_EQ(doc.devices.size(), 2u);
        EXPECT_EQ(doc.devices[0].device, "srv2");  // devices in query order
        std::vector<std::string> labels;
        for (const auto& line : doc.devices[0].lines) labels.push_back(line.label);
        EXPECT_EQ(labels, c.srv2Labels);
        EXPECT_EQ(doc.devices[1].lines[0].label, c.routerLabel);
    }
}

TEST(ReportModelTest, WeekdayOfDates) {
    // Covers a leap day in a century year, the epoch itself and a later year, then the three
    // rejections: seven characters, a letter among the digits, and month 13.
    struct Case {
        const char* date;
        int weekday;
    } cases[] = {{"20011105", 1}, {"20000229", 2}, {"19700101", 4}, {"20380101", 5},
                 {"2001110", -1}, {"2001x105", -1}, {"20011305", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(WeekdayOf(c.date), c.weekday);
    }
}

}  // namespace
}  // namespace reportengine
