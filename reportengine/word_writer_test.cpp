// Word export read back by LibreOffice Writer (real tables), antiword and
// catdoc, cell by cell.
#include "reportengine/word_writer.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/text.h"

#include "reportengine/export_readers.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// EXPECT only records a failed write, so the path comes back either way and the reader run on it
// then fails as well.
std::string WriteSample(const std::string& name, const ReportDocument& document) {
    std::string path = testsupport::SandboxDir() + "/" + name;
    std::string error;
    EXPECT_TRUE(WriteWordReport(document, path, &error)) << error;
    return path;
}

TEST(WordWriterTest, LibreOfficeReadsRealTables) {
    if (FindReader("soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps)";
    std::string dir = testsupport::SandboxDir();
    // The second document has no devices, which takes WordFile through the branch that writes a
    // sentence in place of the tables.
    std::string full = WriteSample("full.doc", ExportSample());
    std::string empty = WriteSample("empty.doc", EmptyExportSample());
    ASSERT_EQ(ConvertWithLibreOffice({full, empty}, "html", dir + "/html"), "");
    // Runs of white space become one blank, since a phrase broken over two lines of the HTML would
    // otherwise not be found.
    std::string html = std::regex_replace(testsupport::ReadFile(dir + "/html/full.html"), std::regex("\\s+"), " ");
    ExpectSameTable(HtmlTableCells(html), DeviceTables(ExportSample()));
    // The ü must survive the trip through its single code page 1252 byte, and the quotes come back
    // as HTML entities.
    for (const char* text : {"Daily Performance Report: 20011105 - 20011111", "router, core", "Zürich &quot;srv1&quot;"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    std::string none = std::regex_replace(testsupport::ReadFile(dir + "/html/empty.html"), std::regex("\\s+"), " ");
    EXPECT_NE(none.find("No data for this period."), std::string::npos) << none;
}

TEST(WordWriterTest, AntiwordAndCatdocReadTheText) {
    std::string antiword = FindReader("antiword"), catdoc = FindReader("catdoc");
    // Either reader missing skips the whole test, including the half that the other could run.
    if (antiword.empty() || catdoc.empty()) GTEST_SKIP() << "antiword or catdoc is not installed (scripts/install-deps)";
    std::string path = WriteSample("r.doc", ExportSample());
    // catdoc gives each table row as one line of tab-separated cells.
    testsupport::RunResult cat = testsupport::Run({catdoc, "-d", "utf-8", path});
    ASSERT_EQ(cat.exitCode, 0) << cat.err;
    for (const char* line : {"Date\tAvgRTT\tMaxRTT\t%Missed\tSamples", "2001/11/05\t15.0\t26\t25.00\t2",
                             "2001/11/06\t30.0\t40\t0.00\t1", "2001/11/05\t5.2\t99999\t0.00\t1", "Zürich \"srv1\"\tB"})
        EXPECT_NE(cat.out.find(line), std::string::npos) << line << "\n" << cat.out;
    // antiword draws the tables with | between cells.
    testsupport::RunResult anti = testsupport::Run({antiword, "-m", "UTF-8.txt", path}, "", {"HOME=" + testsupport::SandboxDir()});
    ASSERT_EQ(anti.exitCode, 0) << anti.err;
    // Blanks around the bars go, so column padding does not matter: "| 15.0 | 26 |" becomes
    // "|15.0|26|".
    std::string flat = std::regex_replace(anti.out, std::regex(" *\\| *"), "|");
    for (const char* row : {"|Date|AvgRTT|MaxRTT|%Missed|Samples|", "|2001/11/05|15.0|26|25.00|2|",
                            "|2001/11/06|30.0|40|0.00|1|", "|2001/11/05|5.2|99999|0.00|1|"})
        EXPECT_NE(flat.find(row), std::string::npos) << row << "\n" << anti.out;
}

// Each row is five cells and a row end, so 300 rows give 1800 paragraphs. With four measures
// PapxPages fits 21 paragraphs in a page, which makes 87 pages for the 1811 paragraphs of this
// document.
TEST(WordWriterTest, ManyRowsSpanManyPropertyPages) {
    std::string catdoc = FindReader("catdoc"), antiword = FindReader("antiword");
    if (antiword.empty() || catdoc.empty()) GTEST_SKIP() << "antiword or catdoc is not installed (scripts/install-deps)";
    ReportDocument document = EmptyExportSample();
    DeviceSection device;
    device.device = "d";
    // The first value follows the row number, so a row joined to another row's cells is noticed.
    // WordFile indexes the values by measure, so a line needs at least as many values as there are
    // measures.
    for (int i = 0; i < 300; ++i)
        device.lines.push_back({"", "row" + std::to_string(i), {double(i), 2, 3, 4}, {1}});
    document.devices.push_back(device);
    std::string path = WriteSample("long.doc", document);
    testsupport::RunResult cat = testsupport::Run({catdoc, "-d", "utf-8", path});
    ASSERT_EQ(cat.exitCode, 0) << cat.err;
    // Rows 1 and 299 each straddle two property pages: row 1 is paragraphs 16 to 21 counted from
    // 0, and its row end opens the second page.
    for (int i : {0, 1, 150, 299})
        EXPECT_NE(cat.out.find(platform::Format("row%d\t%d.0\t2\t3.00\t4\n", i, i)), std::string::npos) << i;
    testsupport::RunResult anti = testsupport::Run({antiword, path}, "", {"HOME=" + testsupport::SandboxDir()});
    ASSERT_EQ(anti.exitCode, 0) << anti.err;
    EXPECT_NE(anti.out.find("row299"), std::string::npos);
}

}  // namespace
}  // namespace reportengine
