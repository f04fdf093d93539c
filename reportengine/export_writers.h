// Writing a finished report to a file: the export formats by their format
// module and type, and the writers kept here: HTML (index.html with the
// charts as SVG files beside it), PDF (vector, the same pages as the
// preview), comma- and tab-separated values, text and paginated text. The
// other formats have a file of their own each (dif_writer.h, ...,
// saved_report.h for the engine's own report file).
//
// Each writer returns true when the whole file was written, else false with
// a message in *error. They create the directory that is to hold the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reportengine/report_model.h"

namespace reportengine {

enum class ExportFormat {
    kHtml, kPdf, kDif, kRecordStyle, kRtf, kCsv, kTsv, kText, kPaginatedText,
    kExcel21, kExcel30, kExcel40, kExcel50, kWks, kWk1, kWk3, kWord, kSavedReport,
};

// The export format of a format module ("u2fdif.dll", any case) and type;
// false when this engine has no such format.
bool FindExportFormat(const std::string& module, uint32_t type, ExportFormat* format);

// Writes the report in `format` to `path` (for HTML: the index file).
// `linesPerPage` is for paginated text. False with a message in *error;
// nothing is then left at `path`.
bool WriteExport(const ReportDocument& document, ExportFormat format, const std::string& path,
                 int linesPerPage, std::string* error);

bool WriteHtmlReport(const ReportDocument& document, const std::string& indexPath,
                     std::string* error);
bool WritePdfReport(const ReportDocument& document, const std::string& path, std::string* error);
// delimiter ',' (fields quoted as needed, CRLF line ends) or '\t' (tabs in
// values become blanks).
bool WriteSeparatedValues(const ReportDocument& document, const std::string& path, char delimiter,
                          std::string* error);
// linesPerPage 0: one continuous text. Otherwise every page has exactly
// that many lines (the last one padded with empty lines) and pages are
// separated by a form feed.
bool WriteTextReport(const ReportDocument& document, const std::string& path, int linesPerPage,
                     std::string* error);

// The lines of the text report (without line ends). Line breaks and form
// feeds in the title, device names and labels become blanks.
std::vector<std::string> TextReportLines(const ReportDocument& document);
// The rows of the separated-values export, header first.
std::vector<std::vector<std::string>> TableRows(const ReportDocument& document);
// HTML with &, <, >, " escaped.
std::string EscapeHtml(const std::string& text);

}  // namespace reportengine
