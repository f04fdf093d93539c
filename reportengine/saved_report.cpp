// Saved reports: writing the definition and its rows, and reading them back.
#include "reportengine/saved_report.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/text.h"
#include "reportengine/export_file.h"

namespace reportengine {
namespace {

// Writes a report as a definition followed by tab-separated records, and reads it back. The
// records run Title, Samples, then each Device with its Rows, and a closing End with the counts.
// Text fields are escaped so that a tab or line break in a value cannot split a record, and
// numbers are written to read back exactly. Parsing checks the record order, the field counts and
// the totals, and fills the caller's document only when everything fits.
constexpr const char kComment[] =
    "# PerfGraph saved report: a report definition and, after the line QVNROWS 1, the rows it ran on.\n";

// to_chars without a precision gives the shortest text that reads back as the same double, and
// does not depend on the locale. Its longest result fits well within the buffer.
std::string NumberText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The whole field has to be used up: "12x", an empty field or a leading blank is refused.
bool ParseNumber(const std::string& field, double* value) {
    const char* end = field.data() + field.size();
    auto result = std::from_chars(field.data(), end, *value);
    return !field.empty() && result.ec == std::errc() && result.ptr == end;
}

// As ParseNumber, but for whole numbers, and a negative count is refused as well.
bool ParseCount(const std::string& field, long long* value) {
    const char* end = field.data() + field.size();
    auto result = std::from_chars(field.data(), end, *value);
    return !field.empty() && result.ec == std::errc() && result.ptr == end && *value >= 0;
}

// Keeps empty fields, and returns at least one field even for an empty line, so reading fields[0]
// is valid.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The lines of a text, each without its line feed and one carriage return
// before it (a carriage return in a value is always escaped).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Stopping at the end of the text means a final line feed adds no empty line. Blank lines in
    // between are kept, so an index plus one is the line number used in error texts.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Compares the entire trimmed line, so a line that merely contains the marker's text does not
// match.
bool IsRowsLine(const std::string& line) { return platform::Trim(line, " \t\r") == kSavedRowsLine; }

// The definition as a saved report writes it: its title on one line (a
// definition read from a file never has a line break in it).
ReportDefinition SavableDefinition(const ReportDefinition& definition) {
    ReportDefinition copy = definition;
    // Each break becomes one blank, since the definition's title is written without the escapes
    // used for the saved rows.
    for (char& c : copy.title)
        if (c == '\n' || c == '\r') c = ' ';
    copy.title = platform::Trim(copy.title, " \t\r");
    return copy;
}

}  // namespace

std::string EscapeSavedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The cast keeps bytes from 0x80 up out of the control range where char is signed; they
        // are written unchanged, so UTF-8 text stays readable.
        unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                // Two digits in all cases, because UnescapeSavedText reads exactly two: byte 1
                // becomes \x01.
                out += platform::Format("\\x%02X", byte);
            } else {
                out += c;
            }
        }
    }
    return out;
}

bool UnescapeSavedText(const std::string& field, std::string* text) {
    text->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            *text += field[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and makes the field invalid.
        if (++i >= field.size()) return false;
        switch (field[i]) {
        case '\\': *text += '\\'; break;
        case 't': *text += '\t'; break;
        case 'n': *text += '\n'; break;
        case 'r': *text += '\r'; break;
        case 'x': {
            unsigned value = 0;
            // Here i stands on the "x", and both digits must lie inside the field. For the four
            // characters \x41, i is 1 and 1 + 2 = 3 is still below 4.
            if (i + 2 >= field.size()) return false;
            const char* first = field.data() + i + 1;
            auto result = std::from_chars(first, first + 2, value, 16);
            // Both digits must be used, so \x4g fails although from_chars accepts the 4.
            if (result.ec != std::errc() || result.ptr != first + 2) return false;
            *text += static_cast<char>(value);
            // Steps to the second digit; the loop's own increment then moves past it.
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string FormatSavedReport(const ReportDocument& document) {
    std::string out = kComment;
    out += FormatReportDefinition(SavableDefinition(document.definition));
    out += kSavedRowsLine;
    out += "\n";
    out += "Title\t" + EscapeSavedText(document.title) + "\n";
    out += "Samples\t" + std::to_string(document.rowCount) + "\n";
    size_t rows = 0;
    for (const DeviceSection& device : document.devices) {
        out += "Device\t" + EscapeSavedText(device.device) + "\n";
        for (const GroupLine& line : device.lines) {
            out += "Row\t" + EscapeSavedText(line.key) + "\t" + EscapeSavedText(line.label);
            // Measure values come first and chart values after them, with no separator; the reader
            // splits them by the number of measures in the definition.
            for (double value : line.values) out += "\t" + NumberText(value);
            for (double value : line.chartValues) out += "\t" + NumberText(value);
            out += "\n";
            ++rows;
        }
    }
    // The totals let ParseSavedReport notice missing or extra records.
    out += "End\t" + std::to_string(document.devices.size()) + "\t" + std::to_string(rows) + "\n";
    return out;
}

bool ParseSavedReport(const std::string& text, ReportDocument* document, std::string* error) {
    // Everything is collected in a local document, so a failure leaves the caller's one untouched.
    ReportDocument result;
    // The definition is read first because its measure counts decide how many fields a Row must
    // have.
    if (!ParseReportDefinition(text, &result.definition, error)) return false;
    std::vector<std::string> lines = Lines(text);
    size_t index = 0;
    while (index < lines.size() && !IsRowsLine(lines[index])) ++index;
    if (index == lines.size()) {
        *error = "the report holds no saved rows";
        return false;
    }
    size_t number = index + 1;   // line number of lines[index]
    // Captures number by reference, so the message names the line being read at the time of the
    // failure.
    auto fail = [&](const std::string& what) {
        *error = "saved rows line " + std::to_string(number) + ": " + what;
        return false;
    };
    const size_t measures = result.definition.measures.size();
    const size_t chartMeasures = result.definition.chartMeasures.size();
    bool sawTitle = false, sawSamples = false, sawEnd = false;
    size_t rows = 0;
    for (++index; index < lines.size(); ++index) {
        number = index + 1;
        const std::string& line = lines[index];
        if (line.empty()) continue;
        // Blank lines were skipped above, so they may still follow the End line.
        if (sawEnd) return fail("text after the End line");
        std::vector<std::string> fields = SplitTabs(line);
        const std::string& record = fields[0];
        auto unescape = [&](size_t i, std::string* out) {
            if (UnescapeSavedText(fields[i], out)) return true;
            return fail("bad escape in \"" + fields[i] + "\"");
        };
        auto expect = [&](size_t count) {
            if (fields.size() == count) return true;
            return fail(platform::Format("%s has %zu fields, not %zu", record.c_str(), fields.size(), count));
        };
        if (!sawTitle) {
            if (record != "Title") return fail("expected the Title record");
            if (!expect(2) || !unescape(1, &result.title)) return false;
            sawTitle = true;
        } else if (!sawSamples) {
            if (record != "Samples") return fail("expected the Samples record");
            if (!expect(2)) return false;
            if (!ParseCount(fields[1], &result.rowCount)) return fail("\"" + fields[1] + "\" is not a count");
            sawSamples = true;
        } else if (record == "Device") {
            if (!expect(2)) return false;
            DeviceSection section;
            if (!unescape(1, &section.device)) return false;
            result.devices.push_back(std::move(section));
        } else if (record == "Row") {
            // A Row belongs to the last Device read, so there must be one before back() is used
            // below.
            if (result.devices.empty()) return fail("a Row before any Device");
            // With two measures and one chart measure a Row has 3 + 2 + 1 = 6 fields: fields 3 and
            // 4 go to values, field 5 to chartValues.
            if (!expect(3 + measures + chartMeasures)) return false;
            GroupLine group;
            if (!unescape(1, &group.key) || !unescape(2, &group.label)) return false;
            for (size_t i = 3; i < fields.size(); ++i) {
                double value = 0;
                if (!ParseNumber(fields[i], &value)) return fail("\"" + fields[i] + "\" is not a number");
                (i < 3 + measures ? group.values : group.chartValues).push_back(value);
            }
            result.devices.back().lines.push_back(std::move(group));
            ++rows;
        } else if (record == "End") {
            long long devices = 0, count = 0;
            if (!expect(3)) return false;
            // Both counts are parsed before they are compared, and a negative one has been refused
            // by then, so the casts to size_t keep their value.
            if (!ParseCount(fields[1], &devices) || !ParseCount(fields[2], &count) ||
                static_cast<size_t>(devices) != result.devices.size() || static_cast<size_t>(count) != rows)
                return fail(platform::Format("End says %s devices and %s rows, the file has %zu and %zu",
                                             fields[1].c_str(), fields[2].c_str(), result.devices.size(), rows));
            sawEnd = true;
        } else {
            // The record name is escaped again so that control characters in the file do not reach
            // the error text.
            return fail("unknown record \"" + EscapeSavedText(record) + "\"");
        }
    }
    if (!sawEnd) {
        number = lines.size();
        return fail("the saved rows end without their End line (the file is cut short)");
    }
    *document = std::move(result);
    return true;
}

bool HoldsSavedRows(const std::string& text) {
    for (const std::string& line : Lines(text))
        if (IsRowsLine(line)) return true;
    return false;
}

bool IsSavedReportFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Reads line by line and stops at the marker, without loading the rest. A file that cannot be
    // opened gives no lines and so false.
    while (std::getline(in, line))
        if (IsRowsLine(line)) return true;
    return false;
}

bool WriteSavedReport(const ReportDocument& document, const std::string& path, std::string* error) {
    ReportDefinition check;
    // Reads the formatted definition back before the export file is written; a definition that its
    // own parser refuses would give a report that cannot be opened again. The parsed copy itself
    // is not used.
    if (!ParseReportDefinition(FormatReportDefinition(SavableDefinition(document.definition)), &check, error)) {
        *error = "the report cannot be saved: " + *error;
        return false;
    }
    return WriteExportFile(path, FormatSavedReport(document), error);
}

}  // namespace reportengine
