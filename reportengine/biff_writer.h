// Excel exports: the report's sheet (title row, header row, one row per
// device and group key) as an Excel 2.1, 3.0 or 4.0 worksheet file (BIFF2,
// BIFF3, BIFF4: a bare record stream) or as the "Book" stream of an
// Excel 5.0 workbook (BIFF5, which compound_file.h wraps into its OLE2
// container). Numbers are number cells with the report's decimals as their
// number format, days are date cells ("yyyy/mm/dd"), texts are in code
// page 1252.
#pragma once

#include <cstdint>
#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

enum class BiffVersion { kBiff2, kBiff3, kBiff4, kBiff5 };

// Rows an Excel sheet of these versions holds.
constexpr size_t kBiffMaxRows = 16384;
// Bytes a label cell holds; longer texts are cut.
constexpr size_t kBiffMaxLabel = 255;

// The record stream. False with a message in *error when the report has
// more rows than a sheet holds.
bool BiffStream(const ReportDocument& document, BiffVersion version, std::string* bytes, std::string* error);

// Writes an Excel 2.1, 3.0 or 4.0 file (BIFF2 to BIFF4) or an Excel 5.0
// file (BIFF5 in an OLE2 compound file). False with a message in *error;
// nothing is then written.
bool WriteExcelReport(const ReportDocument& document, BiffVersion version, const std::string& path,
                      std::string* error);

}  // namespace reportengine
