// Fixed-width records of the report's table.
#include "reportengine/record_style_writer.h"

#include <algorithm>

#include "reportengine/code_page.h"
#include "reportengine/export_file.h"
#include "reportengine/export_writers.h"

namespace reportengine {
namespace {

// Characters, not bytes, so a name with "ü" keeps its columns in place.
size_t Characters(const std::string& text) { return DecodeText(text).size(); }

// Each character is replaced by one blank, so a CR LF becomes two and the field keeps its length.
// A line break left in would split the record.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

std::vector<size_t> RecordStyleWidths(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the list grows to the longest one.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Characters(row[i]));
    }
    // The extra blank keeps the longest field apart from the next column, and a column of empty
    // fields still gets width 1.
    for (size_t& width : widths) ++width;
    return widths;
}

std::string RecordStyleText(const ReportDocument& document) {
    std::vector<std::vector<std::string>> rows = TableRows(document);
    for (auto& row : rows)
        for (std::string& field : row) field = OneLine(field);
    std::vector<size_t> widths = RecordStyleWidths(rows);
    std::string out;
    for (const auto& row : rows) {
        // The widths come from these same cleaned rows, so the subtraction gives at least 1. With
        // widths from other rows the unsigned result could wrap to a huge count.
        for (size_t i = 0; i < row.size(); ++i)
            out += row[i] + std::string(widths[i] - Characters(row[i]), ' ');
        out += "\r\n";
    }
    return out;
}

bool WriteRecordStyleReport(const ReportDocument& document, const std::string& path, std::string* error) {
    return WriteExportFile(path, RecordStyleText(document), error);
}

}  // namespace reportengine
