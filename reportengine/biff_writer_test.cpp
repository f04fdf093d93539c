// Excel exports read back by LibreOffice, Gnumeric and xlrd, cell by cell,
// with number and date cells; and the row limit of a sheet.
#include "reportengine/biff_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "reportengine/export_readers.h"
#include "reportengine/export_writers.h"
#include "reportengine/sheet_rows.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

struct VersionCase {
    BiffVersion version;
    const char* name;   // file base name
    const char* biff;   // xlrd's biff_version
};
const VersionCase kVersions[] = {
    {BiffVersion::kBiff2, "excel21", "21"},
    {BiffVersion::kBiff3, "excel30", "30"},
    {BiffVersion::kBiff4, "excel40", "40"},
    {BiffVersion::kBiff5, "excel50", "50"},
};

// The sheet as readers should show it: the title row, then the report's
// table; with `serials`, date cells as their day numbers (for readers that
// ignore number formats).
TextTable ExpectedSheet(const ReportDocument& document, bool serials = false) {
    TextTable rows = TableRows(document);
    rows.insert(rows.begin(), {document.title});
    if (serials) {
        for (auto& row : rows)
            if (row.size() > 1 && row[1].size() == 10 && row[1][4] == '/')
                row[1] = std::to_string(SpreadsheetSerial(row[1].substr(0, 4) + row[1].substr(5, 2) + row[1].substr(8, 2)));
    }
    return rows;
}

// Prints the first sheet as CSV: dates as yyyy/mm/dd (only for date
// cells), numbers as Python prints them, and its BIFF version on stderr.
const char* kXlrdScript = R"(
import csv, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
out = csv.writer(sys.stdout, lineterminator="\n")
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_DATE:
            y, m, d = xlrd.xldate_as_tuple(cell.value, book.datemode)[:3]
            row.append("%04d/%02d/%02d" % (y, m, d))
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            row.append(repr(cell.value))
        else:
            row.append(cell.value)
    out.writerow(row)
sys.stderr.write(str(book.biff_version))
)";

std::string WriteSample(const VersionCase& v, const ReportDocument& document, const std::string& suffix = "") {
    std::string path = testsupport::SandboxDir() + "/" + v.name + suffix + ".xls";
    std::string error;
    EXPECT_TRUE(WriteExcelReport(document, v.version, path, &error)) << error;
    return path;
}

TEST(BiffWriterTest, LibreOfficeReadsEveryVersion) {
    if (FindReader("soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps)";
    std::vector<std::string> files;
    for (const VersionCase& v : kVersions) {
        files.push_back(WriteSample(v, ExportSample()));
        files.push_back(WriteSample(v, EmptyExportSample(), "-empty"));
    }
    std::string out = testsupport::SandboxDir() + "/csv";
    // Cells as shown: the number formats give the report's decimals, the
    // date format its dates.
    ASSERT_EQ(ConvertWithLibreOffice(files, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                                     out),
              "");
    for (const VersionCase& v : kVersions) {
        SCOPED_TRACE(v.name);
        ExpectSameTable(ParseCsv(testsupport::ReadFile(out + "/" + v.name + ".csv")), ExpectedSheet(ExportSample()));
        std::string full = testsupport::ReadFile(out + "/" + v.name + ".csv");
        EXPECT_NE(full.find(",2001/11/05,15.0,26,25.00,2"), std::string::npos) << full;
        ExpectSameTable(ParseCsv(testsupport::ReadFile(out + "/" + v.name + "-empty.csv")),
                        ExpectedSheet(EmptyExportSample()));
    }
}

TEST(BiffWriterTest, XlrdReadsNumberAndDateCells) {
    if (FindReader("python3").empty() ||
        testsupport::Run({"/usr/bin/python3", "-c", "import xlrd"}).exitCode != 0)
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/install-deps)";
    for (const VersionCase& v : kVersions) {
        SCOPED_TRACE(v.name);
        testsupport::RunResult read =
            testsupport::Run({"/usr/bin/python3", "-c", kXlrdScript, WriteSample(v, ExportSample())});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.err, v.biff);  // no warnings either
        ExpectSameTable(ParseCsv(read.out), ExpectedSheet(ExportSample()));
    }
}

TEST(BiffWriterTest, GnumericReadsEveryVersion) {
    std::string ssconvert = FindReader("ssconvert");
    if (ssconvert.empty()) GTEST_SKIP() << "Gnumeric's ssconvert is not installed (scripts/install-deps)";
    for (const VersionCase& v : kVersions) {
        SCOPED_TRACE(v.name);
        std::string csv = testsupport::SandboxDir() + "/" + v.name + ".csv";
        testsupport::RunResult run =
            testsupport::Run({ssconvert, "-T", "Gnumeric_stf:stf_csv", WriteSample(v, ExportSample()), csv},
                             "", {"HOME=" + testsupport::SandboxDir()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Gnumeric says what it disliked on stderr and goes on.
        EXPECT_EQ(run.err, "");
        ExpectSameTable(ParseCsv(testsupport::ReadFile(csv)), ExpectedSheet(ExportSample()));
    }
}

// A report of `lines` group lines of one device.
ReportDocument LongReport(size_t lines) {
    ReportDocument document = EmptyExportSample();
    DeviceSection device;
    device.device = "d";
    for (size_t i = 0; i < lines; ++i)
        device.lines.push_back({"20010101", "2001/01/01", {1, 2, 3, 4}, {1}});
    document.devices.push_back(device);
    return document;
}

TEST(BiffWriterTest, CatdocReadsTheExcel5Workbook) {
    std::string xls2csv = FindReader("xls2csv");
    if (xls2csv.empty()) GTEST_SKIP() << "catdoc's xls2csv is not installed (scripts/install-deps)";
    testsupport::RunResult read =
        testsupport::Run({xls2csv, "-q1", "-c,", "-d", "utf-8", WriteSample(kVersions[3], ExportSample())});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.err, "");
    // xls2csv ends the sheet with a form feed.
    std::string text = read.out.substr(0, read.out.find('\f'));
    ExpectSameTable(ParseCsv(text), ExpectedSheet(ExportSample(), true));
    EXPECT_EQ(SpreadsheetSerial("20011105"), 37200);
}

TEST(BiffWriterTest, MoreRowsThanASheetHoldsWriteNothing) {
    std::string path = testsupport::SandboxDir() + "/Reports/long.xls";
    std::string error;
    // Title and header take two of the 16,384 rows.
    ASSERT_TRUE(WriteExport(LongReport(16382), ExportFormat::kExcel40, path, 0, &error)) << error;
    EXPECT_FALSE(WriteExport(LongReport(16383), ExportFormat::kExcel21, path + "2", 0, &error));
    EXPECT_EQ(error,
              "The report has 16385 rows with its title and header; an Excel 2.1 sheet holds at most 16384 "
              "rows. Choose a shorter period or another export format.");
    EXPECT_FALSE(std::filesystem::exists(path + "2"));
    EXPECT_FALSE(WriteExport(LongReport(20000), ExportFormat::kExcel50, path + "5", 0, &error));
    EXPECT_NE(error.find("an Excel 5.0 sheet holds at most 16384 rows"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path + "5"));
}

}  // namespace
}  // namespace reportengine
