// Word for Windows export: a Word 97 binary document (streams
// "WordDocument" and "1Table" in an OLE2 compound file) with the title, the
// summary line, and per device a heading and its table as a real Word
// table. Text in code page 1252. Charts are not carried: pictures in the
// binary format are a subject of their own; the RTF export has them.
#pragma once

#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

// The whole .doc file. False with a message in *error.
bool WordFile(const ReportDocument& document, std::string* bytes, std::string* error);

bool WriteWordReport(const ReportDocument& document, const std::string& path, std::string* error);

}  // namespace reportengine
