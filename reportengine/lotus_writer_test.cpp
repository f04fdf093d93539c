// Lotus 1-2-3 exports read back by LibreOffice, Gnumeric and libwps's
// wks2csv, cell by cell; the extended floats of WK3; the row limits.
#include "reportengine/lotus_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/text.h"

#include "reportengine/export_readers.h"
#include "reportengine/export_writers.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// Writes sample reports as WKS, WK1 and WK3 files, has outside programs turn them into CSV and
// compares that with the expected table. kVersions drives the three reader tests, WriteSample
// makes their files in the sandbox, and ExpectedSheet gives the cells, which the Gnumeric and
// wks2csv tests then adjust to what those programs show. A reader test is skipped when its program
// is not installed. The other two tests need no outside program: one checks the bytes of extended
// floats, the other the row limit.
struct VersionCase {
    LotusVersion version;
    const char* file;
    bool dateCells;   // days as date cells (MM/DD/YY), else the report's text
};
// Distinct base names: LibreOffice names its output after them.
const VersionCase kVersions[] = {
    {LotusVersion::kWks, "lotus-wks.wks", true},
    {LotusVersion::kWk1, "lotus-wk1.wk1", true},
    {LotusVersion::kWk3, "lotus-wk3.wk3", false},
};

// The title row, then the report's table; labels without control
// characters; with `dateCells`, the days as LibreOffice shows the MM/DD/YY
// format ("11/5/01").
TextTable ExpectedSheet(const ReportDocument& document, bool dateCells) {
    TextTable rows = TableRows(document);
    // The title becomes a row of one field in front, so the header is row 1 and the data starts at
    // row 2. The fixed row numbers in the tests below count on this.
    rows.insert(rows.begin(), {document.title});
    for (auto& row : rows) {
        for (std::string& field : row)
            for (char& c : field)
                if (c == '\t') c = ' ';
        // The length and the slash pick out the days and leave the header alone; the title row has
        // no second field. "2001/11/05" becomes "11/5/01", with stoi dropping the leading zero of
        // the day.
        if (dateCells && row.size() > 1 && row[1].size() == 10 && row[1][4] == '/')
            row[1] = std::to_string(std::stoi(row[1].substr(5, 2))) + "/" + std::to_string(std::stoi(row[1].substr(8, 2))) +
                     "/" + row[1].substr(2, 2);
    }
    return rows;
}

// Gnumeric and wks2csv drop the letters beyond ASCII of WK3 labels
// (LibreOffice reads them).
void DropLettersBeyondAscii(std::string& text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
               text.end());
}

std::string WriteSample(const VersionCase& v, const ReportDocument& document, const std::string& prefix = "") {
    std::string path = testsupport::SandboxDir() + "/" + prefix + v.file;
    std::string error;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value; the path is
    // returned even when writing failed.
    EXPECT_TRUE(WriteLotusReport(document, v.version, path, &error)) << error;
    return path;
}

TEST(LotusWriterTest, ExtendedFloats) {
    struct Case {
        double value;
        const char* bytes;  // hex, little-endian
    } cases[] = {
        {0, "00000000000000000000"},
        {1, "0000000000000080ff3f"},
        {-2, "000000000000008000c0"},
        {0.1, "00d0ccccccccccccfb3f"},
        {37200, "00000000000050910e40"},
        {1e300, "00e0ac0340e421bfe343"},
    };
    // The last four digits hold sign and exponent, low byte first. For -2 the exponent field is 1
    // + 16383 = 0x4000, the sign makes it 0xC000, and the text ends in "00c0".
    for (const Case& c : cases) {
        std::string hex;
        for (unsigned char b : LotusExtended(c.value)) hex += platform::Format("%02x", b);
        EXPECT_EQ(hex, c.bytes) << c.value;
    }
}

TEST(LotusWriterTest, LibreOfficeReadsEveryVersion) {
    if (FindReader("soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps)";
    std::vector<std::string> files;
    for (const VersionCase& v : kVersions) {
        files.push_back(WriteSample(v, ExportSample()));
        // The prefix keeps the empty report from sharing an output name with the full one, as both
        // are converted into the same directory.
        files.push_back(WriteSample(v, EmptyExportSample(), "empty-"));
    }
    std::string out = testsupport::SandboxDir() + "/csv";
    ASSERT_EQ(ConvertWithLibreOffice(files, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", out),
              "");
    for (const VersionCase& v : kVersions) {
        SCOPED_TRACE(v.file);
        std::string base = out + "/" + std::filesystem::path(v.file).stem().string();
        ExpectSameTable(ParseCsv(testsupport::ReadFile(base + ".csv")), ExpectedSheet(ExportSample(), v.dateCells));
        ExpectSameTable(ParseCsv(testsupport::ReadFile(out + "/empty-" + std::filesystem::path(v.file).stem().string() + ".csv")),
                        ExpectedSheet(EmptyExportSample(), v.dateCells));
    }
}

TEST(LotusWriterTest, GnumericReadsEveryVersion) {
    std::string ssconvert = FindReader("ssconvert");
    if (ssconvert.empty()) GTEST_SKIP() << "Gnumeric's ssconvert is not installed (scripts/install-deps)";
    for (const VersionCase& v : kVersions) {
        SCOPED_TRACE(v.file);
        std::string csv = testsupport::SandboxDir() + "/" + v.file + ".csv";
        std::vector<std::string> argv = {ssconvert};
        // Gnumeric knows WK3 only when told, and then warns about its version.
        bool wk3 = v.version == LotusVersion::kWk3;
        if (wk3) argv.insert(argv.end(), {"-I", "Gnumeric_lotus:lotus"});
        argv.insert(argv.end(), {"-T", "Gnumeric_stf:stf_csv", WriteSample(v, ExportSample()), csv});
        // HOME points into the sandbox, so the user's own settings stay out of the result.
        testsupport::RunResult run = testsupport::Run(argv, "", {"HOME=" + testsupport::SandboxDir()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // WKS and WK1 must be read without a single warning.
        if (!wk3) {
            EXPECT_EQ(run.err, "");
        }
        TextTable read = ParseCsv(testsupport::ReadFile(csv));
        TextTable expected = ExpectedSheet(ExportSample(), false);
        // Row 4 is the third data row and field 0 its first column, the one label from which the
        // letters are dropped before comparing.
        if (wk3) DropLettersBeyondAscii(expected[4][0]);
        // Gnumeric shows the date cells in its own form: compare the days as numbers.
        if (v.dateCells) {
            // Taking over the days as read leaves this column out of the table comparison; only
            // the first day is checked, just below. The loop stops at the shorter table, so a
            // missing row still shows up in the comparison.
            for (size_t r = 2; r < read.size() && r < expected.size(); ++r) expected[r][1] = read[r][1];
            ASSERT_GE(read.size(), 3u);
            EXPECT_TRUE(read[2][1] == "2001/11/05" || read[2][1] == "11/05/01" || read[2][1] == "11/5/01") << read[2][1];
        }
        ExpectSameTable(read, expected);
    }
}

TEST(LotusWriterTest, LibwpsReadsEveryVersion) {
    std::string wks2csv = FindReader("wks2csv");
    if (wks2csv.empty()) GTEST_SKIP() << "libwps-tools is not installed (scripts/install-deps)";
    for (const VersionCase& v : kVersions) {
        SCOPED_TRACE(v.file);
        testsupport::RunResult run = testsupport::Run({wks2csv, WriteSample(v, ExportSample())});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // wks2csv heads its output with column names and prints numbers
        // with six significant digits, dates as MM/DD/YY.
        TextTable read = ParseCsv(run.out);
        ASSERT_FALSE(read.empty());
        // Removes the line of column names, which would otherwise shift each row by one against
        // the expected table.
        read.erase(read.begin());
        while (!read.empty() && read.back().size() == 1 && read.back()[0].empty()) read.pop_back();
        // Starts from the report's own date text, because wks2csv keeps the leading zeros that
        // ExpectedSheet drops for date cells: "2001/11/05" has to become "11/05/01".
        TextTable expected = ExpectedSheet(ExportSample(), false);
        for (auto& row : expected)
            if (v.dateCells && row.size() > 1 && row[1].size() == 10 && row[1][4] == '/')
                row[1] = row[1].substr(5, 2) + "/" + row[1].substr(8, 2) + "/" + row[1].substr(2, 2);
        if (v.version == LotusVersion::kWk3) DropLettersBeyondAscii(expected[4][0]);
        ExpectSameTable(read, expected);
    }
}

TEST(LotusWriterTest, MoreRowsThanAWorksheetHoldsWriteNothing) {
    ReportDocument document = EmptyExportSample();
    DeviceSection device;
    device.device = "d";
    // 2,047 lines with the title and the header make 2,049 rows, one more than WKS holds.
    for (size_t i = 0; i < 2047; ++i) device.lines.push_back({"20010101", "2001/01/01", {1, 2, 3, 4}, {1}});
    document.devices.push_back(device);
    std::string path = testsupport::SandboxDir() + "/Reports/long";
    std::string error;
    EXPECT_FALSE(WriteExport(document, ExportFormat::kWks, path + ".wks", 0, &error));
    EXPECT_EQ(error,
              "The report has 2049 rows with its title and header; a Lotus 1-2-3 WKS worksheet holds at most "
              "2048 rows. Choose a shorter period or another export format.");
    EXPECT_FALSE(std::filesystem::exists(path + ".wks"));
    // The same report fits in WK1 with its 8,192 rows, so the refusal above comes from the
    // version's limit and not from the report.
    EXPECT_TRUE(WriteExport(document, ExportFormat::kWk1, path + ".wk1", 0, &error)) << error;
}

}  // namespace
}  // namespace reportengine
