// Record style export: fixed columns, read back by LibreOffice's
// fixed-width text import.
#include "reportengine/record_style_writer.h"

#include <gtest/gtest.h>

#include "reportengine/export_readers.h"
#include "reportengine/export_writers.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// The report's table as the records carry it: one line per field.
TextTable OneLineFields(TextTable rows) {
    // Replaces tabs as the writer does, so that the expected table can be compared with what is
    // read back from the file.
    for (auto& row : rows)
        for (std::string& field : row)
            for (char& c : field)
                if (c == '\t') c = ' ';
    return rows;
}

TEST(RecordStyleWriterTest, FieldsStandInFixedColumns) {
    std::string text = RecordStyleText(ExportSample());
    // The longest device name has 15 characters, so the first column is 16 wide. Its "ü" takes two
    // bytes but counts once, which keeps the dates in line on every row.
    EXPECT_EQ(text,
              "Device          Date       AvgRTT MaxRTT %Missed Samples \r\n"
              "router, core    2001/11/05 15.0   26     25.00   2       \r\n"
              "router, core    2001/11/06 30.0   40     0.00    1       \r\n"
              "Zürich \"srv1\" B 2001/11/05 5.2    99999  0.00    1       \r\n");
    EXPECT_EQ(RecordStyleWidths({{"ab", "ü"}, {"a", "xyz"}}), (std::vector<size_t>{3, 4}));
}

TEST(RecordStyleWriterTest, LibreOfficeReadsTheColumns) {
    if (FindReader("soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps)";
    std::string dir = testsupport::SandboxDir();
    std::string error;
    ASSERT_TRUE(WriteRecordStyleReport(ExportSample(), dir + "/r.rec", &error)) << error;
    TextTable expected = OneLineFields(TableRows(ExportSample()));
    // Column starts from the widths; the first two columns read as text.
    std::string columns;
    size_t start = 0;
    std::vector<size_t> widths = RecordStyleWidths(expected);
    for (size_t i = 0; i < widths.size(); ++i) {
        // Each column adds its start and its type, 2 for text and 1 for standard. Widths of 16, 11
        // and 7 begin the list as "0/2/16/2/27/1/34/1".
        columns += (i ? "/" : "") + std::to_string(start) + (i < 2 ? "/2" : "/1");
        start += widths[i];
    }
    // In the import options FIX asks for fixed-width columns, 34 is the quote character, 76 stands
    // for UTF-8 and 1 is the first line to read. The export side uses 44, a comma, as its
    // separator.
    ASSERT_EQ(ConvertWithLibreOffice({dir + "/r.rec"}, "csv:Text - txt - csv (StarCalc):44,34,76,1", dir + "/csv",
                                     "Text - txt - csv (StarCalc):FIX,34,76,1," + columns),
              "");
    TextTable read = ParseCsv(testsupport::ReadFile(dir + "/csv/r.csv"));
    // The blanks that pad a column are not part of its field, so they are taken off before the
    // tables are compared.
    for (auto& row : read)
        for (std::string& field : row)
            while (!field.empty() && field.back() == ' ') field.pop_back();
    ExpectSameTable(read, expected);
}

}  // namespace
}  // namespace reportengine
