// Report definition files (*.rpt): what one report shows. A definition is a
// small text file of "Key=Value" lines after the first line "QVNREPORT 1";
// blank lines and lines starting with '#' or ';' are comments:
//
//   QVNREPORT 1
//   Title=Daily Performance Report: average round-trip time
//   Group=day                      day | weekday | month | hour
//   Measures=avg,max,min,samples   avg max min stddev missed samples availability
//   Chart=line                     line | area | bar | none
//   ChartMeasures=avg              measures drawn in the chart (default: the first)
//
// Rows are always grouped by device first, then by the Group key. The
// title's text before its first ":" is what a caller shows as the report's
// name. A saved report (saved_report.h) is a definition followed by the
// line kSavedRowsLine and the rows it ran on; the definition ends there.
#pragma once

#include <string>
#include <vector>

namespace reportengine {

enum class Grouping { kDay, kWeekday, kMonth, kHour };
enum class Measure { kAvg, kMax, kMin, kStdDev, kMissed, kSamples, kAvailability };
enum class ChartKind { kNone, kLine, kArea, kBar };

struct ReportDefinition {
    std::string title;
    Grouping group = Grouping::kDay;
    std::vector<Measure> measures;
    ChartKind chart = ChartKind::kNone;
    std::vector<Measure> chartMeasures;
};

// The line that ends the definition part of a saved report.
constexpr const char kSavedRowsLine[] = "QVNROWS 1";

// Parses the text of a definition file (up to a kSavedRowsLine line). False, with a message naming the
// line in *error, when the text is not a valid definition.
bool ParseReportDefinition(const std::string& text, ReportDefinition* definition,
                           std::string* error);

// The text of a definition, in the form ParseReportDefinition reads.
std::string FormatReportDefinition(const ReportDefinition& definition);

// Names as they appear in files and column headers.
const char* MeasureKey(Measure measure);      // "avg", "stddev", ...
const char* MeasureHeader(Measure measure);   // "AvgRTT", "StdDeviation", ...
const char* GroupingKey(Grouping group);      // "day", "weekday", ...
const char* GroupingHeader(Grouping group);   // "Date", "Day of Week", ...
const char* ChartKey(ChartKind chart);        // "line", ...

}  // namespace reportengine
