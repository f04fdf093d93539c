// Lotus 1-2-3 exports: the report's sheet (title row, header row, one row
// per device and group key; sheet_rows.h) as a WKS (release 1A), WK1
// (release 2) or WK3 (release 3) worksheet. Numbers are number cells with
// the report's decimals; in WKS and WK1 the days of a daily report are date
// cells (MM/DD/YY), in WK3, whose cells carry no format, they stay the
// report's date text. Labels are in the IBM PC code page 437.
#pragma once

#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

enum class LotusVersion { kWks, kWk1, kWk3 };

// Rows a worksheet holds: 2,048 in release 1A, 8,192 in releases 2 and 3.
size_t LotusMaxRows(LotusVersion version);
// Characters a label holds; longer texts are cut.
constexpr size_t kLotusMaxLabel = 240;

// The 10-byte x87 extended float of WK3 number cells, little-endian.
std::string LotusExtended(double value);

// The whole file. False with a message in *error when the report has more
// rows than the worksheet holds.
bool LotusFile(const ReportDocument& document, LotusVersion version, std::string* bytes, std::string* error);

bool WriteLotusReport(const ReportDocument& document, LotusVersion version, const std::string& path,
                      std::string* error);

}  // namespace reportengine
