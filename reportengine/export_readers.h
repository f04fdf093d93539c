// For the export tests: the real programs that read our export files
// (LibreOffice headless with a private profile, Gnumeric's ssconvert,
// python3-xlrd, unrtf, antiword, catdoc), a CSV parser for what they print,
// and the report's table to compare with, cell by cell.
#pragma once

#include <string>
#include <vector>

#include "reportengine/report_model.h"

namespace reportengine {

using TextTable = std::vector<std::vector<std::string>>;

// The sample report of the export tests: two days of one device, one of a
// second, names with a comma, quotes, a tab and non-ASCII letters.
ReportDocument ExportSample(Grouping group = Grouping::kDay);
// The same definition without any rows.
ReportDocument EmptyExportSample();

// The path of an installed reader, or "" (the caller skips with a message).
std::string FindReader(const std::string& program);

// Converts `files` in one LibreOffice call into `outDirectory`, with the
// filter `convertTo` (e.g. "csv:Text - txt - csv (StarCalc):44,34,76,1").
// "" when it ran, else what went wrong. LibreOffice's exit code says
// nothing; the caller checks the files it wrote.
std::string ConvertWithLibreOffice(const std::vector<std::string>& files, const std::string& convertTo,
                                   const std::string& outDirectory, const std::string& inFilter = "");

// RFC 4180 fields, any line end.
TextTable ParseCsv(const std::string& text);

// Compares a table a reader gave with `expected` (TableRows form): equal
// texts, or, where both parse whole as numbers, equal numbers. Failures
// name the row and column.
void ExpectSameTable(const TextTable& read, const TextTable& expected);

// The cells of every <tr> of an HTML text, tags and outer blanks removed,
// &quot; made a quote.
TextTable HtmlTableCells(const std::string& html);

// Each device's table as the document exports show it: its header row
// (group, measures), then one row per group key.
TextTable DeviceTables(const ReportDocument& document);

}  // namespace reportengine
