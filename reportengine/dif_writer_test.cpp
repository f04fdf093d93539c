// DIF export, read back by LibreOffice and compared cell by cell.
#include "reportengine/dif_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "reportengine/export_readers.h"
#include "reportengine/export_writers.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

TEST(DifWriterTest, HeaderNamesTheTableAndCountsColumnsAndRows) {
    std::string dif = DifText(ExportSample());
    // Readers know the format by this start.
    EXPECT_EQ(dif.rfind("TABLE\r\n0,1\r\n\"Daily Performance Report: 20011105 - 20011111\"\r\n", 0), 0u) << dif;
    EXPECT_NE(dif.find("VECTORS\r\n0,6\r\n"), std::string::npos);
    EXPECT_NE(dif.find("TUPLES\r\n0,4\r\n"), std::string::npos);  // header and three rows
    // Numbers are numeric values, the name in code page 1252 with its quotes doubled.
    EXPECT_NE(dif.find("0,15\r\nV\r\n0,26\r\nV\r\n0,25\r\nV\r\n0,2\r\nV\r\n"), std::string::npos);
    EXPECT_NE(dif.find("\"Z\xfcrich \"\"srv1\"\"\tB\""), std::string::npos);
    EXPECT_EQ(dif.substr(dif.size() - 11), "-1,0\r\nEOD\r\n");
}

// Fifteen digits round the largest doubles up past them, to a text that
// reads as infinity; such a number is written with seventeen.
TEST(DifWriterTest, NumbersReadBackAsTheSameDouble) {
    const double largest = std::numeric_limits<double>::max();
    ReportDocument document = ExportSample();
    for (double& value : document.devices[0].lines[0].values) value = largest;
    const std::string dif = DifText(document);
    size_t found = 0;
    for (size_t at = dif.find("\r\n0,"); at != std::string::npos; at = dif.find("\r\n0,", at + 1)) {
        const std::string number = dif.substr(at + 4, dif.find("\r\n", at + 4) - at - 4);
        const double value = std::strtod(number.c_str(), nullptr);
        EXPECT_TRUE(std::isfinite(value)) << number;
        if (value > 1e308) {
            EXPECT_EQ(value, largest) << number;
            ++found;
        }
    }
    EXPECT_GT(found, 0u);
    // Ordinary figures keep their short form.
    EXPECT_NE(DifText(ExportSample()).find("0,15\r\nV\r\n0,26\r\nV\r\n"), std::string::npos);
}

TEST(DifWriterTest, LibreOfficeReadsTheTable) {
    if (FindReader("soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps)";
    std::string dir = testsupport::SandboxDir();
    std::string error;
    ASSERT_TRUE(WriteDifReport(ExportSample(), dir + "/full.dif", &error)) << error;
    ASSERT_TRUE(WriteDifReport(EmptyExportSample(), dir + "/empty.dif", &error)) << error;
    ASSERT_EQ(ConvertWithLibreOffice({dir + "/full.dif", dir + "/empty.dif"},
                                     "csv:Text - txt - csv (StarCalc):44,34,76,1", dir + "/csv"),
              "");
    ExpectSameTable(ParseCsv(testsupport::ReadFile(dir + "/csv/full.csv")), TableRows(ExportSample()));
    ExpectSameTable(ParseCsv(testsupport::ReadFile(dir + "/csv/empty.csv")), TableRows(EmptyExportSample()));
}

}  // namespace
}  // namespace reportengine
