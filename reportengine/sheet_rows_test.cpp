// The report's table as typed cells: date serials and the cells' kinds.
#include "reportengine/sheet_rows.h"

#include <gtest/gtest.h>

namespace reportengine {
namespace {

TEST(SheetRowsTest, SpreadsheetSerials) {
    struct Case {
        const char* date;
        long serial;
    } cases[] = {
        {"20010105", 36896}, {"20010106", 36897}, {"19000301", 61},  {"20000229", 36585},
        {"19000228", -1},    {"20010229", -1},    {"20011301", -1},  {"2001010", -1},
        {"2001o105", -1},    {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SpreadsheetSerial(c.date), c.serial) << c.date;
}

TEST(SheetRowsTest, TitleHeaderThenTypedCells) {
    ReportDefinition d;
    d.group = Grouping::kDay;
    d.measures = {Measure::kAvg, Measure::kMissed};
    std::vector<StatRow> rows = {{"20011105", "1830", "M", "r1", 10.25, 0, 0, 1.0 / 3},
                                 {"2001110x", "1830", "M", "r1", 1, 0, 0, 0}};
    std::vector<SheetRow> sheet = SheetRows(BuildReport(d, "T: x", rows));
    ASSERT_EQ(sheet.size(), 4u);
    EXPECT_EQ(SheetRowCount(BuildReport(d, "T: x", rows)), 4u);
    EXPECT_EQ(sheet[0][0].text, "T: x");
    EXPECT_EQ(sheet[1][2].text, "AvgRTT");
    EXPECT_EQ(sheet[2][1].kind, SheetCell::kDate);
    EXPECT_EQ(sheet[2][1].number, 37200);
    // The values as the report shows them.
    EXPECT_EQ(sheet[2][2].kind, SheetCell::kNumber);
    EXPECT_EQ(sheet[2][2].number, 10.2);
    EXPECT_EQ(sheet[2][3].number, 0.33);
    EXPECT_EQ(sheet[2][3].decimals, 2);
    // A day that is no date stays text.
    EXPECT_EQ(sheet[3][1].kind, SheetCell::kText);
}

}  // namespace
}  // namespace reportengine
