// Export writers, read back with real readers: pdftotext for PDF, the
// separated values and text files parsed again, the HTML with its SVG charts.
#include "reportengine/export_writers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// The value of one "Name: value" line of pdfinfo's output.
std::string InfoField(const std::string& info, const std::string& name) {
    std::stringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so a longer field name
        // that merely ends in this one is not taken for it.
        if (line.rfind(name + ":", 0) == 0) {
            // The search starts just after the colon, because pdfinfo pads its values with blanks
            // to line them up. For "Pages:     3" it starts at index 6 and stops at the 3.
            size_t start = line.find_first_not_of(' ', name.size() + 1);
            // A field with nothing but blanks after the colon gives an empty string; substr called
            // with npos would throw.
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    // Differs from the empty string, so a failing comparison shows whether the field was missing
    // or just empty.
    return "<none>";
}

// The report most tests here share: two devices, three table lines. One name holds a comma, which
// makes CSV quote it; the other holds a non-ASCII letter and angle brackets, which test the
// encoding and the HTML escaping. Changing a row changes the expected texts in several tests.
ReportDocument Sample(ChartKind chart = ChartKind::kLine) {
    ReportDefinition d;
    d.title = "Daily Performance Report: line chart";
    d.group = Grouping::kDay;
    d.measures = {Measure::kAvg, Measure::kMax, Measure::kMissed, Measure::kSamples};
    d.chart = chart;
    d.chartMeasures = {Measure::kAvg};
    // The first two rows share device and day and fold into one line: average (10 + 20) / 2 =
    // 15.0, maximum 26, missed (0 + 50) / 2 = 25.00, samples 2. The last row's 5.25 is exact in
    // binary, so one decimal is a tie, and the tests expect 5.2, not 5.3.
    std::vector<StatRow> rows = {
        {"20011105", "1830", "M", "router, core", 10, 14, 8, 0},
        {"20011105", "1845", "M", "router, core", 20, 26, 12, 50},
        {"20011106", "0915", "M", "router, core", 30, 40, 20, 0},
        {"20011105", "1830", "M", "Zürich <srv1>", 5.25, 9, 2, 0},
    };
    // This title differs from the definition's own, so the tests can tell which of the two a
    // writer puts out.
    return BuildReport(d, "Daily Performance Report: 20011105 - 20011111", rows);
}

TEST(ExportWritersTest, PdfShowsTitleHeaderAndNumbers) {
    std::string path = testsupport::SandboxDir() + "/out/report.pdf";
    std::string error;
    ASSERT_TRUE(WritePdfReport(Sample(), path, &error)) << error;
    // -layout keeps the cells of a table row on one line, and the final "-" sends the text to
    // standard output, where Run picks it up.
    auto text = testsupport::Run({"/usr/bin/pdftotext", "-layout", path, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* expected : {"Daily Performance Report: 20011105 - 20011111", "router, core",
                                 "Zürich <srv1>", "AvgRTT", "MaxRTT", "%Missed", "2001/11/05",
                                 "15.0", "26", "25.00", "5.2", "Page 1 of 1"}) {
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
    }
    auto info = testsupport::Run({"/usr/bin/pdfinfo", path});
    EXPECT_EQ(info.exitCode, 0);
    // pdfinfo can complain about a damaged file on standard error and still exit with 0, so both
    // are checked.
    EXPECT_TRUE(info.err.empty()) << info.err;
    EXPECT_EQ(InfoField(info.out, "Title"), "Daily Performance Report: 20011105 - 20011111");
}

TEST(ExportWritersTest, ManyRowsMakeManyPdfPages) {
    ReportDefinition d;
    d.title = "T: x";
    d.measures = {Measure::kAvg};
    std::vector<StatRow> rows;
    // Adding to the number runs past the month's end, up to 20010250, so many keys are no calendar
    // dates. The test needs only 150 distinct keys, which give a line each.
    for (int day = 0; day < 150; ++day)
        rows.push_back({std::to_string(20010101 + day), "1200", "M", "d", double(day), 0, 0, 0});
    std::string path = testsupport::SandboxDir() + "/many.pdf";
    std::string error;
    ASSERT_TRUE(WritePdfReport(BuildReport(d, "Long: x", rows), path, &error)) << error;
    auto info = testsupport::Run({"/usr/bin/pdfinfo", path});
    EXPECT_EQ(InfoField(info.out, "Pages"), "3");
    // Limited to page 3, so the header found below cannot come from page 1. The last row's
    // average, 149.0, has to be there too, which shows that the table runs to its end.
    auto text = testsupport::Run({"/usr/bin/pdftotext", "-f", "3", "-l", "3", path, "-"});
    EXPECT_NE(text.out.find("AvgRTT"), std::string::npos);  // header repeated on later pages
    EXPECT_NE(text.out.find("149.0"), std::string::npos);
}

TEST(ExportWritersTest, SeparatedValuesReadBack) {
    std::string dir = testsupport::SandboxDir();
    std::string error;
    ASSERT_TRUE(WriteSeparatedValues(Sample(), dir + "/r.csv", ',', &error)) << error;
    // The delimiter argument decides the format; the file's extension plays no part.
    ASSERT_TRUE(WriteSeparatedValues(Sample(), dir + "/t.csv", '\t', &error)) << error;
    // Compared as a whole, so the CRLF line ends, the order of devices and days, and the quotes
    // around only the name with the comma are all fixed here.
    EXPECT_EQ(testsupport::ReadFile(dir + "/r.csv"),
              "Device,Date,AvgRTT,MaxRTT,%Missed,Samples\r\n"
              "\"router, core\",2001/11/05,15.0,26,25.00,2\r\n"
              "\"router, core\",2001/11/06,30.0,40,0.00,1\r\n"
              "Zürich <srv1>,2001/11/05,5.2,9,0.00,1\r\n");
    // With tabs between the fields the comma is ordinary text, so the same name stands without
    // quotes.
    EXPECT_EQ(testsupport::ReadFile(dir + "/t.csv"),
              "Device\tDate\tAvgRTT\tMaxRTT\t%Missed\tSamples\r\n"
              "router, core\t2001/11/05\t15.0\t26\t25.00\t2\r\n"
              "router, core\t2001/11/06\t30.0\t40\t0.00\t1\r\n"
              "Zürich <srv1>\t2001/11/05\t5.2\t9\t0.00\t1\r\n");
}

TEST(ExportWritersTest, PaginatedTextHasFullPages) {
    ReportDefinition d;
    d.title = "T: x";
    d.measures = {Measure::kAvg};
    std::vector<StatRow> rows;
    for (int day = 1; day <= 28; ++day)
        // A line break or form feed in a name must not move a page's end.
        for (const char* device : {"a", "b", "c\r\nx\fy"})
            rows.push_back({std::to_string(20010200 + day), "1200", "M", device, 1, 1, 1, 0});
    ReportDocument doc = BuildReport(d, "T: all", rows);
    std::string path = testsupport::SandboxDir() + "/p.txt";
    std::string error;
    // 96 lines at 66 a page fill the first page and leave 30 for the second, which gets 36 empty
    // lines so that it also counts 66.
    ASSERT_TRUE(WriteTextReport(doc, path, 66, &error)) << error;
    std::string text = testsupport::ReadFile(path);
    std::vector<std::string> pages;
    std::stringstream in(text);
    std::string page;
    while (std::getline(in, page, '\f')) pages.push_back(page);
    size_t lines = TextReportLines(doc).size();  // 3 + 3 * (2 + 28 + 1) = 96
    ASSERT_EQ(lines, 96u);
    // A form feed left in the third device's name would split off a further piece here.
    ASSERT_EQ(pages.size(), 2u);
    for (const std::string& p : pages) EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), 66);
    ASSERT_TRUE(WriteTextReport(doc, path, 0, &error));
    text = testsupport::ReadFile(path);
    // Counts line ends in the file itself, not entries of the vector: a line break kept from the
    // device name would push this past 96.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 96);
    EXPECT_EQ(text.find('\f'), std::string::npos);
}

TEST(ExportWritersTest, HtmlWithChartsBesideIt) {
    // None of these nested folders is made by the test; the writer has to create them.
    std::string index = testsupport::SandboxDir() + "/Web/Reports/Daily/index.html";
    std::string error;
    ASSERT_TRUE(WriteHtmlReport(Sample(), index, &error)) << error;
    std::string html = testsupport::ReadFile(index);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<h2>Zürich &lt;srv1&gt;</h2>"), std::string::npos);
    EXPECT_NE(html.find("<td>2001/11/05</td><td>15.0</td><td>26</td><td>25.00</td><td>2</td>"),
              std::string::npos);
    // Charts are numbered from 1 in device order, so chart2.svg belongs to the second device.
    EXPECT_NE(html.find("<img src=\"chart2.svg\""), std::string::npos);
    for (const char* svg : {"chart1.svg", "chart2.svg"}) {
        std::string chart = testsupport::ReadFile(testsupport::SandboxDir() + "/Web/Reports/Daily/" + svg);
        EXPECT_NE(chart.find("<svg"), std::string::npos) << svg;
        EXPECT_NE(chart.find("</svg>"), std::string::npos) << svg;
    }
    // A report without chart writes no images.
    std::string plain = testsupport::SandboxDir() + "/plain/index.html";
    ASSERT_TRUE(WriteHtmlReport(Sample(ChartKind::kNone), plain, &error));
    EXPECT_EQ(testsupport::ReadFile(plain).find("<img"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(testsupport::SandboxDir() + "/plain/chart1.svg"));
}

TEST(ExportWritersTest, HtmlChartCutShortLeavesNothingHalfWritten) {
    // Writes beyond 1,500 bytes fail (a disk that fills up while a chart is
    // written): the export fails, the older index stays as it was, and no
    // chart or temporary file is left cut short.
    namespace fs = std::filesystem;
    std::string folder = testsupport::SandboxDir() + "/Web/Reports/Full";
    fs::create_directories(folder);
    testsupport::WriteFile(folder + "/index.html", "older export");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without privileges.
    small.rlim_cur = 1500;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the writer can report.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool written = WriteHtmlReport(Sample(), folder + "/index.html", &error);
    // The limit holds for the whole process, so it is lifted before the checks: their messages may
    // go to a file as well and would be cut off.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    // The message names the first chart, so the export stopped there, before the index was
    // replaced.
    EXPECT_NE(error.find("chart1.svg"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFile(folder + "/index.html"), "older export");
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name, "index.html") << "left behind: " << name << ", " << fs::file_size(entry.path()) << " bytes";
    }
}

TEST(ExportWritersTest, BrowserReadsTheHtml) {
    const std::string chromium = "/usr/bin/chromium";
    if (!std::filesystem::exists(chromium)) GTEST_SKIP() << "chromium is not installed (scripts/install-deps)";
    std::string index = testsupport::SandboxDir() + "/Web/Reports/Daily/index.html";
    std::string error;
    ASSERT_TRUE(WriteHtmlReport(Sample(), index, &error)) << error;
    // A profile inside the sandbox keeps the run apart from the user's own browser settings and
    // from a browser already running.
    std::string profile = testsupport::SandboxDir() + "/chromium-profile";
    std::filesystem::create_directories(profile);
    // --dump-dom prints the document as the browser holds it after parsing, written out as HTML
    // again. The virtual time budget, in milliseconds, lets page timers run ahead without real
    // waiting.
    auto dom = testsupport::Run({chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                 "--disable-background-networking", "--disable-component-update",
                                 "--disable-sync", "--user-data-dir=" + profile,
                                 "--virtual-time-budget=2000", "--dump-dom", "file://" + index});
    ASSERT_EQ(dom.exitCode, 0) << dom.err;
    // The parsed document: title, headings, the table's cells, the charts.
    EXPECT_NE(dom.out.find("<title>Daily Performance Report: 20011105 - 20011111</title>"), std::string::npos)
        << dom.out;
    // Writing out the parsed document escapes angle brackets in text again, so the entities are
    // expected here although the browser has decoded them.
    EXPECT_NE(dom.out.find("<h2>Zürich &lt;srv1&gt;</h2>"), std::string::npos);
    EXPECT_NE(dom.out.find("<td>2001/11/06</td><td>30.0</td><td>40</td><td>0.00</td><td>1</td>"),
              std::string::npos);
    EXPECT_NE(dom.out.find("<img src=\"chart1.svg\""), std::string::npos);
}

TEST(ExportWritersTest, UnwritablePlaceFails) {
    // A plain file where a folder is needed makes the creation fail for any user, while permission
    // bits would not stop root.
    testsupport::WriteFile(testsupport::SandboxDir() + "/afile", "x");
    std::string error;
    EXPECT_FALSE(WriteHtmlReport(Sample(), testsupport::SandboxDir() + "/afile/sub/index.html", &error));
    EXPECT_NE(error.find("cannot create directory"), std::string::npos) << error;
    EXPECT_FALSE(WriteSeparatedValues(Sample(), testsupport::SandboxDir() + "/afile/x.csv", ',', &error));
}

TEST(ExportWritersTest, FailedExportLeavesNothingBehind) {
    // A folder where the file should go: the rename fails after the bytes
    // were written, and neither a file nor a temporary one is left.
    std::string reports = testsupport::SandboxDir() + "/Reports";
    // The target's name is taken by a folder, and a file cannot be renamed over a folder.
    std::filesystem::create_directories(reports + "/Daily.dif");
    std::string error;
    EXPECT_FALSE(WriteExport(Sample(), ExportFormat::kDif, reports + "/Daily.dif", 0, &error));
    EXPECT_NE(error.find("cannot write " + reports + "/Daily.dif"), std::string::npos) << error;
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(reports)) {
        EXPECT_EQ(entry.path().filename(), "Daily.dif");
        ++entries;
    }
    // Just the folder made above remains; a leftover temporary file would be a second entry.
    EXPECT_EQ(entries, 1u);
    // A good export replaces an older file whole.
    testsupport::WriteFile(reports + "/old.csv", "old");
    ASSERT_TRUE(WriteExport(Sample(), ExportFormat::kCsv, reports + "/old.csv", 0, &error)) << error;
    // rfind at position 0 tests the beginning of the file, so the new header has to stand where
    // "old" was.
    EXPECT_EQ(testsupport::ReadFile(reports + "/old.csv").rfind("Device,Date", 0), 0u);
}

TEST(ExportWritersTest, FormatsByModuleAndType) {
    // The cases cover a module name in capitals, and known modules with a type they do not have,
    // which must be refused. Where found is false, the format given is only a filler.
    struct Case {
        const char* module;
        uint32_t type;
        bool found;
        ExportFormat format;
    } cases[] = {
        {"u2fdif.dll", 0, true, ExportFormat::kDif},   {"U2FREC.DLL", 0, true, ExportFormat::kRecordStyle},
        {"crxf_rtf.dll", 0, true, ExportFormat::kRtf}, {"u2fsepv.dll", 1, true, ExportFormat::kTsv},
        {"u2ftext.dll", 1, false, ExportFormat::kText}, {"u2fdif.dll", 1, false, ExportFormat::kDif},
        {"u2fxls.dll", 0, true, ExportFormat::kExcel21}, {"u2fxls.dll", 2, true, ExportFormat::kExcel40},
        {"nothing.dll", 0, false, ExportFormat::kDif},
    };
    for (const Case& c : cases) {
        // No case expects kHtml, so a lookup that returned true without setting the format would
        // fail the comparison.
        ExportFormat format = ExportFormat::kHtml;
        EXPECT_EQ(FindExportFormat(c.module, c.type, &format), c.found) << c.module << " " << c.type;
        if (c.found) {
            EXPECT_EQ(format, c.format) << c.module;
        }
    }
}

}  // namespace
}  // namespace reportengine
