// Tests of the tally's reading of numbers and records: the fast decimal
// reading agrees with the full one, and export lines are the records.
#include "statrpt/stat_tally.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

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
