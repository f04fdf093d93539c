// Export file writers over one ReportDocument.
#include "reportengine/export_writers.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <filesystem>

#include "platform/text.h"
#include "reportengine/biff_writer.h"
#include "reportengine/dif_writer.h"
#include "reportengine/export_file.h"
#include "reportengine/lotus_writer.h"
#include "reportengine/record_style_writer.h"
#include "reportengine/report_layout.h"
#include "reportengine/rtf_writer.h"
#include "reportengine/saved_report.h"
#include "reportengine/word_writer.h"

namespace reportengine {
namespace {

// Turns one ReportDocument into an export file of the chosen format. FindExportFormat maps a
// module name and type number to an ExportFormat, and WriteExport passes the document to the
// writer for it. The separated, text, PDF and HTML writers here build their output in memory and
// hand it to WriteWhole, so a target is replaced only by complete content. They all rely on one
// rule of the document: values[i] of a group line belongs to measures[i] of the definition.
bool MakeParent(const std::string& path, std::string* error) { return MakeParentDirectory(path, error); }

// WriteExportFile creates the parent directory itself, so a caller needs no MakeParent call before
// this.
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error) {
    return WriteExportFile(path, bytes, error);
}

// Passing the length keeps text after an embedded zero byte. The input has to be UTF-8.
QString Q(const std::string& text) { return QString::fromUtf8(text.c_str(), static_cast<int>(text.size())); }

// Text as wide as the column or wider comes back whole, never cut. The test also keeps width -
// text.size() from wrapping around to a huge count. With width 6, 12.5 gets two blanks in front.
std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
// The same rule with the blanks behind, for the label column.
std::string PadRight(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Format module, type, format.
struct FormatEntry {
    // Compared without regard to case.
    const char* module;
    // Tells apart the formats that share a module: u2fsepv.dll gives CSV for 0 and TSV for 1.
    uint32_t type;
    ExportFormat format;
};

// Each pair of module and type occurs once, so the order of the entries does not matter. The type
// numbers may have gaps: u2ftext.dll has 0 and 2, and asking for its type 1 finds nothing.
constexpr FormatEntry kFormats[] = {
    {"u2fhtml.dll", 0, ExportFormat::kHtml},
    {"crxf_pdf.dll", 0, ExportFormat::kPdf},
    {"u2fdif.dll", 0, ExportFormat::kDif},
    {"u2frec.dll", 0, ExportFormat::kRecordStyle},
    {"crxf_rtf.dll", 0, ExportFormat::kRtf},
    {"u2fsepv.dll", 0, ExportFormat::kCsv},
    {"u2fsepv.dll", 1, ExportFormat::kTsv},
    {"u2ftext.dll", 0, ExportFormat::kText},
    {"u2ftext.dll", 2, ExportFormat::kPaginatedText},
    {"u2fxls.dll", 0, ExportFormat::kExcel21},
    {"u2fxls.dll", 1, ExportFormat::kExcel30},
    {"u2fxls.dll", 2, ExportFormat::kExcel40},
    {"u2fxls.dll", 3, ExportFormat::kExcel50},
    {"u2fwks.dll", 0, ExportFormat::kWks},
    {"u2fwks.dll", 1, ExportFormat::kWk1},
    {"u2fwks.dll", 2, ExportFormat::kWk3},
    {"u2fwordw.dll", 0, ExportFormat::kWord},
    {"u2fcr.dll", 0, ExportFormat::kSavedReport},
};

}  // namespace

// Both module and type have to match. When no entry does, *format keeps the value it had, so the
// caller must look at the result first.
bool FindExportFormat(const std::string& module, uint32_t type, ExportFormat* format) {
    for (const FormatEntry& entry : kFormats) {
        if (entry.type == type && platform::EqualsNoCase(module, entry.module)) {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

// The switch has no default, which lets a compiler warn when a new ExportFormat lacks a case. A
// value outside the enumeration falls through to the error at the end. Only paginated text uses
// linesPerPage.
bool WriteExport(const ReportDocument& document, ExportFormat format, const std::string& path,
                 int linesPerPage, std::string* error) {
    switch (format) {
    case ExportFormat::kHtml: return WriteHtmlReport(document, path, error);
    case ExportFormat::kPdf: return WritePdfReport(document, path, error);
    case ExportFormat::kDif: return WriteDifReport(document, path, error);
    case ExportFormat::kRecordStyle: return WriteRecordStyleReport(document, path, error);
    case ExportFormat::kRtf: return WriteRtfReport(document, path, error);
    case ExportFormat::kCsv: return WriteSeparatedValues(document, path, ',', error);
    case ExportFormat::kTsv: return WriteSeparatedValues(document, path, '\t', error);
    // Zero lines per page means text without page breaks.
    case ExportFormat::kText: return WriteTextReport(document, path, 0, error);
    case ExportFormat::kPaginatedText: return WriteTextReport(document, path, linesPerPage, error);
    case ExportFormat::kExcel21: return WriteExcelReport(document, BiffVersion::kBiff2, path, error);
    case ExportFormat::kExcel30: return WriteExcelReport(document, BiffVersion::kBiff3, path, error);
    case ExportFormat::kExcel40: return WriteExcelReport(document, BiffVersion::kBiff4, path, error);
    case ExportFormat::kExcel50: return WriteExcelReport(document, BiffVersion::kBiff5, path, error);
    case ExportFormat::kWks: return WriteLotusReport(document, LotusVersion::kWks, path, error);
    case ExportFormat::kWk1: return WriteLotusReport(document, LotusVersion::kWk1, path, error);
    case ExportFormat::kWk3: return WriteLotusReport(document, LotusVersion::kWk3, path, error);
    case ExportFormat::kWord: return WriteWordReport(document, path, error);
    case ExportFormat::kSavedReport: return WriteSavedReport(document, path, error);
    }
    *error = "unknown export format";
    return false;
}

// Fit for element text and for attributes in double quotes; a single quote passes unchanged. The
// source is read once and the result is never scanned again, so the & of an added entity is not
// escaped a second time: a<b becomes a&lt;b.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// One flat table for the separated formats: a header row, then a row per group line with the
// device name repeated in each. A document without devices gives the header alone.
std::vector<std::vector<std::string>> TableRows(const ReportDocument& document) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header = {"Device", GroupingHeader(document.definition.group)};
    for (Measure m : document.definition.measures) header.push_back(MeasureHeader(m));
    rows.push_back(header);
    for (const DeviceSection& device : document.devices) {
        for (const GroupLine& line : device.lines) {
            std::vector<std::string> row = {device.device, line.label};
            for (size_t i = 0; i < document.definition.measures.size(); ++i)
                row.push_back(FormatMeasure(document.definition.measures[i], line.values[i]));
            rows.push_back(row);
        }
    }
    return rows;
}

// Three lines open the report: title, summary and a blank. Each device then adds its name, the
// header, its group lines and a blank, so one device with two group lines makes 3 + 5 = 8 lines.
// WriteTextReport relies on one entry being one printed line when it counts pages.
std::vector<std::string> TextReportLines(const ReportDocument& document) {
    const auto& measures = document.definition.measures;
    // With four measures a row is 14 + 4 * 14 = 70 characters wide, as long as each text fits its
    // column.
    constexpr size_t kLabel = 14, kColumn = 14;
    // A name keeps to its line: a line break or form feed in it would move
    // every line after it (and a page's end in paginated text).
    auto oneLine = [](std::string text) {
        for (char& c : text)
            if (c == '\r' || c == '\n' || c == '\f') c = ' ';
        return text;
    };
    std::vector<std::string> lines = {oneLine(document.title), SummaryText(document), ""};
    if (document.devices.empty()) lines.push_back("No data for this period.");
    // Built once, since every device shows the same measures.
    std::string header = PadRight(GroupingHeader(document.definition.group), kLabel);
    for (Measure m : measures) header += PadLeft(MeasureHeader(m), kColumn);
    for (const DeviceSection& device : document.devices) {
        lines.push_back(oneLine(device.device));
        lines.push_back(header);
        for (const GroupLine& line : device.lines) {
            // A label longer than the column is kept whole and pushes the values of its row to the
            // right.
            std::string text = PadRight(oneLine(line.label), kLabel);
            for (size_t i = 0; i < measures.size(); ++i)
                text += PadLeft(FormatMeasure(measures[i], line.values[i]), kColumn);
            lines.push_back(text);
        }
        lines.push_back("");
    }
    return lines;
}

// CSV and TSV protect their fields differently: CSV quotes a field that needs it and loses
// nothing, while TSV has no quoting here and replaces the characters that would split a field or
// row.
bool WriteSeparatedValues(const ReportDocument& document, const std::string& path, char delimiter,
                          std::string* error) {
    std::string out;
    for (const auto& row : TableRows(document)) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += delimiter;
            std::string field = row[i];
            if (delimiter == '\t') {
                // A tab or line break becomes a blank. Quotes stay as they are, since they have no
                // meaning in this form.
                for (char& c : field)
                    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
                out += field;
            } else if (field.find_first_of(",\"\r\n") != std::string::npos) {
                // The field router, core is written as "router, core", and each quote inside a
                // field is doubled. ParseCsv undoes both.
                out += '"';
                for (char c : field) {
                    if (c == '"') out += '"';
                    out += c;
                }
                out += '"';
            } else {
                out += field;
            }
        }
        // The last row gets its line end too.
        out += "\r\n";
    }
    return WriteWhole(path, out, error);
}

// Writes the lines of TextReportLines either straight through or cut into pages of equal length,
// where the page break is a form feed.
bool WriteTextReport(const ReportDocument& document, const std::string& path, int linesPerPage,
                     std::string* error) {
    std::vector<std::string> lines = TextReportLines(document);
    std::string out;
    if (linesPerPage <= 0) {
        for (const std::string& line : lines) out += line + "\n";
    } else {
        size_t per = static_cast<size_t>(linesPerPage);
        // Division rounded up: 8 lines at 5 per page give (8 + 4) / 5 = 2 pages.
        size_t pages = std::max<size_t>(1, (lines.size() + per - 1) / per);
        for (size_t p = 0; p < pages; ++p) {
            // The form feed stands between pages only; one after the last page would make a
            // printer feed an empty sheet.
            if (p) out += "\f";
            for (size_t i = 0; i < per; ++i) {
                size_t index = p * per + i;
                // Past the end of the text, blank lines fill the last page. In the example of 8
                // lines, the second page holds 3 lines of text and 2 blank ones.
                out += (index < lines.size() ? lines[index] : std::string()) + "\n";
            }
        }
    }
    return WriteWhole(path, out, error);
}

bool WritePdfReport(const ReportDocument& document, const std::string& path, std::string* error) {
    // All pages are laid out before painting starts, because PaintPage takes the whole list along
    // with the index of the page to draw.
    std::vector<Page> pages = LayoutPages(document);
    // Painted into memory, then put in place whole.
    QByteArray bytes;
    {
        // The buffer is declared before the writer and the writer before the painter, so they are
        // destroyed in the reverse order and none outlives what it writes to. The block closes
        // before bytes is read.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // No margins and 72 dots per inch put the origin at the corner of the sheet and make one
        // unit one point, so A4 is about 595 by 842 units.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        writer.setTitle(Q(document.title));
        writer.setCreator("Quorvane report engine");
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = "cannot write " + path;
            return false;
        }
        for (size_t i = 0; i < pages.size(); ++i) {
            // The writer already has its first page when painting begins; a call for page 0 would
            // leave a blank sheet in front.
            if (i) writer.newPage();
            PaintPage(painter, document, pages, static_cast<int>(i));
        }
        // Ending the painter completes the PDF in the buffer; until then bytes does not hold a
        // whole document.
        painter.end();
    }
    if (bytes.isEmpty()) {
        *error = "cannot write " + path;
        return false;
    }
    return WriteWhole(path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

// Writes an index page and, if the definition asks for a chart, one SVG file per device beside it.
// The index goes last, so it is replaced only after every chart it names is in place. When a chart
// fails, the old index stays, while charts written earlier in this call remain.
bool WriteHtmlReport(const ReportDocument& document, const std::string& indexPath,
                     std::string* error) {
    if (!MakeParent(indexPath, error)) return false;
    // Charts go in the folder of the index. For a bare file name this is empty, and they land in
    // the current directory like the index.
    std::filesystem::path folder = std::filesystem::path(indexPath).parent_path();
    bool chart = document.definition.chart != ChartKind::kNone;
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        EscapeHtml(document.title) +
        "</title>\n<style>\n"
        "body { font-family: 'DejaVu Sans', sans-serif; margin: 24px; color: #111; }\n"
        "h1 { font-size: 20px; margin-bottom: 2px; }\n"
        "h2 { font-size: 16px; border-bottom: 1px solid #777; margin-top: 28px; }\n"
        "table { border-collapse: collapse; font-size: 12px; }\n"
        "th { background: #e1e6f0; text-align: right; padding: 3px 10px; }\n"
        "td { text-align: right; padding: 2px 10px; }\n"
        "th:first-child, td:first-child { text-align: left; }\n"
        "tr:nth-child(even) td { background: #f6f6f6; }\n"
        "</style>\n</head>\n<body>\n<h1>" +
        EscapeHtml(document.title) + "</h1>\n<p>" + EscapeHtml(SummaryText(document)) + "</p>\n";
    if (document.devices.empty()) html += "<p>No data for this period.</p>\n";
    for (size_t d = 0; d < document.devices.size(); ++d) {
        const DeviceSection& device = document.devices[d];
        html += "<h2>" + EscapeHtml(device.device) + "</h2>\n";
        if (chart) {
            // Numbered by position from 1 rather than named after the device, so characters of a
            // device name never reach the file system and the name needs no escaping in the src
            // attribute.
            std::string name = "chart" + std::to_string(d + 1) + ".svg";
            std::string svgPath = (folder / name).string();
            // Painted into memory, then put in place whole like the index.
            QByteArray bytes;
            {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QSvgGenerator svg;
                svg.setOutputDevice(&buffer);
                // The size and the view box are equal, so one drawing unit is one pixel at the
                // size the img tag below gives.
                svg.setSize(QSize(640, 240));
                svg.setViewBox(QRectF(0, 0, 640, 240));
                svg.setTitle(Q(device.device));
                QPainter painter;
                if (!painter.begin(&svg)) {
                    *error = "cannot write " + svgPath;
                    return false;
                }
                // An SVG has no background of its own; without this the page would show through
                // the chart.
                painter.fillRect(QRectF(0, 0, 640, 240), Qt::white);
                PaintChart(painter, document, device, QRectF(0, 0, 640, 240));
                // The generator writes the end of the SVG here, so this has to come before bytes
                // is used.
                painter.end();
            }
            if (!WriteWhole(svgPath, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error))
                return false;
            // The src holds the bare file name, so the folder can be moved as a whole. The device
            // name stands in a quoted attribute, which is why EscapeHtml has to cover the double
            // quote.
            html += "<p><img src=\"" + name + "\" width=\"640\" height=\"240\" alt=\"" +
                    EscapeHtml(device.device) + " chart\"></p>\n";
        }
        // The group column comes first, and the first-child style rule aligns it left while the
        // measures stay right-aligned.
        html += "<table>\n<tr><th>" + EscapeHtml(GroupingHeader(document.definition.group)) + "</th>";
        for (Measure m : document.definition.measures)
            html += "<th>" + EscapeHtml(MeasureHeader(m)) + "</th>";
        html += "</tr>\n";
        for (const GroupLine& line : device.lines) {
            html += "<tr><td>" + EscapeHtml(line.label) + "</td>";
            for (size_t i = 0; i < document.definition.measures.size(); ++i)
                html += "<td>" + FormatMeasure(document.definition.measures[i], line.values[i]) + "</td>";
            html += "</tr>\n";
        }
        html += "</table>\n";
    }
    html += "</body>\n</html>\n";
    return WriteWhole(indexPath, html, error);
}

}  // namespace reportengine
