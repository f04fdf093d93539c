// The text driver: schema.ini, loading data files and running queries,
// and the refusals for bad schemas, bad data and bad SQL.
#include "reportengine/text_driver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// The dates are compared as text, which works because eight-digit year-first dates sort the same
// as text and as numbers. SQLite accepts the backquotes around names, and the dot in the table
// name makes some quoting necessary.
const char* kQuery =
    "SELECT A.`DATE`, A.`TIME`, A.`MAPNAME`, A.`DEVICE`, A.`AVGRTT`, A.`MAXRTT`, A.`MINRTT`, "
    "A.`MISSED` FROM `qvnstatdata.tab` A WHERE A.`DATE` >= '20011105' and A.`DATE` <= "
    "'20011106' ORDER BY A.`DEVICE` ASC, A.`DATE` ASC, A.`TIME` ASC";

// A data directory with the fixture's schema.ini and the given data.
std::string DataDir(const std::string& data) {
    // The path is the same for each call within a sandbox, so a test that loops over cases
    // replaces the data of the case before.
    std::string dir = testsupport::SandboxDir() + "/data";
    std::filesystem::create_directories(dir);
    // Without overwrite_existing the second call in such a loop would throw, because schema.ini is
    // already there.
    std::filesystem::copy_file(testsupport::SourceDir() + "/reportengine/testdata/stats/schema.ini",
                               dir + "/schema.ini", std::filesystem::copy_options::overwrite_existing);
    testsupport::WriteFile(dir + "/qvnstatdata.tab", data);
    return dir;
}

// Opens a driver of its own for each call, so nothing carries over between queries. Rows are
// appended to `rows`, which the caller supplies empty, and a failure to open is reported in the
// same way as a failed run.
bool RunQuery(const std::string& dir, const std::string& sql, std::vector<std::vector<std::string>>* rows,
              std::string* error) {
    TextDriver driver;
    if (!driver.Open(dir, error)) return false;
    return driver.Run(
        sql, [&](const std::vector<std::string>& row) { rows->push_back(row); return true; }, nullptr,
        nullptr, error);
}

TEST(TextDriverTest, RunsTheQueryOverTheDataFile) {
    std::string dir = DataDir(testsupport::ReadFile(testsupport::SourceDir() +
                                                    "/reportengine/testdata/stats/qvnstatdata.tab"));
    TextDriver driver;
    std::string error;
    ASSERT_TRUE(driver.Open(dir, &error)) << error;
    std::vector<std::string> columns;
    // Prepare and the run below use separate drivers, so the run does not depend on tables made
    // here.
    ASSERT_TRUE(driver.Prepare(kQuery, &columns, &error)) << error;
    EXPECT_EQ(columns, (std::vector<std::string>{"DATE", "TIME", "MAPNAME", "DEVICE", "AVGRTT",
                                                 "MAXRTT", "MINRTT", "MISSED"}));
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(RunQuery(dir, kQuery, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 4u);  // the 20011112 row is outside the dates
    // AVGRTT is a REAL column and comes back with a decimal point, while the INTEGER column MISSED
    // comes back as a plain "0".
    EXPECT_EQ(rows[0], (std::vector<std::string>{"20011105", "1830", "Main.qvm", "router", "10.0",
                                                 "14.0", "8.0", "0"}));
    // DEVICE is the first sort key, so "srv1" comes after the "router" rows.
    EXPECT_EQ(rows[3][3], "srv1");
}

TEST(TextDriverTest, AcceptsCrLfEmptyFieldsAndHeaderLine) {
    // The two tabs in a row make an empty fifth field, AVGRTT, and the line still has its 8
    // fields. The CR of the first line must go before MISSED is parsed, and the second line holds
    // nothing but its CR, so it is skipped and does not count as a row with one field.
    std::string dir = DataDir("20011105\t1830\tM\tr\t\t14\t8\t0\r\n\r\n");
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(RunQuery(dir, "SELECT DEVICE, AVGRTT FROM `qvnstatdata.tab`", &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"r", ""}));  // empty number is NULL
}

TEST(TextDriverTest, RefusesBadData) {
    // Each text breaks one check. In the second case the first line is good, which shows that the
    // number in the message is that of the failing line. "1e999" is well-formed and fails by its
    // range alone.
    struct Case {
        const char* data;
        const char* error;
    } cases[] = {
        {"20011105\t1830\tM\tr\t10\t14\t8\n", "qvnstatdata.tab line 1: 7 fields, expected 8"},
        {"20011105\t1830\tM\tr\t10\t14\t8\t0\n20011105\t1830\tM\tr\t10\t14\t8\t0\textra\n",
         "qvnstatdata.tab line 2: 9 fields, expected 8"},
        {"20011105\t1830\tM\tr\tfast\t14\t8\t0\n", "qvnstatdata.tab line 1: AVGRTT is not a number: \"fast\""},
        {"20011105\t1830\tM\tr\t10\t14\t8\t0.5\n", "qvnstatdata.tab line 1: MISSED is not a whole number: \"0.5\""},
        {"20011105\t1830\tM\tr\t1e999\t14\t8\t0\n", "qvnstatdata.tab line 1: AVGRTT is not a number: \"1e999\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::string dir = DataDir(c.data);
        std::vector<std::vector<std::string>> rows;
        std::string error;
        // The query sorts, so the whole file has to be read before a row could come out, and the
        // bad line is met whatever its position.
        EXPECT_FALSE(RunQuery(dir, kQuery, &rows, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(TextDriverTest, RefusesOverlongLine) {
    // 64 KiB and one byte more (room for the CR of a CR LF) is a line; one
    // more is refused, also as the last line without a line feed.
    struct Case {
        // The limit is 65537 bytes, line feed not counted. The two cases of that exact length get
        // past the reader and fail later for having one field, and that different message is the
        // proof that the line was accepted.
        std::string data;
        const char* error;
    } cases[] = {
        {std::string(kMaxLineBytes + 10, 'x') + "\n", "qvnstatdata.tab line 1: line longer than 65536 bytes"},
        {std::string(kMaxLineBytes + 2, 'x'), "qvnstatdata.tab line 1: line longer than 65536 bytes"},
        {std::string(kMaxLineBytes + 1, 'x') + "\n", "qvnstatdata.tab line 1: 1 fields, expected 8"},
        {std::string(kMaxLineBytes + 1, 'x'), "qvnstatdata.tab line 1: 1 fields, expected 8"},
    };
    for (const Case& c : cases) {
        // The length is traced in place of the text, which would fill the output with 64 KiB of x.
        SCOPED_TRACE(c.data.size());
        std::string dir = DataDir(c.data);
        std::vector<std::vector<std::string>> rows;
        std::string error;
        EXPECT_FALSE(RunQuery(dir, kQuery, &rows, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(TextDriverTest, MissingDataFileFailsTheRun) {
    std::string dir = DataDir("");
    // The schema still describes the file, so the table can be declared and the query compiled;
    // just the data is gone.
    std::filesystem::remove(dir + "/qvnstatdata.tab");
    TextDriver driver;
    std::string error;
    ASSERT_TRUE(driver.Open(dir, &error));
    std::vector<std::string> columns;
    EXPECT_TRUE(driver.Prepare(kQuery, &columns, &error)) << error;  // the file is read by a run only
    std::vector<std::vector<std::string>> rows;
    // The file is opened when the scan starts, and that failure reaches the caller through the
    // first step of the statement.
    EXPECT_FALSE(RunQuery(dir, kQuery, &rows, &error));
    EXPECT_EQ(error, "cannot read data file qvnstatdata.tab");
}

TEST(TextDriverTest, ProgressAndCancelWhileTheFileIsRead) {
    std::string data;
    // More than two polling intervals of 4096 lines, and not a multiple of 4096, so the last
    // report differs from the periodic ones.
    for (int i = 0; i < 10000; ++i) data += "20011105\t1830\tM\tr\t10\t14\t8\t0\n";
    std::string dir = DataDir(data);
    TextDriver driver;
    std::string error;
    ASSERT_TRUE(driver.Open(dir, &error));
    std::vector<long long> told;
    long long rows = 0;
    ASSERT_TRUE(driver.Run(
        kQuery, [&](const std::vector<std::string>&) { return ++rows, true; },
        [&](long long loaded) { told.push_back(loaded); }, nullptr, &error))
        << error;
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(told, (std::vector<long long>{4096, 8192, 10000}));

    // A cancel is seen while the file is read, before any row comes out of
    // the sort.
    std::atomic<bool> cancel{true};
    // The same driver is used again: the second run builds a new database and counts from zero,
    // and this counter has to be reset to match.
    rows = 0;
    EXPECT_FALSE(driver.Run(
        kQuery, [&](const std::vector<std::string>&) { return ++rows, true; }, nullptr, &cancel, &error));
    EXPECT_EQ(error, "cancelled");
    EXPECT_EQ(rows, 0);
}

TEST(TextDriverTest, EmptyDataFileGivesNoRows) {
    // A file of no bytes is a table without rows, unlike a missing file, which is an error.
    std::string dir = DataDir("");
    std::vector<std::vector<std::string>> rows;
    std::string error;
    EXPECT_TRUE(RunQuery(dir, kQuery, &rows, &error)) << error;
    EXPECT_TRUE(rows.empty());
}

TEST(TextDriverTest, RefusesQueriesSqliteRefusesOrThatWrite) {
    std::string dir = DataDir("");
    // These are refused at different points. An unknown column, bad syntax, a table absent from
    // the schema and a write to a read-only virtual table all fail to compile; the statement after
    // the semicolon is caught by the check of the tail, and the empty text by the check for a null
    // statement.
    const char* queries[] = {
        "SELECT A.`NOSUCH` FROM `qvnstatdata.tab` A",
        "SELEC * FROM `qvnstatdata.tab`",
        "SELECT * FROM `other.tab`",
        "DELETE FROM `qvnstatdata.tab`",
        "SELECT * FROM `qvnstatdata.tab`; DELETE FROM `qvnstatdata.tab`",
        "",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        TextDriver driver;
        std::string error;
        ASSERT_TRUE(driver.Open(dir, &error));
        std::vector<std::string> columns;
        EXPECT_FALSE(driver.Prepare(sql, &columns, &error));
        // Some of these messages are SQLite's own wording, so the test asks just that there is
        // one.
        EXPECT_FALSE(error.empty());
    }
}

TEST(TextDriverTest, SchemaIniProblems) {
    TextDriver driver;
    std::string error;
    // A directory that does not exist gives the same error as one without a schema.ini.
    EXPECT_FALSE(driver.Open(testsupport::SandboxDir() + "/nowhere", &error));
    EXPECT_EQ(error, "schema.ini not found in " + testsupport::SandboxDir() + "/nowhere");

    // Line numbers in the messages count from 1 and include the section header. The last case
    // names the section and no line, since what is wrong there is something absent from the whole
    // section.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[a.tab]\nCol1=DATE Char Width 8\nCol3=TIME Char\n",
         "schema.ini line 3: columns must be numbered Col1, Col2, ... in order"},
        {"[a.tab]\nCol1=DATE Blob\n", "schema.ini line 2: bad column \"DATE Blob\""},
        {"[a.tab]\nCol1=DA-TE Char\n", "schema.ini line 2: bad column \"DA-TE Char\""},
        {"[a.tab]\nCol1=DATE Char Width x\n", "schema.ini line 2: bad column \"DATE Char Width x\""},
        {"Col1=DATE Char\n", "schema.ini line 1: setting outside a section"},
        {"[a.tab\n", "schema.ini line 1: bad section header"},
        {"[a.tab]\nFormat=FixedLength\n", "schema.ini line 2: unknown format \"FixedLength\""},
        {"[a.tab]\nColNameHeader=False\n", "schema.ini section [a.tab] has no columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new list for each case, so sections parsed before an error cannot reach the next one.
        std::vector<SchemaTable> tables;
        EXPECT_FALSE(ParseSchemaIni(c.text, &tables, &error));
        EXPECT_EQ(error, c.error);
    }
    std::vector<SchemaTable> tables;
    // The first section ends its lines with CR LF and the second with a bare line feed, so both
    // must parse within one text, and the second section must not inherit the comma of the first.
    ASSERT_TRUE(ParseSchemaIni("[a.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                               "Col1=NAME Text\r\nCol2=N Integer\r\n[b.txt]\nFormat=Delimited(;)\nCol1=X Float\n",
                               &tables, &error))
        << error;
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_TRUE(tables[0].columnNameHeader);
    EXPECT_EQ(tables[0].delimiter, ',');
    EXPECT_EQ(tables[1].delimiter, ';');
}

TEST(TextDriverTest, CsvFileWithHeaderAndQuotes) {
    std::string dir = testsupport::SandboxDir() + "/csv";
    std::filesystem::create_directories(dir);
    // The directory has its own schema, because the fixture's describes a different file.
    testsupport::WriteFile(dir + "/schema.ini",
                           "[d.csv]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=DEVICE Char Width 3\nCol2=N Integer\n");
    // The comma inside the quotes belongs to the field. Splitting at each comma would give that
    // line three fields and fail the count.
    testsupport::WriteFile(dir + "/d.csv", "DEVICE,N\n\"a,b\",1\nlongname,2\n");
    std::vector<std::vector<std::string>> rows;
    std::string error;
    // N is an INTEGER column, so the order of the two rows is settled by 1 and 2 and the checks
    // below can rely on it.
    ASSERT_TRUE(RunQuery(dir, "SELECT DEVICE, N FROM `d.csv` ORDER BY N", &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "a,b");
    EXPECT_EQ(rows[1][0], "lon");  // cut to the column's width
}

}  // namespace
}  // namespace reportengine
