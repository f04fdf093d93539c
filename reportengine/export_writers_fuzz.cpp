// Fuzz target of the export writers. The input decodes into a small report
// (DecodeReport: a definition, a title, up to three devices of up to five
// lines, names with any bytes, numbers from ordinary ones to the extremes:
// infinities, NaN, the largest and smallest doubles), and its first byte
// picks the format (PickFormat). WriteExport writes the file into one
// folder of this process, and the file is read back:
// - CSV and TSV through the engine's own field splitter (schema_ini.h),
//   giving TableRows again (TSV with its tabs and line breaks as blanks);
// - text and paginated text as TextReportLines, pages of exactly the lines
//   asked for; record style as RecordStyleText, every record as wide;
// - DIF through a reader here: the header's counts, one tuple per row, the
//   plain texts of SheetRows and its numbers, each the same double;
// - RTF as RtfText, seven-bit with balanced braces; HTML with one heading
//   per device and one table row per line; PDF, Word and Excel 5.0 by their
//   signatures; Excel 2.1 to 4.0 and Lotus as their record streams, which
//   must tile the file from BOF to EOF;
// - a saved report through the engine's reader (ParseSavedReport), giving
//   the same report, every number the same double.
// Every writer must succeed (the reports here are far below any format's
// row limit) without a critical message from the libraries it uses.
#include <QGuiApplication>
#include <glib.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/text.h"
#include "reportengine/biff_writer.h"
#include "reportengine/code_page.h"
#include "reportengine/dif_writer.h"
#include "reportengine/export_writers.h"
#include "reportengine/lotus_writer.h"
#include "reportengine/record_style_writer.h"
#include "reportengine/rtf_writer.h"
#include "reportengine/same_numbers.h"
#include "reportengine/saved_report.h"
#include "reportengine/schema_ini.h"
#include "reportengine/sheet_rows.h"

namespace {

using namespace reportengine;

// Ends the run, naming the line of the check that failed.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

constexpr int kFormatCount = static_cast<int>(ExportFormat::kSavedReport) + 1;

// The format of the first input byte. The formats that paint charts or
// pages with Qt take a hundred times as long as the others, so they come
// up a quarter as often: byte values below 4 * kFormatCount pick every
// format, the rest only the quick ones.
ExportFormat PickFormat(unsigned byte) {
    static const std::vector<ExportFormat> quick = [] {
        std::vector<ExportFormat> formats;
        for (int f = 0; f < kFormatCount; ++f) {
            const auto format = static_cast<ExportFormat>(f);
            if (format != ExportFormat::kHtml && format != ExportFormat::kPdf && format != ExportFormat::kRtf &&
                format != ExportFormat::kWord)
                formats.push_back(format);
        }
        return formats;
    }();
    if (byte < static_cast<unsigned>(kFormatCount)) return static_cast<ExportFormat>(byte);
    return quick[byte % quick.size()];
}

// Reads the fuzz input front to back; past its end every byte is 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    unsigned U8() { return at < size ? data[at++] : 0; }
    std::string Text() {
        size_t length = U8() % 24;
        std::string text;
        while (length-- > 0 && at < size) text.push_back(static_cast<char>(data[at++]));
        return text;
    }
    double Number() {
        const unsigned kind = U8();
        switch (kind % 16) {
        case 0: return 0;
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return std::numeric_limits<double>::quiet_NaN();
        case 4: return std::numeric_limits<double>::max();
        case 5: return std::numeric_limits<double>::lowest();
        case 6: return std::numeric_limits<double>::min();
        case 7: return std::numeric_limits<double>::denorm_min();
        case 8: return -0.0;
        case 9: return 1e15 + 0.5;
        case 10: return 9.2233720368547758e18;
        case 11: return -1e-300;
        default: {
            // An ordinary figure: tenths from -3276.8 to 3276.7.
            const int16_t tenths = static_cast<int16_t>(U8() | U8() << 8);
            return tenths / 10.0;
        }
        }
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

std::vector<Measure> MeasureList(unsigned mask) {
    std::vector<Measure> measures;
    for (int m = 0; m < 7; ++m)
        if (mask & (1u << m)) measures.push_back(static_cast<Measure>(m));
    return measures;
}

ReportDocument DecodeReport(Bytes& in) {
    ReportDocument document;
    ReportDefinition& definition = document.definition;
    definition.group = static_cast<Grouping>(in.U8() % 4);
    definition.measures = MeasureList(in.U8());
    if (definition.measures.empty()) definition.measures.push_back(Measure::kAvg);
    definition.chart = static_cast<ChartKind>(in.U8() % 4);
    definition.chartMeasures = MeasureList(in.U8());
    if (definition.chart != ChartKind::kNone && definition.chartMeasures.empty())
        definition.chartMeasures.push_back(definition.measures.front());
    // A definition's title as a definition file gives it: one line, not
    // empty, no blanks at its ends.
    definition.title = in.Text();
    for (char& c : definition.title)
        if (c == '\r' || c == '\n') c = ' ';
    definition.title = platform::Trim(definition.title, " \t\r");
    if (definition.title.empty()) definition.title = "Report";
    document.title = in.Text();
    document.rowCount = static_cast<long long>(in.U8() | in.U8() << 8 | in.U8() << 16 | (in.U8() & 0x7F) << 24);
    const unsigned devices = in.U8() % 4;
    for (unsigned d = 0; d < devices; ++d) {
        DeviceSection device;
        device.device = in.Text();
        const unsigned lines = in.U8() % 6;
        for (unsigned l = 0; l < lines; ++l) {
            GroupLine line;
            if (in.U8() % 2 == 0) {
                // A day: yyyymmdd from 1900 to 2155, month and day as read.
                const unsigned year = 1900 + in.U8(), month = in.U8() % 14, day = in.U8() % 33;
                char key[32];
                std::snprintf(key, sizeof key, "%04u%02u%02u", year, month, day);
                line.key = key;
                line.label = NumericDateText(line.key);
            } else {
                line.key = in.Text();
                line.label = in.Text();
            }
            for (size_t i = 0; i < definition.measures.size(); ++i) line.values.push_back(in.Number());
            for (size_t i = 0; i < definition.chartMeasures.size(); ++i) line.chartValues.push_back(in.Number());
            device.lines.push_back(line);
        }
        document.devices.push_back(device);
    }
    return document;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Check(static_cast<bool>(in));
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The lines of a text, each without its `end`; the text must end with one.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t stop = text.find(end, start);
        Check(stop != std::string::npos);
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    return lines;
}

using Table = std::vector<std::vector<std::string>>;

void CheckSeparated(const std::string& file, const ReportDocument& document, char delimiter) {
    Table expected = TableRows(document);
    bool multiLine = false;
    for (auto& row : expected) {
        for (std::string& field : row) {
            if (delimiter == '\t') {
                for (char& c : field)
                    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
            } else if (field.find_first_of("\r\n") != std::string::npos) {
                multiLine = true;
            }
        }
    }
    // A CSV field with a line break spans lines, which a line splitter
    // cannot read; the other files are read line by line.
    if (multiLine) return;
    SchemaTable table;
    table.delimiter = delimiter;
    table.quoted = delimiter == ',';
    Table read;
    for (const std::string& line : Lines(file, "\r\n")) read.push_back(SplitFields(line, table));
    Check(read == expected);
}

void CheckText(const std::string& file, const ReportDocument& document, int linesPerPage) {
    const std::vector<std::string> lines = TextReportLines(document);
    if (linesPerPage <= 0) {
        Check(Lines(file, "\n") == lines);
        return;
    }
    size_t page = 0, start = 0;
    for (;;) {
        const size_t end = file.find('\f', start);
        std::vector<std::string> read = Lines(file.substr(start, end - start), "\n");
        Check(read.size() == static_cast<size_t>(linesPerPage));
        for (size_t i = 0; i < read.size(); ++i) {
            const size_t index = page * linesPerPage + i;
            Check(read[i] == (index < lines.size() ? lines[index] : std::string()));
        }
        ++page;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    Check(page * linesPerPage >= lines.size() && (page - 1) * linesPerPage < std::max<size_t>(lines.size(), 1));
}

void CheckRecordStyle(const std::string& file, const ReportDocument& document) {
    Check(file == RecordStyleText(document));
    size_t width = std::string::npos;
    for (const std::string& line : Lines(file, "\r\n")) {
        const size_t characters = DecodeText(line).size();
        if (width == std::string::npos) width = characters;
        Check(characters == width);
    }
}

// A DIF text: header items TABLE, VECTORS, TUPLES, DATA, then "-1,0 BOT"
// before each tuple and "-1,0 EOD" at the end; each value is a "kind,number"
// line and a string line ("V" for numbers, a quoted text for strings).
void CheckDif(const std::string& file, const ReportDocument& document) {
    std::vector<std::string> lines = Lines(file, "\r\n");
    const std::vector<SheetRow> rows = SheetRows(document);
    const size_t columns = SheetColumnCount(document);
    Check(lines.size() >= 12 && lines[0] == "TABLE" && lines[1] == "0,1" && lines[3] == "VECTORS" &&
          lines[6] == "TUPLES" && lines[9] == "DATA");
    Check(lines[4] == "0," + std::to_string(columns) && lines[7] == "0," + std::to_string(rows.size() - 1));
    size_t at = 12;
    auto unquote = [](const std::string& text) {
        Check(text.size() >= 2 && text.front() == '"' && text.back() == '"');
        std::string out;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            out += text[i];
            if (text[i] == '"') {
                Check(i + 2 < text.size() && text[i + 1] == '"');
                ++i;
            }
        }
        return out;
    };
    for (size_t r = 1; r < rows.size(); ++r) {
        Check(at + 1 < lines.size() && lines[at] == "-1,0" && lines[at + 1] == "BOT");
        at += 2;
        for (size_t c = 0; c < columns; ++c) {
            Check(at + 1 < lines.size());
            const SheetCell* cell = c < rows[r].size() ? &rows[r][c] : nullptr;
            if (cell && cell->kind == SheetCell::kNumber) {
                Check(lines[at].compare(0, 2, "0,") == 0 && lines[at + 1] == "V");
                char* end = nullptr;
                const double value = std::strtod(lines[at].c_str() + 2, &end);
                Check(*end == '\0' && std::isfinite(value));
                Check(value == cell->number);
            } else {
                Check(lines[at] == "1,0");
                const std::string text = unquote(lines[at + 1]);
                const std::string expected = cell ? cell->text : std::string();
                bool plain = true;
                for (unsigned char ch : expected) plain = plain && ch >= 0x20 && ch < 0x7F;
                if (plain) Check(text == expected);
            }
            at += 2;
        }
    }
    Check(at + 2 == lines.size() && lines[at] == "-1,0" && lines[at + 1] == "EOD");
}

void CheckRtf(const std::string& file, const ReportDocument& document) {
    Check(file == RtfText(document));
    Check(file.compare(0, 6, "{\\rtf1") == 0);
    int depth = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(file[i]);
        Check(c < 0x80);
        if (c == '\\') {
            ++i;  // an escaped character or the first letter of a word
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            Check(--depth >= 0);
            Check(depth > 0 || i + 1 >= file.size() || file.find_first_not_of("\r\n", i + 1) == std::string::npos);
        }
    }
    Check(depth == 0);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

void CheckHtml(const std::string& file, const ReportDocument& document) {
    size_t rows = 0;
    for (const DeviceSection& device : document.devices) rows += 1 + device.lines.size();
    Check(Count(file, "<h2>") == document.devices.size());
    Check(Count(file, "<tr>") == rows);
    Check(Count(file, "<title>") == 1 && Count(file, "</html>") == 1);
}

// Records of a 2-byte id and a 2-byte length, little-endian, from `first`
// to `last` (an empty record), exactly covering the bytes.
void CheckRecords(const std::string& bytes, unsigned first, unsigned last) {
    size_t at = 0;
    unsigned id = 0, length = 0;
    bool start = true;
    while (at < bytes.size()) {
        Check(at + 4 <= bytes.size());
        id = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        length = static_cast<unsigned char>(bytes[at + 2]) | static_cast<unsigned char>(bytes[at + 3]) << 8;
        if (start) Check(id == first);
        start = false;
        at += 4 + length;
    }
    Check(at == bytes.size() && id == last && length == 0);
}

// A saved report reads back as the report it was, every number the same
// double.
void CheckSaved(const std::string& file, const ReportDocument& document) {
    ReportDocument read;
    std::string error;
    Check(ParseSavedReport(file, &read, &error));
    const ReportDefinition& a = read.definition;
    const ReportDefinition& b = document.definition;
    Check(a.title == b.title && a.group == b.group && a.measures == b.measures && a.chart == b.chart &&
          a.chartMeasures == b.chartMeasures);
    Check(read.title == document.title && read.rowCount == document.rowCount);
    Check(read.devices.size() == document.devices.size());
    for (size_t d = 0; d < read.devices.size(); ++d) {
        const DeviceSection& x = read.devices[d];
        const DeviceSection& y = document.devices[d];
        Check(x.device == y.device && x.lines.size() == y.lines.size());
        for (size_t l = 0; l < x.lines.size(); ++l) {
            Check(x.lines[l].key == y.lines[l].key && x.lines[l].label == y.lines[l].label);
            Check(SameNumbers(x.lines[l].values, y.lines[l].values));
            Check(SameNumbers(x.lines[l].chartValues, y.lines[l].chartValues));
        }
    }
}

std::string folder;

void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

// Fontconfig keeps its caches to the end of the process; they are no leak
// of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Charts and PDF pages are painted by Qt, which needs an application;
    // offscreen, so that no display is involved.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A library's critical message (libgsf refusing a call, say) is a
    // finding, not a line on standard error.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL));
    static int argc = 1;
    static char name[] = "export_writers_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
    folder = (std::filesystem::temp_directory_path() / ("export_writers_fuzz." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const ExportFormat format = PickFormat(data[0]);
    const int linesPerPage = data[1] % 70;
    Bytes in(data + 2, size - 2);
    const ReportDocument document = DecodeReport(in);

    const std::string path = folder + "/export" + std::to_string(static_cast<int>(format));
    std::string error;
    Check(WriteExport(document, format, path, linesPerPage, &error));
    const std::string file = ReadWhole(path);
    switch (format) {
    case ExportFormat::kCsv: CheckSeparated(file, document, ','); break;
    case ExportFormat::kTsv: CheckSeparated(file, document, '\t'); break;
    case ExportFormat::kText: CheckText(file, document, 0); break;
    case ExportFormat::kPaginatedText: CheckText(file, document, linesPerPage); break;
    case ExportFormat::kRecordStyle: CheckRecordStyle(file, document); break;
    case ExportFormat::kDif: CheckDif(file, document); break;
    case ExportFormat::kRtf: CheckRtf(file, document); break;
    case ExportFormat::kHtml: CheckHtml(file, document); break;
    case ExportFormat::kPdf:
        Check(file.compare(0, 5, "%PDF-") == 0 && file.find("%%EOF") != std::string::npos);
        break;
    case ExportFormat::kWord:
    case ExportFormat::kExcel50:
        Check(file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0);
        break;
    case ExportFormat::kExcel21:
    case ExportFormat::kExcel30:
    case ExportFormat::kExcel40: {
        static const unsigned kBof[] = {0x0009, 0x0209, 0x0409};
        CheckRecords(file, kBof[static_cast<int>(format) - static_cast<int>(ExportFormat::kExcel21)], 0x000A);
        break;
    }
    case ExportFormat::kWks:
    case ExportFormat::kWk1:
    case ExportFormat::kWk3:
        CheckRecords(file, 0x0000, 0x0001);
        break;
    case ExportFormat::kSavedReport: CheckSaved(file, document); break;
    }
    return 0;
}
