// The data source: the query text, the statistics line check, the
// schema.ini sections and the merged data file of a period.
#include "perfgraph/data_source.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/test_environment.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Spelled out here rather than taken from kSelectClause, so that a change to that constant makes
// the query tests fail.
const std::string kSelect =
    "SELECT A.`DATE`, A.`TIME`, A.`MAPNAME`, A.`DEVICE`, A.`AVGRTT`, A.`MAXRTT`, A.`MINRTT`, "
    "A.`MISSED`";
const std::string kAsc = "ORDER BY A.`DEVICE` ASC, A.`DATE` ASC, A.`TIME` ASC";
const std::string kDesc = "ORDER BY A.`DEVICE` DESC, A.`DATE` DESC, A.`TIME` DESC";

// Each row goes through the whole of BuildQuery. In the row with quotes, the start "2001'0101 or
// '1'='1" keeps its digits 2001, 0101, 1 and 1, giving '2001010111', which is not cut back to
// eight characters. Its end "x" has no digits and counts as no date, so the start-only form is
// used.
TEST(BuildQueryTest, EveryForm) {
    const struct {
        const char* name;
        const char* dataFile;
        const char* start;
        const char* end;
        const char* sortMode;
        // Held as a std::string because the expected text is joined at run time; a const char*
        // into the joined temporary would dangle.
        std::string query;
    } cases[] = {
        {"both dates, ascending", "qvnstatdata.tab", "20010101", "20011231", "ascend",
         kSelect + " FROM `qvnstatdata.tab` A WHERE A.`DATE` >= '20010101' and A.`DATE` <= "
                   "'20011231' " + kAsc},
        {"start only", "qvnstatdata.tab", "20010101", "", "ascend",
         kSelect + " FROM `qvnstatdata.tab` A WHERE A.`DATE` >= '20010101' " + kAsc},
        {"end only, mixed-case Where", "qvnstatdata.tab", "", "20011231", "descend",
         kSelect + " FROM `qvnstatdata.tab` A Where A.`DATE` <= '20011231' " + kDesc},
        {"no dates leaves two blanks", "qvnstats1.tab", "", "", "", 
         kSelect + " FROM `qvnstats1.tab` A  " + kDesc},
        {"other case sorts descending", "qvnstatdata.tab", "", "", "Ascend",
         kSelect + " FROM `qvnstatdata.tab` A  " + kDesc},
        {"only digits of a date enter the text", "qvnstatdata.tab", "2001'0101 or '1'='1",
         "x", "ascend",
         kSelect + " FROM `qvnstatdata.tab` A WHERE A.`DATE` >= '2001010111' " + kAsc},
        {"backquotes leave the file name", "a`; drop`b.tab", "", "", "ascend",
         kSelect + " FROM `a; dropb.tab` A  " + kAsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobSettings job;
        job.dataFile = c.dataFile;
        job.rangeStart = c.start;
        job.rangeEnd = c.end;
        job.sortMode = c.sortMode;
        // The overload without an order clause takes the order from job.sortMode, and only the
        // exact text "ascend" sorts upwards. An empty mode and "Ascend" both end in DESC.
        EXPECT_EQ(BuildQuery(job), c.query);
    }
}

TEST(BuildQueryTest, OrderClauseGivenByTheCaller) {
    JobSettings job;
    job.dataFile = "qvnstatdata.tab";
    job.sortMode = "descend";
    // The order passed in wins over job.sortMode, which this overload does not read. No dates are
    // set on the job, so the two blanks also need the default period of JobSettings to be without
    // digits.
    EXPECT_EQ(BuildQuery(job, OrderClause(true)),
              kSelect + " FROM `qvnstatdata.tab` A  " + kAsc);
}

// The time may have four to six digits, and the middle ".*" takes map and device names with blanks
// in them, such as "Main Map router". A trailing carriage return does no harm, since the pattern
// asks for nothing after the last number.
TEST(HasStatLineLayoutTest, AcceptedLines) {
    const char* lines[] = {
        "20011105\t1830\tMain\trouter\t12\t40\t3\t0",
        "20011105\t183000\tMain\trouter\t12\t40\t3\t0",
        "20011105 1830 Main Map router 12 40 3 0",
        "20011105\t1830\tMain\trouter\t12\t40\t3\t0\r",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(HasStatLineLayout(line));
    }
}

// The first line holds a full match after "router", so it is refused only because matching has to
// begin at the start of the line. In the second, "12.5" cannot be one of the numbers, and 40, 3
// and 0 are one short of the four needed.
TEST(HasStatLineLayoutTest, RefusedLines) {
    const char* lines[] = {
        "router\t20011105\t1830\tMain\t12\t40\t3\t0",  // starts with a letter
        "20011105\t1830\tMain\trouter\t12.5\t40\t3\t0",  // decimal point
        "2001110\t1830\tMain\trouter\t12\t40\t3\t0",     // seven-digit date
        "20011105\t183\tMain\trouter\t12\t40\t3\t0",     // three-digit time
        "20011105\t1830\tMain\trouter\t12\t40\t3",       // a number missing
        "",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(HasStatLineLayout(line));
    }
}

// A data source directory "data" in the test's own working directory.
class DataSourceTest : public testing::Test {
protected:
    // Opening schema.ini or the merged file for writing does not create a directory, so "data" has
    // to exist first. dataDir has no closing slash because MergedDataPath and SchemaPath add one,
    // while logDir is handed to the merge as it stands.
    void SetUp() override {
        std::filesystem::create_directories("data");
        std::filesystem::create_directories("logs");
        program.dataDir = "data";
        program.logDir = "logs/";
    }
    std::string Schema() { return ReadFile("data/schema.ini"); }
    // Mirrors what AppendSection writes. kSchemaText has no line end after its last line, so the
    // leading one keeps the next header on a line of its own; without it, a header would run on
    // from "Col8=MISSED Integer" and not be found again.
    static std::string Section(const std::string& name) {
        return "\n[" + name + "]\n" + kSchemaText;
    }

    ProgramSettings program;
};

TEST_F(DataSourceTest, GoodFileRegisteredOnce) {
    WriteFile("qvnstats1.tab",
              "header line\n20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    // The second line is the one checked, so "header line" does not stop the registration.
    EXPECT_TRUE(RegisterDataFile(program, "qvnstats1.tab", true));
    EXPECT_EQ(Schema(), Section("qvnstats1.tab"));
    EXPECT_TRUE(RegisterDataFile(program, "qvnstats1.tab", true));
    EXPECT_EQ(Schema(), Section("qvnstats1.tab"));

    // A registered file is found without looking at it again.
    WriteFile("qvnstats1.tab", "nothing like statistics\n");
    // With checkLine off and a name other than kDefaultDataFile, true can only come from finding
    // the header in schema.ini.
    EXPECT_TRUE(RegisterDataFile(program, "qvnstats1.tab", false));
}

// Section() builds its expected text from kSchemaText itself, so the other tests would follow a
// changed constant without failing. This literal copy is what pins the text.
TEST_F(DataSourceTest, SchemaTextIsExact) {
    EXPECT_STREQ(kSchemaText,
                 "ColNameHeader=False\nFormat=TabDelimited\nMaxScanRows=25\nCharacterSet=OEM\n"
                 "Col1=DATE Char Width 8\nCol2=TIME Char Width 4\nCol3=MAPNAME Char Width 255\n"
                 "Col4=DEVICE Char Width 255\nCol5=AVGRTT Float\nCol6=MAXRTT Float\n"
                 "Col7=MINRTT Float\nCol8=MISSED Integer");
}

TEST_F(DataSourceTest, MergedFileRegisteredWithoutLooking) {
    EXPECT_FALSE(std::filesystem::exists("qvnstatdata.tab"));
    EXPECT_TRUE(RegisterDataFile(program, "qvnstatdata.tab", false));
    // For a name other than the merged file, checkLine off means refusal before the file is
    // opened.
    EXPECT_TRUE(RegisterDataFile(program, "qvnstats1.tab", false) == false);
    WriteFile("qvnstats2.tab", "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    EXPECT_TRUE(RegisterDataFile(program, "qvnstats2.tab", true));  // one line: the first is checked
    // Sections stand in the order of registration, and the refused qvnstats1.tab has left nothing
    // behind.
    EXPECT_EQ(Schema(), Section("qvnstatdata.tab") + Section("qvnstats2.tab"));
}

TEST_F(DataSourceTest, FilesRefused) {
    // The first line has the right layout and the second does not, so this file is refused only if
    // the second line decides.
    WriteFile("letters.tab", "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n"
                             "router\t1830\tMain\t12\t40\t3\t0\n");
    WriteFile("decimal.tab", "x\n20011105\t1830\tMain\trouter\t12.5\t40\t3\t0\n");
    WriteFile("empty.tab", "");
    WriteFile("good.tab", "x\n20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    const struct {
        const char* name;
        bool checkLine;
    } cases[] = {
        {"letters.tab", true}, {"decimal.tab", true}, {"empty.tab", true},
        {"missing.tab", true}, {"good.tab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(RegisterDataFile(program, c.name, c.checkLine));
    }
    // None of the cases gets as far as AppendSection, so schema.ini is not created.
    EXPECT_EQ(Schema(), "");
}

TEST_F(DataSourceTest, HandEditedSchemaWithCrLfLineEnds) {
    // The header matches only because ReadLine drops the carriage return before the comparison.
    // The upper-case section comes first and must be passed over, not taken for the wanted one.
    WriteFile("data/schema.ini", "[QVNSTATS1.TAB]\r\nColNameHeader=False\r\n\r\n[qvnstats1.tab]\r\n");
    EXPECT_TRUE(RegisterDataFile(program, "qvnstats1.tab", false));
    // Headers compare with case.
    EXPECT_FALSE(RegisterDataFile(program, "Qvnstats1.tab", false));
}

TEST_F(DataSourceTest, SchemaThatCannotBeWritten) {
    program.dataDir = "no-such-directory";
    // When the append fails for the merged file, control falls through to the checkLine test,
    // which returns false here.
    EXPECT_FALSE(RegisterDataFile(program, "qvnstatdata.tab", false));
    WriteFile("good.tab", "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    // This file passes the line check, so the failure comes from the append alone.
    EXPECT_FALSE(RegisterDataFile(program, "good.tab", true));
}

TEST_F(DataSourceTest, PrepareClampsDatesAndMerges) {
    // Weekly files are named after the Sunday that starts their week.
    WriteFile("logs/ST-2001-10-28.tab", "20011030\t1200\tMain\trouter\t10\t20\t5\t0\n");
    WriteFile("logs/ST-2001-11-04.tab", "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    const struct {
        const char* start;
        const char* end;
        const char* clampedStart;
        const char* clampedEnd;
        const char* merged;
    } cases[] = {
        {"2001", "", "19800101", "20380101",
         "20011030\t1200\tMain\trouter\t10\t20\t5\t0\n20011105\t1830\tMain\trouter\t12\t40\t3\t0\n"},
        {"19700101", "20991231", "19800101", "20380101",
         "20011030\t1200\tMain\trouter\t10\t20\t5\t0\n20011105\t1830\tMain\trouter\t12\t40\t3\t0\n"},
        {"20011107", "20011110", "20011107", "20011110",
         "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        // A new job for each row, because PrepareDataFile writes the adjusted dates back into it.
        JobSettings job;
        job.rangeStart = c.start;
        job.rangeEnd = c.end;
        LogFileSet fileSet;
        EXPECT_TRUE(PrepareDataFile(job, program, fileSet, false));
        EXPECT_EQ(job.rangeStart, c.clampedStart);
        EXPECT_EQ(job.rangeEnd, c.clampedEnd);
        // Weekly files are merged whole: for 20011107 to 20011110 the sample of 20011105 is still
        // there, and it is the date condition of the query that narrows the period. That last row
        // also shows the longer merge of the row before being replaced.
        EXPECT_EQ(ReadFile("data/qvnstatdata.tab"), c.merged);
    }
}

TEST_F(DataSourceTest, PrepareWithoutDataIsFalse) {
    JobSettings job;
    job.rangeStart = "20011107";
    job.rangeEnd = "20011110";
    LogFileSet fileSet;
    EXPECT_FALSE(PrepareDataFile(job, program, fileSet, false));  // no weekly file at all

    WriteFile("logs/ST-2001-11-04.tab", "");
    // A weekly file that exists but is empty adds no line, and PrepareDataFile needs at least one
    // line in the merged file.
    EXPECT_FALSE(PrepareDataFile(job, program, fileSet, false));  // an empty one

    WriteFile("logs/ST-2001-11-04.tab", "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    EXPECT_TRUE(PrepareDataFile(job, program, fileSet, false));
    // This is the week after the only weekly file. If the merge just made were left in place, its
    // line would be read and the call would return true for a period without data.
    job.rangeStart = "20011111";
    job.rangeEnd = "20011117";
    EXPECT_FALSE(PrepareDataFile(job, program, fileSet, false));  // earlier merge replaced
}

}  // namespace
