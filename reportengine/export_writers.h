// Writing a finished report to a file: HTML (index.html with the charts as
// SVG files beside it), PDF (vector, the same pages as the preview),
// comma- and tab-separated values, text and paginated text.
//
// Each writer returns true when the whole file was written, else false with
// a message in *error. They create the directory that is to hold the file.
#pragma once

#include <string>
#include <vector>

#include "reportengine/report_model.h"

namespace reportengine {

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

// The lines of the text report (without line ends).
std::vector<std::string> TextReportLines(const ReportDocument& document);
// The rows of the separated-values export, header first.
std::vector<std::vector<std::string>> TableRows(const ReportDocument& document);
// HTML with &, <, >, " escaped.
std::string EscapeHtml(const std::string& text);

}  // namespace reportengine
