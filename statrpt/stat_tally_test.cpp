// Tests of the tally's reading of numbers and records: the fast decimal
// and record readings agree with the full ones, and export lines are the
// records.
#include "statrpt/stat_tally.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "statrpt/stat_log_reader.h"

namespace {

TEST(ReadDecimalFieldTest, AgreesWithReadDecimal) {
    const char* fixed[] = {"12.5", "0", "-0", "-0.0", "+3.25", " 7", ".5", "5.", ".", "", "-", "1e3", "1e", "1.2.3",
                           "inf", "nan", "0x1f", "007.50", "9007199254740993", "90071992547409.93",
                           "123456789012345678901.5", "0.1234567890123456789012345", "1.7976931348623157e308",
                           "4.9e-324", "12x", "3E+2", "\v1.5"};
    for (const char* text : fixed) {
        SCOPED_TRACE(text);
        const double expected = ReadDecimal(text);
        const double actual = ReadDecimalField(text, std::strlen(text));
        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << expected << " " << actual;
    }
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::string text = (random() % 4 == 0 ? "-" : "") + std::to_string(random() % 100000000000ull);
        if (random() % 2) text.insert(text.size() - random() % text.size(), ".");
        const double expected = ReadDecimal(text.c_str());
        const double actual = ReadDecimalField(text.data(), text.size());
        ASSERT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << text;
    }
    // The field ends at its size, not at the text's end.
    EXPECT_EQ(ReadDecimalField("12.5\t99", 4), 12.5);
    EXPECT_EQ(ReadDecimalField("1e5", 1), 1.0);
}

void ExpectNumbersAsParsed(const StatRecord& fast, const StatRecord& parsed) {
    EXPECT_EQ(std::memcmp(&fast.avgRtt, &parsed.avgRtt, sizeof fast.avgRtt), 0) << fast.avgRtt << " " << parsed.avgRtt;
    EXPECT_EQ(fast.maxRtt, parsed.maxRtt);
    EXPECT_EQ(fast.minRtt, parsed.minRtt);
    EXPECT_EQ(fast.missed, parsed.missed);
}

// The numbers of a kept line with the rest `rest`, read from the line and
// from its record text; each must agree with the other to the bit. The
// rest is read three ways: alone (copied), after enough of a line to be
// read in place, and as the line filter keeps it, its tabs found with the
// line's.
void ExpectRecordNumbersAsParsed(const std::string& rest, StatLineFilter& filter) {
    KeptLine line;
    line.name = "r";
    line.nameSize = 1;
    line.date = 20010105;
    line.time = 930;
    line.rest = rest.data();
    line.restSize = rest.size();
    StatRecord fast;
    ReadRecordNumbers(line, fast);
    std::string text = RecordText(line);
    text.pop_back();  // the line feed
    StatRecord parsed;
    ASSERT_TRUE(ParseStatRecord(text, parsed));
    ExpectNumbersAsParsed(fast, parsed);
    EXPECT_EQ(fast.date, parsed.date);
    EXPECT_EQ(fast.time, parsed.time);

    const std::string inLine = std::string(24, 'x') + rest;
    StatNumbers numbers;
    ReadLineNumbers(inLine.data() + 24, rest.size(), 24, numbers);
    StatRecord read;
    read.avgRtt = numbers.avgRtt;
    read.maxRtt = numbers.maxRtt;
    read.minRtt = numbers.minRtt;
    read.missed = numbers.missed;
    ExpectNumbersAsParsed(read, parsed);

    const std::string logLine = "20010105\t0930\tM\tr\t" + rest + "\r\n";
    KeptLine kept;
    bool wasKept = false;
    ASSERT_EQ(filter.FilterStatLine(logLine.data(), logLine.size(), kept, wasKept), 0);
    ASSERT_TRUE(wasKept);
    ReadRecordNumbers(kept, read);
    ExpectNumbersAsParsed(read, parsed);
}

TEST(ReadRecordNumbersTest, AgreesWithTheRecordParser) {
    StatRun run;
    run.mapPattern = ".";
    run.endDate = kOpenEndDate;
    StatLineFilter filter(run);
    const char* fixed[] = {
        "122.30\t140\t61\t0", "", "12.5", "12.5\t", "12.\t1\t2\t3", ".5\t1\t2\t3", ".\t1\t2\t3",
        "123456789012345\t1\t2\t3", "1234567890123456\t1\t2\t3",         // 15 and 16 digits
        "12345678901234.5\t1\t2\t3", "1234567890123456.5\t1\t2\t3",
        "99999999999999999999999\t1\t2\t3",                                 // wraps the fast reading
        "1\t123456789\t1234567890\t99999999999",                           // 9, 10 and 11 digits
        "1\t-5\t+5\t 5", "1e3\t2x\t\t7", "1.2.3\t0x10\t007\t", "-1.5\t1\t2\t3\t4\textra",
        "\t\t\t", "1\t2", "nan\tinf\t-\t+",
    };
    for (const char* rest : fixed) {
        SCOPED_TRACE(rest);
        ExpectRecordNumbersAsParsed(rest, filter);
    }
    std::mt19937 random(5);
    const char alphabet[] = "0123456789012345678901234567890123456789..\t\t\t-+ e";
    for (int i = 0; i < 100000; ++i) {
        std::string rest(random() % 40, '0');
        for (char& c : rest) c = alphabet[random() % (sizeof alphabet - 1)];
        SCOPED_TRACE(rest);
        ExpectRecordNumbersAsParsed(rest, filter);
        if (HasFailure()) break;
    }
}

TEST(ExportTextTest, RecordsAsTheExportPrintsThem) {
    KeptLine line;
    line.name = "router1";
    line.nameSize = 7;
    line.date = -2147483647 - 1;
    line.time = 930;
    line.rest = "12.5\t20\t5\t0";
    line.restSize = std::strlen(line.rest);
    char text[kLargestRecord];
    EXPECT_EQ(std::string(text, ExportText(line, text)), "router1\t-2147483648\t930\t12.5\t20\t5\t0\n");
    EXPECT_EQ(RecordText(line), "router1\t-2147483648\t930\t12.5\t20\t5\t0\n");
}

}  // namespace
