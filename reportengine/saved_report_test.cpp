// Saved reports: written and read back value for value, whatever bytes the
// names hold; a report of no rows; damaged and cut-short files refused with
// the line that is wrong.
#include "reportengine/saved_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace reportengine {
namespace {

// Checks that a saved report survives being written and read back, and that damaged text is
// refused with an exact message. Definition and OddReport build the input; ExpectSameReport walks
// two documents and hands their numbers to ExpectSameBits. The round-trip tests go from a document
// to text and back, while the damage tests start from text, either written by hand or cut from a
// formatted report. Each test builds its own documents, so they can run in any order.
ReportDefinition Definition() {
    ReportDefinition d;
    std::string error;
    EXPECT_TRUE(ParseReportDefinition("QVNREPORT 1\nTitle=Daily \"Odd\", \xc3\xbc: line\nGroup=day\n"
                                      "Measures=avg,max,stddev,samples\nChart=line\nChartMeasures=avg,min\n",
                                      &d, &error))
        << error;
    return d;
}

// Names with everything a file format can trip over.
ReportDocument OddReport() {
    ReportDocument doc;
    doc.definition = Definition();
    doc.title = "Daily \"Odd\", \xc3\xbc\t20011104 - 20011110\nsecond line\r";
    // More than 32 bits can hold, so a count narrowed to int on the way would show up.
    doc.rowCount = 1234567890123LL;
    // The explicit length 10 keeps the NUL inside the name; without it the string would end after
    // "nul". The last name is empty, so a Device record with an empty field must read back too.
    const std::string names[] = {"rou\"ter\", 1",  "tab\there",          "line\nbreak\r\n",
                                 "back\\slash\\t", "\xc3\xbc\xff\xfe raw", std::string("nul\0bell\a\x7f", 10),
                                 " blanks ",       ""};
    double value = 0.1;
    for (const std::string& name : names) {
        DeviceSection device;
        device.device = name;
        for (int i = 0; i < 2; ++i) {
            GroupLine line;
            line.key = "2001110" + std::to_string(4 + i);
            line.label = i ? name : "2001/11/04";
            // Four values and two chart values, to match the four Measures and two ChartMeasures
            // of Definition(). The first line's 0.1 + 0.2 is 0.30000000000000004, which needs all
            // 17 digits to read back; -0.0 tests the sign of zero.
            line.values = {value + 0.2, -0.0, 1e300 * (i + 1), 3.0};
            // 5e-324 is the smallest positive double, lost if the reader flushes tiny numbers to
            // zero.
            line.chartValues = {std::numeric_limits<double>::infinity(), 5e-324};
            value *= 3.7;
            device.lines.push_back(line);
        }
        doc.devices.push_back(device);
    }
    // A section without rows makes the totals differ in kind: nine devices, but 8 * 2 = 16 rows.
    doc.devices.push_back(DeviceSection{"no lines", {}});
    return doc;
}

// Compares memory rather than using ==, because -0.0 == 0.0 is true and would hide a lost sign.
void ExpectSameBits(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0) << a[i] << " " << b[i];
}

void ExpectSameReport(const ReportDocument& a, const ReportDocument& b) {
    // Definitions are compared through their written form, so a difference that
    // FormatReportDefinition does not write goes unnoticed here.
    EXPECT_EQ(FormatReportDefinition(a.definition), FormatReportDefinition(b.definition));
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.rowCount, b.rowCount);
    // The ASSERT on the size returns before the loop can index past the end of b.
    ASSERT_EQ(a.devices.size(), b.devices.size());
    for (size_t d = 0; d < a.devices.size(); ++d) {
        SCOPED_TRACE(a.devices[d].device);
        EXPECT_EQ(a.devices[d].device, b.devices[d].device);
        ASSERT_EQ(a.devices[d].lines.size(), b.devices[d].lines.size());
        for (size_t l = 0; l < a.devices[d].lines.size(); ++l) {
            const GroupLine& x = a.devices[d].lines[l];
            const GroupLine& y = b.devices[d].lines[l];
            EXPECT_EQ(x.key, y.key);
            EXPECT_EQ(x.label, y.label);
            ExpectSameBits(x.values, y.values);
            ExpectSameBits(x.chartValues, y.chartValues);
        }
    }
}

TEST(SavedReportTest, ReadsBackExactly) {
    ReportDocument doc = OddReport();
    std::string text = FormatSavedReport(doc);
    ReportDocument back;
    std::string error;
    ASSERT_TRUE(ParseSavedReport(text, &back, &error)) << error << "\n" << text;
    ExpectSameReport(doc, back);
    // Written again it is the same file; with CR LF line ends it reads the same.
    EXPECT_EQ(FormatSavedReport(back), text);
    std::string crlf;
    // Changes line ends alone: carriage returns and line feeds inside names are already escaped as
    // text, so no raw one is there to be doubled.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Reads into the document filled above, so the comparison also shows that parsing replaces the
    // old devices instead of adding to them.
    ASSERT_TRUE(ParseSavedReport(crlf, &back, &error)) << error;
    ExpectSameReport(doc, back);

    // A saved report is still a report definition; a definition holds no rows.
    ReportDefinition definition;
    ASSERT_TRUE(ParseReportDefinition(text, &definition, &error)) << error;
    EXPECT_EQ(FormatReportDefinition(definition), FormatReportDefinition(doc.definition));
    EXPECT_TRUE(HoldsSavedRows(text));
    EXPECT_FALSE(HoldsSavedRows(FormatReportDefinition(definition)));
    EXPECT_FALSE(ParseSavedReport(FormatReportDefinition(definition), &back, &error));
    EXPECT_EQ(error, "the report holds no saved rows");
}

TEST(SavedReportTest, NaNAndEmptyReport) {
    ReportDocument doc;
    doc.definition = Definition();
    doc.title = "Daily: All Dates";
    std::string text = FormatSavedReport(doc);
    ReportDocument back;
    std::string error;
    ASSERT_TRUE(ParseSavedReport(text, &back, &error)) << error;
    ExpectSameReport(doc, back);
    // With no devices the End record follows Samples directly, with both counts zero.
    EXPECT_NE(text.find("\nSamples\t0\nEnd\t0\t0\n"), std::string::npos) << text;

    doc.devices.push_back(DeviceSection{"d", {GroupLine{"k", "l", {NAN, 1, 2, 3}, {4, 5}}}});
    ASSERT_TRUE(ParseSavedReport(FormatSavedReport(doc), &back, &error)) << error;
    // Tested with isnan, since a NaN equals nothing, itself included, and the text "nan" carries
    // no payload bits to compare.
    EXPECT_TRUE(std::isnan(back.devices[0].lines[0].values[0]));
}

TEST(SavedReportTest, EscapesAreStrict) {
    // The good cases cover each short escape and hex digits in both cases. The bad ones are an
    // unknown letter, a backslash at the end, one hex digit too few, non-hex letters, and a sign,
    // which a strtol-style reader would let through.
    struct Case {
        const char* field;
        bool ok;
        std::string text;
    } cases[] = {
        {"a\\tb\\\\c\\n\\r", true, "a\tb\\c\n\r"}, {"\\x00\\x7F\\x1b", true, std::string("\0\x7f\x1b", 3)},
        {"\\q", false, ""},  {"end\\", false, ""}, {"\\x4", false, ""}, {"\\xZZ", false, ""}, {"\\x-1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string text;
        EXPECT_EQ(UnescapeSavedText(c.field, &text), c.ok);
        // The output is compared for good fields alone; what a failed call leaves in text is not
        // fixed by this test.
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        }
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string escaped = EscapeSavedText(all), back;
    // These three bytes separate fields and lines, so one left raw would split a record.
    EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos);
    ASSERT_TRUE(UnescapeSavedText(escaped, &back));
    EXPECT_EQ(back, all);
}

TEST(SavedReportTest, DamagedFilesAreRefusedWithTheirLine) {
    // The definition takes lines 1 to 7 and QVNROWS line 8.
    const std::string head =
        "QVNREPORT 1\nTitle=Daily: x\nGroup=day\nMeasures=avg,samples\nChart=line\nChartMeasures=avg\n\nQVNROWS 1\n";
    const std::string good = "Title\tDaily: x\nSamples\t3\nDevice\tr\nRow\t20011105\t2001/11/05\t1.5\t3\t1.5\nEnd\t1\t1\n";
    struct Case {
        std::string rows;
        const char* error;
    } cases[] = {
        {good, ""},
        {"Title\tDaily: x\nSamples\t3\nDevice\tr\nRow\t20011105\t2001/11/05\t1.5\t3\t1.5\n",
         "saved rows line 12: the saved rows end without their End line (the file is cut short)"},
        {"", "saved rows line 8: the saved rows end without their End line (the file is cut short)"},
        {"Samples\t3\n", "saved rows line 9: expected the Title record"},
        {"Title\tx\nSamples\t-3\n", "saved rows line 10: \"-3\" is not a count"},
        {"Title\tx\nSamples\t3\nRow\tk\tl\t1\t2\t3\n", "saved rows line 11: a Row before any Device"},
        {"Title\tx\nSamples\t3\nDevice\tr\nRow\tk\tl\t1\t2\n", "saved rows line 12: Row has 5 fields, not 6"},
        {"Title\tx\nSamples\t3\nDevice\tr\nRow\tk\tl\t1\tslow\t3\n", "saved rows line 12: \"slow\" is not a number"},
        {"Title\tx\nSamples\t3\nDevice\tr\nRow\tk\tl\t1\t2 \t3\n", "saved rows line 12: \"2 \" is not a number"},
        {"Title\tx\nSamples\t3\nDevice\tr\\q\n", "saved rows line 11: bad escape in \"r\\q\""},
        {"Title\tx\nSamples\t3\nDevice\tr\nEnd\t1\t1\n",
         "saved rows line 12: End says 1 devices and 1 rows, the file has 1 and 0"},
        {good + "Device\tlate\n", "saved rows line 14: text after the End line"},
        {"Title\tx\nSamples\t3\nColour\tred\n", "saved rows line 11: unknown record \"Colour\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        ReportDocument doc;
        std::string error;
        // An empty expected error marks the case that must parse, so the same table drives success
        // and failure.
        EXPECT_EQ(ParseSavedReport(head + c.rows, &doc, &error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
    // A definition that does not parse fails as a definition.
    ReportDocument doc;
    std::string error;
    EXPECT_FALSE(ParseSavedReport("QVNREPORT 1\nTitle=x\nGroup=year\nQVNROWS 1\n", &doc, &error));
    EXPECT_EQ(error, "report definition line 3: unknown group \"year\"");
}

TEST(SavedReportTest, AFileCutAnywhereIsRefusedOrWhole) {
    ReportDocument doc = OddReport();
    std::string text = FormatSavedReport(doc);
    // Stops one short of the full size, so the whole text is not among the cuts. The counts matter
    // near the end: the last line is End, 9, 16, and a cut after the "1" still leaves a readable
    // End line, refused because 1 is not 16.
    for (size_t size = 0; size < text.size(); ++size) {
        ReportDocument back;
        std::string error;
        bool ok = ParseSavedReport(text.substr(0, size), &back, &error);
        // Only the End line's own line feed may go missing.
        EXPECT_EQ(ok, size == text.size() - 1) << size << " of " << text.size() << ": " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
}  // namespace reportengine
