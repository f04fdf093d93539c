// The report as one table of typed cells, the common ground of the
// spreadsheet and data-interchange exports: a title row, a header row, then
// one row per device and group key with the device in the first column.
// Numbers are the values as the report shows them (rounded to the shown
// decimals), so a spreadsheet holds what the printed report says; the days
// of a daily report are date cells.
#pragma once

#include <string>
#include <vector>

#include "reportengine/report_model.h"

namespace reportengine {

struct SheetCell {
    enum Kind { kText, kNumber, kDate };
    Kind kind = kText;
    std::string text;     // kText: UTF-8; otherwise the value as the report shows it
    double number = 0;    // kNumber: the value; kDate: the serial day number
    int decimals = 0;     // kNumber: decimals the report shows
};

using SheetRow = std::vector<SheetCell>;

// Title, header, then the data rows. A report without data has only the
// title and header rows.
std::vector<SheetRow> SheetRows(const ReportDocument& document);

// The number of rows SheetRows gives, without making them.
size_t SheetRowCount(const ReportDocument& document);

// Serial day number of the 1900 date system of spreadsheets (days since
// 1899-12-30: 2001-01-05 is 36896) for a yyyymmdd text; -1 when the text is
// no date from 1900-03-01 on.
long SpreadsheetSerial(const std::string& yyyymmdd);

// The number of columns of the report's table (device, group, measures).
size_t SheetColumnCount(const ReportDocument& document);

}  // namespace reportengine
