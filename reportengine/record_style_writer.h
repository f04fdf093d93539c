// Record style export ("column of values"): the report's table, header
// first, one record per line with every field left-aligned in a column of
// fixed width and no separator, so a reader takes the fields by position.
// UTF-8 like the other text exports, CR LF line ends.
#pragma once

#include <string>
#include <vector>

#include "reportengine/report_model.h"

namespace reportengine {

// The width of each column in characters: its longest field plus one blank.
std::vector<size_t> RecordStyleWidths(const std::vector<std::vector<std::string>>& rows);

// The whole file. Tabs and line breaks inside a field become blanks.
std::string RecordStyleText(const ReportDocument& document);

bool WriteRecordStyleReport(const ReportDocument& document, const std::string& path, std::string* error);

}  // namespace reportengine
