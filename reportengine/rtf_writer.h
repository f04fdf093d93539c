// Rich Text Format export: the title, the summary line, and per device a
// heading, its chart as a PNG picture and its table as a real RTF table.
// Letter paper with one-inch margins; text in code page 1252, characters
// beyond it as Unicode escapes.
#pragma once

#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

// Text as RTF: \ { } escaped, code page 1252 bytes as \'hh, other
// characters as \uN? (N a signed 16-bit number), tabs as \tab, line breaks
// as blanks.
std::string EscapeRtf(const std::string& text);

// The whole document. Charts are painted with Qt, so this runs where a
// QGuiApplication exists.
std::string RtfText(const ReportDocument& document);

bool WriteRtfReport(const ReportDocument& document, const std::string& path, std::string* error);

}  // namespace reportengine
