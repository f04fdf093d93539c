#include "eventrpt/report_texts.h"

#include <gtest/gtest.h>

TEST(DateTextTest, WritesMonthNameAndPaddedDay) {
    struct Row {
        int32_t date;
        const char* text;
    } rows[] = {
        {20010305, "March  5, 2001"},
        {20011201, "December  1, 2001"},
        {20010131, "January 31, 2001"},
        {19991015, "October 15, 1999"},
        // No month name exists for these: the plain number.
        {2001, "2001"},
        {20011301, "20011301"},
        {0, "0"},
    };
    for (const Row& row : rows) EXPECT_EQ(DateText(row.date), row.text) << row.date;
}

TEST(DurationTextTest, NineCharacterColumn) {
    struct Row {
        int32_t minutes;
        const char* text;
    } rows[] = {
        {0, "       00"},
        {45, "       45"},
        {59, "       59"},
        {60, "    01:00"},
        {120, "    02:00"},
        {1439, "    23:59"},
        {1440, "  1:00:00"},
        {1544, "  1:01:44"},
        {999 * 1440 + 23 * 60 + 59, "999:23:59"},
        {-5, "       -5"},
        {-90, "       -90"},
    };
    for (const Row& row : rows) EXPECT_EQ(DurationText(row.minutes), row.text) << row.minutes;
}
