// Report definition files: the accepted form, the refusals, and the
// definitions PerfGraph ships.
#include "reportengine/report_definition.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// Checks the definition parser and writer on a valid text, on a table of malformed ones and on the
// report files in the source tree. The valid text mixes in what the parser has to tolerate: a
// comment ahead of the magic line, a carriage return, a capitalised group name and a blank after a
// comma. Each parse fills a new ReportDefinition, so no result carries over to another.
TEST(ReportDefinitionTest, ParsesAndWritesBack) {
    const char* text =
        "# a comment\n"
        "QVNREPORT 1\r\n"
        "Title=Daily Performance Report: line chart\n"
        "; another comment\n"
        "Group=Weekday\n"
        "Measures=avg, max,min,stddev,missed,samples,availability\n"
        "Chart=bar\n";
    ReportDefinition d;
    std::string error;
    ASSERT_TRUE(ParseReportDefinition(text, &d, &error)) << error;
    EXPECT_EQ(d.title, "Daily Performance Report: line chart");
    EXPECT_EQ(d.group, Grouping::kWeekday);
    EXPECT_EQ(d.measures.size(), 7u);
    EXPECT_EQ(d.chart, ChartKind::kBar);
    ASSERT_EQ(d.chartMeasures.size(), 1u);  // defaults to the first measure
    EXPECT_EQ(d.chartMeasures[0], Measure::kAvg);

    ReportDefinition again;
    ASSERT_TRUE(ParseReportDefinition(FormatReportDefinition(d), &again, &error)) << error;
    // Compares the written texts rather than the structs, which also covers the chart measure that
    // the first parse filled in by default.
    EXPECT_EQ(FormatReportDefinition(again), FormatReportDefinition(d));
}

TEST(ReportDefinitionTest, RefusesMalformed) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "report definition is empty"},
        {"Title=x\n", "report definition line 1: not a report definition (first line must be \"QVNREPORT 1\")"},
        {"QVNREPORT 1\nTitle=x\nGroup=year\nMeasures=avg\n", "report definition line 3: unknown group \"year\""},
        {"QVNREPORT 1\nTitle=x\nGroup=day\nMeasures=avg,median\n",
         "report definition line 4: unknown measure \"median\""},
        {"QVNREPORT 1\nTitle=x\nGroup=day\nMeasures=\n", "report definition line 4: unknown measure \"(none)\""},
        {"QVNREPORT 1\nTitle=x\nGroup=day\nMeasures=avg\nChart=pie\n", "report definition line 5: unknown chart \"pie\""},
        {"QVNREPORT 1\nTitle=x\nColour=red\n", "report definition line 3: unknown key \"Colour\""},
        {"QVNREPORT 1\nTitle x\n", "report definition line 2: expected Key=Value"},
        {"QVNREPORT 1\nGroup=day\nMeasures=avg\n", "report definition lacks Title"},
        {"QVNREPORT 1\nTitle=x\nMeasures=avg\n", "report definition lacks Group"},
        {"\x01\x02\xff binary", "report definition line 1: not a report definition (first line must be \"QVNREPORT 1\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReportDefinition d;
        std::string error;
        EXPECT_FALSE(ParseReportDefinition(c.text, &d, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ReportDefinitionTest, ShippedDefinitionsParse) {
    const char* names[] = {"qvnstatall.rpt",       "qvnstatdaily.rpt", "qvnstatdow.rpt",
                           "qvnstatdowbar.rpt",    "qvnstatmoy.rpt",   "qvnstatmoybar.rpt",
                           "qvnstatdailytext.rpt", "qvnstatavail.rpt", "qvnstathour.rpt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = testsupport::SourceDir() + "/perfgraph/reports/" + name;
        // Stops the test at once when a file is absent, so that this is not reported as a parse
        // error. The checks on content below let the loop go on to the other files.
        ASSERT_TRUE(std::filesystem::exists(path));
        ReportDefinition d;
        std::string error;
        EXPECT_TRUE(ParseReportDefinition(testsupport::ReadFile(path), &d, &error)) << error;
        // Callers show the text before the first colon as the report's name, so a shipped title
        // needs one.
        EXPECT_NE(d.title.find(':'), std::string::npos);
    }
}

}  // namespace
}  // namespace reportengine
