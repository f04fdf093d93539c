// The streaming text driver and report run against the loading reference
// (loading_reference.h) on generated data files: the same rows, the same
// errors, and the same report documents to the last bit, over schema
// variants, odd fields, bad lines, queries and selection formulas.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <random>

#include "reportengine/loading_reference.h"
#include "reportengine/report_query.h"
#include "reportengine/text_driver.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// Picks from a list.
template <typename T, size_t N>
const T& Pick(std::mt19937& random, const T (&items)[N]) {
    // The distribution includes both ends, hence N - 1. The result refers into the list itself.
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

// Draws 0 to 99, so 0 percent never holds and 100 percent does each time.
bool Chance(std::mt19937& random, int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
}

// The schema text and the two fields after it describe the same format twice, once for the drivers
// and once for the generator. They have to agree, or the generated file does not fit its own
// schema.
struct Variant {
    const char* file;
    const char* schema;   // the section after its header line
    char delimiter;
    bool header;
};

// The variants differ in delimiter, header line, column types and widths. Some widths are shorter
// than the generated texts, such as 3 for DEVICE in head.tab and 5 for MAPNAME in semi.txt. The
// last one leaves ColNameHeader out, and its files are written without a header line.
const Variant kVariants[] = {
    {"qvnstatdata.tab",
     "ColNameHeader=False\nFormat=TabDelimited\nMaxScanRows=25\nCharacterSet=OEM\nCol1=DATE Char Width 8\n"
     "Col2=TIME Char Width 4\nCol3=MAPNAME Char Width 255\nCol4=DEVICE Char Width 255\nCol5=AVGRTT Float\n"
     "Col6=MAXRTT Float\nCol7=MINRTT Float\nCol8=MISSED Integer\n",
     '\t', false},
    {"head.tab",
     "ColNameHeader=True\nFormat=TabDelimited\nCol1=DATE Char Width 8\nCol2=TIME Char Width 6\n"
     "Col3=MAPNAME Text\nCol4=DEVICE Char Width 3\nCol5=AVGRTT Double\nCol6=MAXRTT Float\n"
     "Col7=MINRTT Float\nCol8=MISSED Long\n",
     '\t', true},
    {"stats.csv",
     "ColNameHeader=False\nFormat=CSVDelimited\nCol1=DATE Char Width 8\nCol2=TIME Char Width 4\n"
     "Col3=MAPNAME Char Width 255\nCol4=DEVICE Char Width 255\nCol5=AVGRTT Float\nCol6=MAXRTT Float\n"
     "Col7=MINRTT Float\nCol8=MISSED Integer\n",
     ',', false},
    {"semi.txt",
     "Format=Delimited(;)\nCol1=DATE Char Width 8\nCol2=TIME Char Width 4\nCol3=MAPNAME Char Width 5\n"
     "Col4=DEVICE Char Width 255\nCol5=AVGRTT Float\nCol6=MAXRTT Integer\nCol7=MINRTT Float\n"
     "Col8=MISSED Integer\n",
     ';', false},
};

// Proper days are mixed with a month 13, a letter among the digits and an empty text, so filters
// and grouping also meet keys that are no dates.
const char* const kDates[] = {"20011105", "20011106", "20011112", "20010228", "20011301", "2001130x", "", "19991231"};
const char* const kTimes[] = {"1830", "0000", "2359", "123456", "99", "", "0915", "1200"};
const char* const kMaps[] = {"Main.qvm", "Branch.qvm", "M", "Main.qvmx"};
const char* const kDevices[] = {"router", "srv1", "srv2", "Router", "a b", "x\"y", "a,b", "longer-device-name"};
// Besides plain numbers these bring blanks, signs, exponents, a missing digit on either side of
// the point, and more digits than a double can hold. Fractions such as 0.1 and 0.2 have no exact
// binary form, so their sums can show a change in the order of adding.
const char* const kFloats[] = {"10",  "2.3",   "12.345", "-0",   "0",     "",      " 7 ", "1e3", "0.1",
                               "0.2", "0.3",   "123456789012345678", "0.1234567", "3.14159265358979",
                               "inf", "nan",   "+4.5", "-2.25", "5.",  ".5",   "99999.9999", "1e-5"};
const char* const kIntegers[] = {"0", "25", "100", "", " 50 ", "-3", "75", "+2"};
// Used only for a number column in a line that is damaged on purpose, in DataFile.
const char* const kBadFields[] = {"fast", "1.5.1", "--1", "99999999999999999999", "1e999", "0x", "12abc"};

// Writes one text in a form that fits the delimiter. In a comma file, x"y becomes "x""y" and a,b
// is put in quotes, so both keep their characters.
std::string Field(std::mt19937& random, const char* text, char delimiter) {
    std::string field = text;
    if (delimiter == ',' && field.find_first_of(",\"") != std::string::npos) {
        std::string quoted = "\"";
        for (char c : field) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        return quoted + "\"";
    }
    // Other delimiters get no quoting, so a delimiter inside the text must be replaced or it would
    // split the field. Otherwise half of the texts have their quotes replaced and the rest keep
    // them, which lets a raw quote reach the drivers.
    if (field.find(delimiter) != std::string::npos || (delimiter != ',' && Chance(random, 50)))
        for (char& c : field)
            if (c == delimiter || c == '"') c = '_';
    return field;
}

std::string DataFile(std::mt19937& random, const Variant& variant, int lines) {
    char d = variant.delimiter;
    std::string text;
    if (variant.header) text += std::string("DATE") + d + "TIME" + d + "MAP" + d + "DEVICE" + d + "A" + d + "B" + d + "C" + d + "M\n";
    // Decided once for the file: about 15 in 100 files may hold damaged lines, and in those about
    // 5 in 100 lines are damaged. Deciding for each line in all files would leave few long files
    // that run to the end.
    bool bad = Chance(random, 15);
    for (int i = 0; i < lines; ++i) {
        // A blank line now and then, with either line ending.
        if (Chance(random, 4)) {
            text += Chance(random, 50) ? "\n" : "\r\n";
            continue;
        }
        std::vector<std::string> fields = {Field(random, Pick(random, kDates), d), Field(random, Pick(random, kTimes), d),
                                           Field(random, Pick(random, kMaps), d), Field(random, Pick(random, kDevices), d)};
        // The three round-trip columns are mostly whole numbers from 0 to 60, so many files parse
        // in full, while one in five fields comes from the odd list.
        for (int f = 0; f < 3; ++f)
            fields.push_back(Chance(random, 80) ? std::to_string(std::uniform_int_distribution<int>(0, 60)(random))
                                                : Field(random, Pick(random, kFloats), d));
        fields.push_back(Field(random, Pick(random, kIntegers), d));
        if (bad && Chance(random, 5)) {
            // Five ways to spoil a line: a field too few, a field too many, an unusable number, a
            // NUL byte inside a text, and a line that is too long.
            switch (std::uniform_int_distribution<int>(0, 4)(random)) {
            case 0: fields.pop_back(); break;
            case 1: fields.push_back("extra"); break;
            // Indexes 4 to 7 are the number columns, AVGRTT to MISSED.
            case 2: fields[4 + std::uniform_int_distribution<int>(0, 3)(random)] = Pick(random, kBadFields); break;
            // The NUL is added as a string of length one, because a literal appended as a C string
            // would end at it.
            case 3: fields[3] += std::string(1, '\0') + "after nul"; break;
            // This field alone has kMaxLineBytes bytes, so with the other fields and delimiters
            // the line is longer than that.
            case 4: fields[2] = std::string(kMaxLineBytes, 'x'); break;
            }
        }
        for (size_t f = 0; f < fields.size(); ++f) text += (f ? std::string(1, d) : "") + fields[f];
        // Lines before the last need their line end, but the last one goes without in about 30 of
        // 100 files, so the end of the file also has to close a line.
        if (i + 1 < lines || Chance(random, 70)) text += Chance(random, 30) ? "\r\n" : "\n";
    }
    return text;
}

// One query in six selects all columns with a star and one in six groups in SQL. The other four
// list the columns, with a random filter and order, or none.
std::string Query(std::mt19937& random, const std::string& file) {
    const std::string select =
        "SELECT A.`DATE`, A.`TIME`, A.`MAPNAME`, A.`DEVICE`, A.`AVGRTT`, A.`MAXRTT`, A.`MINRTT`, A.`MISSED` FROM `" +
        file + "` A ";
    const char* const wheres[] = {"",
                                  "WHERE A.`DATE` >= '20011105' and A.`DATE` <= '20011106'",
                                  "WHERE A.`DATE` >= '20011106'",
                                  "Where A.`DATE` <= '20011105'"};
    const char* const orders[] = {"ORDER BY A.`DEVICE` ASC, A.`DATE` ASC, A.`TIME` ASC",
                                  "ORDER BY A.`DEVICE` DESC, A.`DATE` DESC, A.`TIME` DESC", ""};
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0: return "SELECT * FROM `" + file + "`";
    case 1:
        // Gives only four columns, without MAPNAME or TIME, so a report or formula may ask for one
        // that the query lacks; both sides then have to answer alike.
        return "SELECT A.`DEVICE`, A.`DATE`, sum(A.`AVGRTT`) AS AVGRTT, max(A.`MISSED`) AS MISSED FROM `" + file +
               "` A GROUP BY 1, 2 ORDER BY 1, 2";
    default: return select + Pick(random, wheres) + " " + Pick(random, orders);
    }
}

// The empty formula stands twice, so about a third of the report runs filter nothing.
const char* const kFormulas[] = {
    "", "", "{_.MAPNAME} like [\"*Main.qvm\"]", "not({_.DEVICE} startswith [\"srv\",\"a\"])",
    "{_.MISSED} <> \"0\" or {_.DEVICE} = 'router'", "{_.AVGRTT} like [\"*.0\", \"1?.5\"]"};

// One definition for each of the groupings by day, weekday, month and hour, with differing
// measures and chart settings.
const char* const kDefinitions[] = {
    "QVNREPORT 1\nTitle=Daily: x\nGroup=day\nMeasures=avg,max,min,stddev,missed,samples,availability\n"
    "Chart=line\nChartMeasures=avg,max\n",
    "QVNREPORT 1\nTitle=Weekday\nGroup=weekday\nMeasures=avg,stddev,missed\nChart=bar\n",
    "QVNREPORT 1\nTitle=Month\nGroup=month\nMeasures=avg,max,min,samples\nChart=area\n",
    "QVNREPORT 1\nTitle=Hour\nGroup=hour\nMeasures=avg,min,availability\nChart=none\n",
};

// Comparing bits tells -0 from 0 and lets a NaN equal the same NaN; the == operator would do
// neither.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The size checks are fatal because the loops index both documents by the expected sizes. They
// leave only this function; the loop in the test then ends through HasFailure.
void ExpectSameDocument(const ReportDocument& expected, const ReportDocument& actual) {
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.rowCount, expected.rowCount);
    ASSERT_EQ(actual.devices.size(), expected.devices.size());
    for (size_t d = 0; d < expected.devices.size(); ++d) {
        const DeviceSection& e = expected.devices[d];
        const DeviceSection& a = actual.devices[d];
        EXPECT_EQ(a.device, e.device);
        ASSERT_EQ(a.lines.size(), e.lines.size()) << e.device;
        for (size_t l = 0; l < e.lines.size(); ++l) {
            EXPECT_EQ(a.lines[l].key, e.lines[l].key);
            EXPECT_EQ(a.lines[l].label, e.lines[l].label);
            ASSERT_EQ(a.lines[l].values.size(), e.lines[l].values.size());
            for (size_t v = 0; v < e.lines[l].values.size(); ++v)
                EXPECT_EQ(Bits(a.lines[l].values[v]), Bits(e.lines[l].values[v]))
                    << e.device << " " << e.lines[l].key << " measure " << v << ": " << a.lines[l].values[v]
                    << " vs " << e.lines[l].values[v];
            ASSERT_EQ(a.lines[l].chartValues.size(), e.lines[l].chartValues.size());
            for (size_t v = 0; v < e.lines[l].chartValues.size(); ++v)
                EXPECT_EQ(Bits(a.lines[l].chartValues[v]), Bits(e.lines[l].chartValues[v]));
        }
    }
}

TEST(StreamingDifferentialTest, SameRowsErrorsAndReportsAsTheLoadingDriver) {
    // A fixed seed, so a failing round comes up again on the next run.
    std::mt19937 random(20011105);
    std::string dir = testsupport::SandboxDir() + "/data";
    std::filesystem::create_directories(dir);
    std::string schema;
    // One schema.ini holds a section for each variant, so it is written once, while the rounds
    // replace only the data files.
    for (const Variant& v : kVariants) schema += std::string("[") + v.file + "]\n" + v.schema + "\n";
    testsupport::WriteFile(dir + "/schema.ini", schema);
    int failures = 0, reports = 0;
    // Ends after the first round with a failure, so the output shows one query and its data and
    // not hundreds.
    for (int round = 0; round < 800 && !HasFailure(); ++round) {
        const Variant& variant = Pick(random, kVariants);
        // Zero lines is a valid draw: the file is then empty, or holds only its header.
        std::string data = DataFile(random, variant, std::uniform_int_distribution<int>(0, 40)(random));
        testsupport::WriteFile(dir + "/" + variant.file, data);
        std::string sql = Query(random, variant.file);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + sql + "\n" + data);

        // The driver: the same rows as texts, or the same error.
        std::vector<std::vector<std::string>> expectedRows, actualRows;
        std::string expectedError, actualError;
        reference::LoadingTextDriver old;
        ASSERT_TRUE(old.Open(dir, &expectedError)) << expectedError;
        bool expectedOk = old.Run(
            sql, [&](const std::vector<std::string>& row) { expectedRows.push_back(row); return true; }, nullptr,
            nullptr, &expectedError);
        TextDriver driver;
        ASSERT_TRUE(driver.Open(dir, &actualError)) << actualError;
        bool actualOk = driver.Run(
            sql, [&](const std::vector<std::string>& row) { actualRows.push_back(row); return true; }, nullptr,
            nullptr, &actualError);
        // Both drivers must agree on success before anything else is compared, since the branch
        // below goes by the expected outcome alone.
        ASSERT_EQ(actualOk, expectedOk) << actualError << " / " << expectedError;
        if (expectedOk) {
            EXPECT_EQ(actualRows, expectedRows);
        } else {
            // Rows before the bad line may have come already: the run fails
            // all the same.
            EXPECT_EQ(actualError, expectedError);
            ++failures;
        }

        // The report run: the same document, or the same error.
        ReportQuery request;
        std::string error;
        ASSERT_TRUE(ParseReportDefinition(Pick(random, kDefinitions), &request.definition, &error)) << error;
        // Half of the requests carry their own title and half an empty one, so both cases are
        // compared.
        request.title = Chance(random, 50) ? "Run title: 20011105 - 20011112" : "";
        request.query = sql;
        request.formula = Pick(random, kFormulas);
        request.dataDirectory = dir;
        SCOPED_TRACE("formula " + request.formula);
        ReportDocument expected, actual;
        // The codes are compared only when the run fails.
        int16_t expectedCode = 0, actualCode = 0;
        expectedOk = reference::ReportQuery(request, &expected, &expectedCode, &expectedError);
        // New for each round, so no run starts with state left by another.
        RunState run;
        actualOk = RunReportQuery(request, run, nullptr, &actual, &actualCode, &actualError);
        ASSERT_EQ(actualOk, expectedOk) << actualError << " / " << expectedError;
        if (expectedOk) {
            // Rows were compared as texts above; here the grouped and calculated values must agree
            // bit for bit.
            ExpectSameDocument(expected, actual);
            ++reports;
        } else {
            EXPECT_EQ(actualCode, expectedCode);
            EXPECT_EQ(actualError, expectedError);
        }
    }
    // The generator reaches both sides.
    EXPECT_GT(failures, 50);
    // The two counts are independent: failures counts driver runs and reports counts report runs,
    // so they need not add up to the 800 rounds. A loop that ended early can miss these limits
    // too, so look at the first reported failure before these.
    EXPECT_GT(reports, 350);
}

}  // namespace
}  // namespace reportengine
