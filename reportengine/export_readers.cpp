// Real readers for the export tests.
#include "reportengine/export_readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "testsupport/test_environment.h"

namespace reportengine {

// Builds the sample documents for the export tests, runs the programs that read exported files,
// and turns their output into tables of strings. A test exports a sample, converts or prints the
// file with a reader found by FindReader, parses the result with ParseCsv or HtmlTableCells and
// hands it to ExpectSameTable. DeviceTables gives the expected side for formats that show one
// table per device.
ReportDocument ExportSample(Grouping group) {
    ReportDefinition d;
    d.title = "Daily Performance Report: line chart";
    d.group = group;
    d.measures = {Measure::kAvg, Measure::kMax, Measure::kMissed, Measure::kSamples};
    d.chart = ChartKind::kLine;
    d.chartMeasures = {Measure::kAvg};
    // The first two rows share device and date and differ in the second field, so grouping by day
    // has something to combine. The names carry a comma, quotes and a tab on purpose: these are
    // the characters that break delimited formats.
    std::vector<StatRow> rows = {
        {"20011105", "1830", "M", "router, core", 10, 14, 8, 0},
        {"20011105", "1845", "M", "router, core", 20, 26, 12, 50},
        {"20011106", "0915", "M", "router, core", 30, 40, 20, 0},
        {"20011105", "1830", "M", "Zürich \"srv1\"\tB", 5.25, 99999, 2, 0},
    };
    return BuildReport(d, "Daily Performance Report: 20011105 - 20011111", rows);
}

ReportDocument EmptyExportSample() {
    ReportDocument document = ExportSample();
    // The sections and the row count are emptied together so that they agree; title and definition
    // stay as built.
    document.devices.clear();
    document.rowCount = 0;
    return document;
}

std::string FindReader(const std::string& program) {
    // Only these two directories are searched, in this order; PATH plays no part.
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/"}) {
        std::string path = dir + program;
        if (std::filesystem::exists(path)) return path;
    }
    return "";
}

std::string ConvertWithLibreOffice(const std::vector<std::string>& files, const std::string& convertTo,
                                   const std::string& outDirectory, const std::string& inFilter) {
    std::string soffice = FindReader("soffice");
    if (soffice.empty()) return "soffice is not installed";
    // A profile of this test alone: two conversions on one profile at a
    // time make the second return at once without a word.
    std::string profile = testsupport::SandboxDir() + "/lo-profile";
    std::filesystem::create_directories(profile);
    std::filesystem::create_directories(outDirectory);
    std::vector<std::string> argv = {soffice, "--headless", "--norestore", "--nolockcheck",
                                     "-env:UserInstallation=file://" + profile};
    // Without this option LibreOffice chooses the import filter from the file itself.
    if (!inFilter.empty()) argv.push_back("--infilter=" + inFilter);
    argv.insert(argv.end(), {"--convert-to", convertTo, "--outdir", outDirectory});
    argv.insert(argv.end(), files.begin(), files.end());
    // HOME points into the sandbox too, so the run leaves the user's own settings alone.
    testsupport::RunResult result = testsupport::Run(argv, "", {"HOME=" + testsupport::SandboxDir()});
    if (result.exitCode != 0) return "soffice failed: " + result.err;
    return "";
}

// Walks the text once with two flags: quoted says that the position is inside quotes, any says
// that the current row has begun. For example, the line a,"b ""c""" gives the two fields a and b
// "c".
TextTable ParseCsv(const std::string& text) {
    TextTable table;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one, or the first of the pair
            // would end the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // Setting any here makes a final "" without a line end count as a row with one empty
            // field.
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF is taken as one line end; otherwise each such pair would add a row with one
            // empty field.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            table.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last row that has no line end. Text that ends in a line end adds nothing here.
    if (any || !field.empty()) {
        row.push_back(field);
        table.push_back(row);
    }
    return table;
}

namespace {

// True when strtod uses up the entire text: 12.50 passes, 12% does not. Empty text is refused
// first because strtod would stop at its terminator and make it look like zero.
bool WholeNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

void ExpectSameTable(const TextTable& read, const TextTable& expected) {
    // ASSERT_EQ leaves this function on failure, which keeps the indexing below within both
    // tables.
    ASSERT_EQ(read.size(), expected.size()) << "rows";
    for (size_t r = 0; r < expected.size(); ++r) {
        // Readers may drop empty cells at the end of a row.
        std::vector<std::string> got = read[r];
        while (got.size() > expected[r].size() && got.back().empty()) got.pop_back();
        // Only empty cells beyond the expected width were dropped, so a missing cell or an extra
        // one with text still fails here.
        ASSERT_EQ(got.size(), expected[r].size()) << "row " << r;
        for (size_t c = 0; c < expected[r].size(); ++c) {
            double a = 0, b = 0;
            // A reader may print 12.5 where the report shows 12.50; as numbers they agree.
            if (WholeNumber(got[c], &a) && WholeNumber(expected[r][c], &b))
                EXPECT_DOUBLE_EQ(a, b) << "row " << r << " column " << c;
            else
                EXPECT_EQ(got[c], expected[r][c]) << "row " << r << " column " << c;
        }
    }
}

// The <td> texts of LibreOffice's HTML, row by row.
TextTable HtmlTableCells(const std::string& html) {
    TextTable rows;
    // The class [\s\S] also matches line breaks, which a dot does not, and the lazy *? stops at
    // the first closing tag instead of running on to the last.
    std::regex row("<tr[^>]*>([\\s\\S]*?)</tr>"), cell("<td[^>]*>([\\s\\S]*?)</td>"), tag("<[^>]*>");
    for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
        // A named copy, because the cell iterator below keeps pointing into this string.
        std::string inner = (*r)[1];
        std::vector<std::string> cells;
        for (auto c = std::sregex_iterator(inner.begin(), inner.end(), cell); c != std::sregex_iterator(); ++c) {
            // Tags go before the trimming, so blanks between a tag and the text are trimmed as
            // well.
            std::string text = std::regex_replace(std::string((*c)[1]), tag, "");
            text = std::regex_replace(text, std::regex("^\\s+|\\s+$"), "");
            text = std::regex_replace(text, std::regex("&quot;"), "\"");
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

// Each device's table: its header row, then one row per group key.
TextTable DeviceTables(const ReportDocument& document) {
    TextTable expected;
    for (const DeviceSection& device : document.devices) {
        // These fixed headings belong to the four measures that ExportSample sets; a document with
        // other measures needs another expected table.
        expected.push_back({"Date", "AvgRTT", "MaxRTT", "%Missed", "Samples"});
        for (const GroupLine& line : device.lines) {
            std::vector<std::string> row = {line.label};
            for (size_t i = 0; i < line.values.size(); ++i)
                row.push_back(FormatMeasure(document.definition.measures[i], line.values[i]));
            expected.push_back(row);
        }
    }
    return expected;
}

}  // namespace reportengine
