// RTF export: escapes, and the document read back by LibreOffice Writer
// (tables and pictures) and unrtf.
#include "reportengine/rtf_writer.h"

#include <gtest/gtest.h>

#include <regex>

#include "reportengine/export_readers.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

TEST(RtfWriterTest, EscapesTextByCodePage) {
    struct Case {
        const char* text;
        const char* rtf;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"Zürich", "Z\\'fcrich"},
        {"€5", "\\'805"},                    // in code page 1252
        {"Ωmega", "\\u937?mega"},            // beyond it
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // beyond 16 bits: a surrogate pair
        {"a\tb\r\nc", "a\\tab b  c"},
        {"Z\xfcrich", "Z\\'fcrich"},         // a Latin-1 byte that is no UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeRtf(c.text), c.rtf) << c.text;
}

TEST(RtfWriterTest, LibreOfficeReadsTablesAndCharts) {
    if (FindReader("soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps)";
    std::string dir = testsupport::SandboxDir();
    std::string error;
    ReportDocument document = ExportSample();
    ASSERT_TRUE(WriteRtfReport(document, dir + "/r.rtf", &error)) << error;
    ASSERT_EQ(ConvertWithLibreOffice({dir + "/r.rtf"}, "html", dir + "/html"), "");
    // LibreOffice breaks long lines of its HTML.
    std::string html = std::regex_replace(testsupport::ReadFile(dir + "/html/r.html"), std::regex("\\s+"), " ");
    ExpectSameTable(HtmlTableCells(html), DeviceTables(document));
    EXPECT_NE(html.find("Daily Performance Report: 20011105 - 20011111"), std::string::npos);
    EXPECT_NE(html.find("router, core"), std::string::npos);
    EXPECT_NE(html.find("Zürich &quot;srv1&quot;"), std::string::npos) << html;
    // One picture per device's chart.
    std::regex image("<img ");
    EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), image), std::sregex_iterator()), 2);
}

TEST(RtfWriterTest, UnrtfReadsTheTables) {
    std::string unrtf = FindReader("unrtf");
    if (unrtf.empty()) GTEST_SKIP() << "unrtf is not installed (scripts/install-deps)";
    std::string path = testsupport::SandboxDir() + "/r.rtf";
    std::string error;
    ASSERT_TRUE(WriteRtfReport(ExportSample(), path, &error)) << error;
    testsupport::RunResult html = testsupport::Run({unrtf, "--html", path});
    ASSERT_EQ(html.exitCode, 0) << html.err;
    // unrtf takes a heading after a table for one more row of one cell.
    TextTable rows;
    for (const auto& row : HtmlTableCells(html.out))
        if (row.size() > 1) rows.push_back(row);
    ExpectSameTable(rows, DeviceTables(ExportSample()));
    EXPECT_NE(html.out.find("router, core"), std::string::npos);
}

}  // namespace
}  // namespace reportengine
