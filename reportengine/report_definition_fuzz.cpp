// Fuzz target of report definition files and saved reports. A text that
// parses has a title on one line, at least one measure, and chart measures
// when it has a chart; written out by FormatReportDefinition it parses to
// the same definition, and that text is written again unchanged. A text
// that does not parse leaves a message. A text with a rows part is also
// read as a saved report: one that reads back is written by
// FormatSavedReport into a text that reads back to the same report (its
// definition's title on one line), every number to the same double, and is
// written again unchanged.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "reportengine/report_definition.h"
#include "reportengine/same_numbers.h"
#include "reportengine/saved_report.h"

namespace {

using reportengine::ChartKind;
using reportengine::ReportDefinition;
using reportengine::ReportDocument;

// Ends the run, naming the line of the check that failed.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

bool Same(const ReportDefinition& a, const ReportDefinition& b) {
    return a.title == b.title && a.group == b.group && a.measures == b.measures && a.chart == b.chart &&
           a.chartMeasures == b.chartMeasures;
}

bool SameReport(const ReportDocument& a, const ReportDocument& b) {
    if (!Same(a.definition, b.definition) || a.title != b.title || a.rowCount != b.rowCount ||
        a.devices.size() != b.devices.size())
        return false;
    for (size_t d = 0; d < a.devices.size(); ++d) {
        const auto& x = a.devices[d];
        const auto& y = b.devices[d];
        if (x.device != y.device || x.lines.size() != y.lines.size()) return false;
        for (size_t l = 0; l < x.lines.size(); ++l) {
            if (x.lines[l].key != y.lines[l].key || x.lines[l].label != y.lines[l].label ||
                !SameNumbers(x.lines[l].values, y.lines[l].values) ||
                !SameNumbers(x.lines[l].chartValues, y.lines[l].chartValues))
                return false;
        }
    }
    return true;
}

void CheckSavedReport(const std::string& text) {
    ReportDocument document;
    std::string error;
    if (!reportengine::ParseSavedReport(text, &document, &error)) {
        Check(!error.empty());
        return;
    }
    const std::string written = reportengine::FormatSavedReport(document);
    ReportDocument again;
    Check(reportengine::ParseSavedReport(written, &again, &error));
    // A saved report writes its definition's title on one line: a carriage
    // return inside it (the only line break a definition's title can hold)
    // becomes a blank.
    for (char& c : document.definition.title)
        if (c == '\r' || c == '\n') c = ' ';
    document.definition.title = platform::Trim(document.definition.title, " \t\r");
    Check(SameReport(document, again));
    Check(reportengine::FormatSavedReport(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (reportengine::HoldsSavedRows(text)) CheckSavedReport(text);
    ReportDefinition definition;
    std::string error;
    if (!reportengine::ParseReportDefinition(text, &definition, &error)) {
        Check(!error.empty());
        return 0;
    }
    Check(!definition.title.empty() && definition.title.find('\n') == std::string::npos);
    Check(!definition.measures.empty());
    Check(definition.chart == ChartKind::kNone || !definition.chartMeasures.empty());

    const std::string written = reportengine::FormatReportDefinition(definition);
    ReportDefinition again;
    Check(reportengine::ParseReportDefinition(written, &again, &error));
    Check(Same(definition, again));
    Check(reportengine::FormatReportDefinition(again) == written);
    return 0;
}
