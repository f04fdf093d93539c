// Saved reports: the engine's own export format (format module u2fcr.dll,
// type 0, "*.rpt"). A saved report is the report definition followed by the
// summary the report ran on, so that it opens again as a report and runs
// with no data file. It stays a definition file: ParseReportDefinition
// reads its first part and stops at the line "QVNROWS 1".
//
//   # PerfGraph saved report: ...                 (comment)
//   QVNREPORT 1
//   Title=Daily Performance Report: line chart    the definition, as
//   Group=day                                     FormatReportDefinition
//   Measures=avg,max,min,missed,samples           writes it
//   Chart=line
//   ChartMeasures=avg,max,min
//   QVNROWS 1
//   Title<TAB>Daily Performance Report: 20011105 - 20011111     the run's title
//   Samples<TAB>1234                              rows summarised
//   Device<TAB>router 1                           a device section ...
//   Row<TAB>20011105<TAB>2001/11/05<TAB>15<TAB>26 ...   ... and its lines
//   End<TAB>3<TAB>21                              devices and rows: the file is whole
//
// After "QVNROWS 1" every line is one record of tab-separated fields. A Row
// has the group key, the label, one value per measure and one per chart
// measure. Texts escape "\" as "\\", tab, line feed and carriage return as
// "\t", "\n", "\r" and other control bytes as "\xHH"; every other byte,
// UTF-8 or not, is written as it is. Numbers are written in the shortest
// form that reads back to the same double ("inf" and "nan" included). So a
// saved report reads back exactly as it was written.
#pragma once

#include <string>

#include "reportengine/report_model.h"

namespace reportengine {

// The whole saved report file.
std::string FormatSavedReport(const ReportDocument& document);

// Reads a saved report back. False with a message naming the line in
// *error when the text is no definition, has no rows part, or the rows part
// is damaged or cut short (a missing End line or counts that differ).
bool ParseSavedReport(const std::string& text, ReportDocument* document, std::string* error);

// True when the text has a rows part (a "QVNROWS 1" line), whole or not.
bool HoldsSavedRows(const std::string& text);

// True when the file at `path` is a saved report (reads it only up to its
// rows part); false for a plain definition or a file that cannot be read.
bool IsSavedReportFile(const std::string& path);

// Writes FormatSavedReport to `path` whole or not at all; false with a
// message in *error.
bool WriteSavedReport(const ReportDocument& document, const std::string& path, std::string* error);

// A text in the escaped form of the rows part, and back (false for a bad
// escape).
std::string EscapeSavedText(const std::string& text);
bool UnescapeSavedText(const std::string& field, std::string* text);

}  // namespace reportengine
