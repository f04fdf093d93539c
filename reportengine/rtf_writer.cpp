// RTF: paragraphs, tables with every row's definition repeated before it,
// and charts as \pict\pngblip groups of hexadecimal PNG bytes.
#include "reportengine/rtf_writer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "platform/text.h"
#include "reportengine/code_page.h"
#include "reportengine/export_file.h"
#include "reportengine/report_layout.h"

namespace reportengine {
namespace {

// Builds the RTF text of a report in memory and writes it out in one call. RtfText lays out the
// title and summary, then for each device a heading, an optional chart and a table whose rows all
// share one list of cell edges. Titles, device names and cells pass through EscapeRtf, since a
// stray brace or backslash would change the document's structure. Charts are painted to an image
// and embedded as hexadecimal text.
constexpr int kTextWidth = 12240 - 2 * 1440;  // twips between the margins
constexpr int kChartWidth = 640, kChartHeight = 240;  // pixels

std::string ChartPicture(const ReportDocument& document, const DeviceSection& device) {
    QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved; painting has to be finished
        // by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintChart(painter, document, device, QRectF(0, 0, kChartWidth, kChartHeight));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    static const char kHex[] = "0123456789abcdef";
    // Shown 6.5 inches wide.
    int goalWidth = kTextWidth, goalHeight = kTextWidth * kChartHeight / kChartWidth;
    std::string out = platform::Format("{\\pict\\pngblip\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d\n",
                                       kChartWidth, kChartHeight, goalWidth, goalHeight);
    for (int i = 0; i < png.size(); ++i) {
        auto byte = static_cast<unsigned char>(png[i]);
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
        // Breaks the line after 64 bytes, that is 128 digits; line breaks inside the hexadecimal
        // data are ignored by readers.
        if (i % 64 == 63) out += '\n';
    }
    return out + "}";
}

// One table row: its definition, then the cells.
std::string TableRow(const std::vector<std::string>& cells, const std::vector<int>& edges, bool bold) {
    std::string out = "\\trowd\\trgaph108\\trleft0";
    // Each \cellx gives a cell's right edge, measured from the left margin, so the edges must rise
    // and match the cells in number.
    for (int edge : edges)
        out += platform::Format("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%d", edge);
    out += "\n\\pard\\plain\\intbl\\f0\\fs18";
    if (bold) out += "\\b";
    out += " ";
    for (size_t i = 0; i < cells.size(); ++i) {
        // The first cell stays left-aligned and the following ones are right-aligned.
        if (i > 0) out += "\\qr ";
        out += EscapeRtf(cells[i]) + "\\cell ";
    }
    return out + (bold ? "\\b0" : "") + "\\row\n";
}

}  // namespace

std::string EscapeRtf(const std::string& text) {
    CodePageEncoder encoder("CP1252");
    std::string out;
    // The order of the tests matters: the three special characters have to be caught before the
    // printable range, and tabs and line breaks before the branch that drops control characters.
    for (char32_t c : DecodeText(text)) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // other control characters carry nothing readable
        } else if (int byte = encoder.EncodeChar(c); byte >= 0) {
            // Two digits are required after \', hence the zero padding; "ü" becomes \'fc.
            out += platform::Format("\\'%02x", byte);
        } else if (c <= 0xFFFF) {
            out += platform::Format("\\u%d?", static_cast<int16_t>(static_cast<uint16_t>(c)));
        } else {
            // A character beyond 16 bits as its UTF-16 surrogate pair.
            char32_t v = c - 0x10000;
            // For U+1F600, v is 0xF600: the halves are 0xD83D and 0xDE00, written as -10179 and
            // -8704.
            out += platform::Format("\\u%d?\\u%d?", static_cast<int16_t>(0xD800 + (v >> 10)),
                                    static_cast<int16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string RtfText(const ReportDocument& document) {
    const ReportDefinition& definition = document.definition;
    std::string out =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\n"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
        "{\\info{\\title " + EscapeRtf(document.title) + "}}\n"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n"
        "\\pard\\plain\\f0\\fs32\\b " + EscapeRtf(document.title) + "\\b0\\par\n"
        "\\pard\\plain\\f0\\fs20 " + EscapeRtf(SummaryText(document)) + "\\par\n";
    if (document.devices.empty()) out += "\\pard\\plain\\f0\\fs20 No data for this period.\\par\n";
    // The group column is wider; the measures share the rest.
    size_t measures = definition.measures.size();
    int labelWidth = 2000;
    // Seven measures get 7360 / 7 = 1051 twips each and the last edge lands at 9357, inside the
    // 9360 available. With five, 1472 is cut to 1400. No measures means no division.
    int measureWidth = measures ? std::min(1400, (kTextWidth - labelWidth) / static_cast<int>(measures)) : 0;
    std::vector<int> edges = {labelWidth};
    for (size_t i = 0; i < measures; ++i) edges.push_back(edges.back() + measureWidth);
    std::vector<std::string> header = {GroupingHeader(definition.group)};
    for (Measure m : definition.measures) header.push_back(MeasureHeader(m));
    for (const DeviceSection& device : document.devices) {
        out += "\\pard\\plain\\sb240\\keepn\\f0\\fs24\\b " + EscapeRtf(device.device) + "\\b0\\par\n";
        if (definition.chart != ChartKind::kNone)
            out += "\\pard\\plain\\keepn " + ChartPicture(document, device) + "\\par\n";
        out += TableRow(header, edges, true);
        for (const GroupLine& line : device.lines) {
            std::vector<std::string> cells = {line.label};
            // Relies on line.values holding one number per definition measure, in the same order.
            for (size_t i = 0; i < measures; ++i) cells.push_back(FormatMeasure(definition.measures[i], line.values[i]));
            out += TableRow(cells, edges, false);
        }
        // An empty paragraph ends the table for every reader.
        out += "\\pard\\plain\\par\n";
    }
    return out + "\\pard\\plain\\par\n}\n";
}

bool WriteRtfReport(const ReportDocument& document, const std::string& path, std::string* error) {
    return WriteExportFile(path, RtfText(document), error);
}

}  // namespace reportengine
