/*
 * Checks the date text and the two ways of writing a duration against fixed tables, then the two
 * duration writers against each other. The tables pin the exact characters, padding included,
 * while the comparison covers far more values without spelling out their texts. A change to one
 * duration writer therefore has to be made in the other too.
 */
#include "eventrpt/report_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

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
    for (const Row& row : rows) {
        EXPECT_EQ(DurationText(row.minutes), row.text) << row.minutes;
        // The text starts with a character of its own, so a writer that replaced the text instead
        // of extending it would be caught.
        std::string appended = "x";
        AppendDuration(appended, row.minutes);
        EXPECT_EQ(appended, std::string("x") + row.text) << row.minutes;
    }
}

TEST(DurationTextTest, AppendedTextMatchesTheFormattedOne) {
    // Around every boundary of the three forms and at the ends of the range.
    std::vector<int32_t> minutes = {INT32_MIN, INT32_MIN + 1, -1000000, INT32_MAX, INT32_MAX - 59};
    // One-minute steps cross 59 to 60, where hours appear, and 1439 to 1440, where days appear,
    // and they include negative lengths.
    for (int32_t m = -700; m <= 3000; ++m) minutes.push_back(m);
    // These are the day counts where the number of days gains a digit. From 1,000 days on, the
    // text outgrows its nine characters. The largest, 1000000 days, is 1,440,000,000 minutes and
    // still fits in 32 bits.
    for (int32_t days : {9, 10, 99, 100, 999, 1000, 1000000})
        for (int32_t m = days * 1440 - 61; m <= days * 1440 + 61; ++m) minutes.push_back(m);
    for (int32_t m : minutes) {
        std::string appended;
        AppendDuration(appended, m);
        ASSERT_EQ(appended, DurationText(m)) << m;
    }
}
