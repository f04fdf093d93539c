// Report definition files: parsing and writing the "Key=Value" text form.
#include "reportengine/report_definition.h"

#include <sstream>

#include "platform/text.h"

namespace reportengine {
namespace {

// Turns the text of a report definition into a ReportDefinition and back again, with the name
// tables below as the shared vocabulary of both directions. ParseReportDefinition reads line by
// line into a local result, looks values up in the tables without regard to case, and hands the
// result over after the last check has passed. FormatReportDefinition writes the same keys through
// the small lookup functions at the end. An entry changed in a table therefore changes what is
// read and what is written together.
constexpr const char* kMagic = "QVNREPORT 1";

struct MeasureName {
    Measure measure;
    const char* key;
    const char* header;
};
// The key is the word used in definition files, the header the text shown above a table column or
// in a chart legend. Changing a key makes existing files that use it unreadable; changing a header
// affects display alone.
constexpr MeasureName kMeasures[] = {
    {Measure::kAvg, "avg", "AvgRTT"},
    {Measure::kMax, "max", "MaxRTT"},
    {Measure::kMin, "min", "MinRTT"},
    {Measure::kStdDev, "stddev", "StdDeviation"},
    {Measure::kMissed, "missed", "%Missed"},
    {Measure::kSamples, "samples", "Samples"},
    {Measure::kAvailability, "availability", "%Available"},
};

struct GroupName {
    Grouping group;
    const char* key;
    const char* header;
};
constexpr GroupName kGroups[] = {
    {Grouping::kDay, "day", "Date"},
    {Grouping::kWeekday, "weekday", "Day of Week"},
    {Grouping::kMonth, "month", "Month"},
    {Grouping::kHour, "hour", "Hour"},
};

struct ChartName {
    ChartKind chart;
    const char* key;
};
constexpr ChartName kCharts[] = {
    {ChartKind::kNone, "none"},
    {ChartKind::kLine, "line"},
    {ChartKind::kArea, "area"},
    {ChartKind::kBar, "bar"},
};

std::string Trim(const std::string& text) { return platform::Trim(text, " \t\r"); }

// Keeps the order of the list and any repeats, since both decide the columns. An empty item
// between commas matches no key and is refused, but a comma at the very end yields no further
// item, so "avg," reads as just avg. On failure *out may already hold the items before the bad
// one.
bool ParseMeasureList(const std::string& value, std::vector<Measure>* out, std::string* bad) {
    out->clear();
    std::string item;
    std::stringstream in(value);
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        bool found = false;
        for (const auto& m : kMeasures) {
            if (platform::EqualsNoCase(item, m.key)) {
                out->push_back(m.measure);
                found = true;
            }
        }
        if (!found) {
            *bad = item;
            return false;
        }
    }
    // An empty value gives the loop nothing to read, so the message gets a placeholder instead of
    // an empty name.
    if (out->empty()) *bad = "(none)";
    return !out->empty();
}

}  // namespace

bool ParseReportDefinition(const std::string& text, ReportDefinition* definition,
                           std::string* error) {
    ReportDefinition result;
    bool sawMagic = false, sawTitle = false, sawMeasures = false, sawGroup = false;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    // Captures the line counter by reference, so a message names the line being read at that
    // moment. Skipped comments and blank lines count too, which keeps the number equal to the one
    // an editor shows.
    auto fail = [&](const std::string& what) {
        *error = "report definition line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
        // Tested only once the magic line has been seen; a rows line that comes earlier is refused
        // as a wrong first line.
        if (sawMagic && trimmed == kSavedRowsLine) break;   // a saved report's rows follow
        if (!sawMagic) {
            if (trimmed != kMagic) return fail("not a report definition (first line must be \"" +
                                               std::string(kMagic) + "\")");
            sawMagic = true;
            continue;
        }
        // Splits at the first '=' so that a title may contain more of them: "Title=a=b" gives the
        // title "a=b". When a key is repeated, the later line replaces the earlier value.
        size_t eq = trimmed.find('=');
        if (eq == std::string::npos) return fail("expected Key=Value");
        std::string key = Trim(trimmed.substr(0, eq));
        std::string value = Trim(trimmed.substr(eq + 1));
        if (platform::EqualsNoCase(key, "Title")) {
            if (value.empty()) return fail("empty title");
            result.title = value;
            sawTitle = true;
        } else if (platform::EqualsNoCase(key, "Group")) {
            bool found = false;
            for (const auto& g : kGroups) {
                if (platform::EqualsNoCase(value, g.key)) {
                    result.group = g.group;
                    found = true;
                }
            }
            if (!found) return fail("unknown group \"" + value + "\"");
            sawGroup = true;
        } else if (platform::EqualsNoCase(key, "Measures")) {
            std::string bad;
            if (!ParseMeasureList(value, &result.measures, &bad))
                return fail("unknown measure \"" + bad + "\"");
            sawMeasures = true;
        } else if (platform::EqualsNoCase(key, "ChartMeasures")) {
            std::string bad;
            if (!ParseMeasureList(value, &result.chartMeasures, &bad))
                return fail("unknown measure \"" + bad + "\"");
        } else if (platform::EqualsNoCase(key, "Chart")) {
            bool found = false;
            for (const auto& c : kCharts) {
                if (platform::EqualsNoCase(value, c.key)) {
                    result.chart = c.chart;
                    found = true;
                }
            }
            if (!found) return fail("unknown chart \"" + value + "\"");
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    if (!sawMagic) {
        *error = "report definition is empty";
        return false;
    }
    if (!sawTitle || !sawGroup || !sawMeasures) {
        *error = "report definition lacks ";
        *error += !sawTitle ? "Title" : !sawGroup ? "Group" : "Measures";
        return false;
    }
    // Waits until all lines are read because Chart may come before Measures. The front() call
    // relies on sawMeasures, which is set only for a list with at least one entry.
    if (result.chart != ChartKind::kNone && result.chartMeasures.empty())
        result.chartMeasures.push_back(result.measures.front());
    *definition = std::move(result);
    return true;
}

std::string FormatReportDefinition(const ReportDefinition& definition) {
    std::string text = std::string(kMagic) + "\n";
    text += "Title=" + definition.title + "\n";
    text += std::string("Group=") + GroupingKey(definition.group) + "\n";
    auto list = [](const std::vector<Measure>& measures) {
        std::string out;
        for (Measure m : measures) {
            if (!out.empty()) out += ",";
            out += MeasureKey(m);
        }
        return out;
    };
    text += "Measures=" + list(definition.measures) + "\n";
    text += std::string("Chart=") + ChartKey(definition.chart) + "\n";
    // An empty list has to be left out, as the parser refuses "ChartMeasures=" with no value. A
    // default filled in by the parser is written explicitly and reads back the same.
    if (!definition.chartMeasures.empty())
        text += "ChartMeasures=" + list(definition.chartMeasures) + "\n";
    return text;
}

// This and the lookups below return string literals from the tables, which the caller need not
// free, and an empty string for a value that has no entry.
const char* MeasureKey(Measure measure) {
    for (const auto& m : kMeasures)
        if (m.measure == measure) return m.key;
    return "";
}
const char* MeasureHeader(Measure measure) {
    for (const auto& m : kMeasures)
        if (m.measure == measure) return m.header;
    return "";
}
const char* GroupingKey(Grouping group) {
    for (const auto& g : kGroups)
        if (g.group == group) return g.key;
    return "";
}
const char* GroupingHeader(Grouping group) {
    for (const auto& g : kGroups)
        if (g.group == group) return g.header;
    return "";
}
const char* ChartKey(ChartKind chart) {
    for (const auto& c : kCharts)
        if (c.chart == chart) return c.key;
    return "";
}

}  // namespace reportengine
