// Data Interchange Format export: the report's table (header row, then one
// row per device and group key) as DIF tuples, numbers as numeric values,
// the title as the table's name. Text in code page 1252, CR LF line ends.
#pragma once

#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

// The whole DIF file.
std::string DifText(const ReportDocument& document);

// Writes DifText to `path`; false with a message in *error.
bool WriteDifReport(const ReportDocument& document, const std::string& path, std::string* error);

}  // namespace reportengine
