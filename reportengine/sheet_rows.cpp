// The report's table as typed cells.
#include "reportengine/sheet_rows.h"

#include <cmath>
#include <cstdlib>

#include "platform/text.h"

namespace reportengine {
namespace {

// The count stored beside the number in a cell, so that an export can show 10 as 10.0 for an
// average. The return after the switch covers a value outside the enumerators.
int Decimals(Measure measure) {
    switch (measure) {
    case Measure::kAvg: return 1;
    case Measure::kMax:
    case Measure::kMin:
    case Measure::kSamples: return 0;
    case Measure::kStdDev:
    case Measure::kMissed:
    case Measure::kAvailability: return 2;
    }
    return 0;
}

SheetCell Text(const std::string& text) {
    SheetCell cell;
    cell.text = text;
    return cell;
}

}  // namespace

long SpreadsheetSerial(const std::string& yyyymmdd) {
    // Length and digits are checked first, so the fixed offsets below stay inside the text.
    if (yyyymmdd.size() != 8) return -1;
    for (char c : yyyymmdd)
        if (c < '0' || c > '9') return -1;
    long y = platform::AtoLN(yyyymmdd.c_str(), 4);
    int m = platform::AtoLN(yyyymmdd.c_str() + 4, 2);
    int d = platform::AtoLN(yyyymmdd.c_str() + 6, 2);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before it indexes kDays. A leap year adds one day to February: 20000229
    // passes, 20010229 does not.
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap)) return -1;
    // Days from civil; 1899-12-30 is day -25569 from 1970-01-01.
    long yy = y - (m <= 2);
    long era = (yy >= 0 ? yy : yy - 399) / 400;
    long yoe = yy - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long serial = era * 146097 + doe - 719468 + 25569;
    // 61 is 1900-03-01. Spreadsheets count a 29 February 1900 that did not exist, so earlier
    // serials would be a day off.
    return serial >= 61 ? serial : -1;
}

size_t SheetColumnCount(const ReportDocument& document) { return 2 + document.definition.measures.size(); }

// The title and header make the two. Keep this in step with SheetRows, which reserves by it.
size_t SheetRowCount(const ReportDocument& document) {
    size_t rows = 2;
    for (const DeviceSection& device : document.devices) rows += device.lines.size();
    return rows;
}

std::vector<SheetRow> SheetRows(const ReportDocument& document) {
    const ReportDefinition& definition = document.definition;
    std::vector<SheetRow> rows;
    rows.reserve(SheetRowCount(document));
    rows.push_back({Text(document.title)});
    SheetRow header = {Text("Device"), Text(GroupingHeader(definition.group))};
    for (Measure m : definition.measures) header.push_back(Text(MeasureHeader(m)));
    rows.push_back(header);
    for (const DeviceSection& device : document.devices) {
        for (const GroupLine& line : device.lines) {
            SheetRow row = {Text(device.device), Text(line.label)};
            // Only a daily report has dates as keys. A key that is no date, such as 2001110x,
            // gives -1 and the cell stays text.
            long serial = definition.group == Grouping::kDay ? SpreadsheetSerial(line.key) : -1;
            if (serial >= 0) {
                row[1].kind = SheetCell::kDate;
                row[1].number = static_cast<double>(serial);
            }
            for (size_t i = 0; i < definition.measures.size(); ++i) {
                SheetCell cell;
                cell.text = FormatMeasure(definition.measures[i], line.values[i]);
                // Read back from the shown text, so a third shown as 0.33 is stored as 0.33. Text
                // without a number reads as 0, which is why the source value is tested for being
                // finite too.
                cell.number = std::strtod(cell.text.c_str(), nullptr);
                cell.decimals = Decimals(definition.measures[i]);
                // A value that is no finite number stays the report's text.
                cell.kind = std::isfinite(cell.number) && std::isfinite(line.values[i]) ? SheetCell::kNumber
                                                                                         : SheetCell::kText;
                row.push_back(cell);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace reportengine
