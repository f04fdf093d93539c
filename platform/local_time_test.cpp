/*
 * Checks the local-time helpers against fixed moments with known results. The time zone is shared
 * by the whole process, so a case that changes it affects those that run after it.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include "testsupport/test_environment.h"

namespace platform {
namespace {

TEST(AscTimeTextTest, DayIsZeroPadded) {
    struct tm f{};
    f.tm_year = 101;
    f.tm_mon = 2;
    f.tm_mday = 7;
    f.tm_hour = 14;
    f.tm_min = 5;
    f.tm_sec = 9;
    f.tm_wday = 3;
    EXPECT_EQ(AscTimeText(f), "Wed Mar 07 14:05:09 2001\n");
    // The weekday is printed from tm_wday, not worked out from the date, so "Wed" stays.
    f.tm_mday = 17;
    EXPECT_EQ(AscTimeText(f), "Wed Mar 17 14:05:09 2001\n");
}

TEST(LocalTimeTest, FollowsTz) {
    testsupport::SetTimeZone("UTC");
    struct tm f = LocalTime(983973909);  // 2001-03-07 14:05:09 UTC
    EXPECT_EQ(AscTimeText(f), "Wed Mar 07 14:05:09 2001\n");
    testsupport::SetTimeZone("America/New_York");
    f = LocalTime(983973909);
    // New York is five hours behind UTC on this date, so 14 becomes 9.
    EXPECT_EQ(f.tm_hour, 9);
    testsupport::SetTimeZone("UTC");
}

TEST(MakeLocalTimeTest, NormalisesFields) {
    testsupport::SetTimeZone("UTC");
    struct tm f{};
    f.tm_year = 101;
    f.tm_mon = 1;
    f.tm_mday = 29;  // 29 Feb 2001 is 1 Mar
    f.tm_isdst = 0;
    time_t t = MakeLocalTime(f);
    EXPECT_EQ(f.tm_mon, 2);
    EXPECT_EQ(f.tm_mday, 1);
    // Midnight UTC on 1 March 2001.
    EXPECT_EQ(t, 983404800);
}

TEST(FormatTimeTest, Strftime) {
    struct tm f = LocalTime(983973909);
    EXPECT_EQ(FormatTime("%Y%m%d", f), "20010307");
    EXPECT_EQ(FormatTime("%H", f), "14");
    EXPECT_EQ(FormatTime("", f), "");
    EXPECT_GT(Now(), 983973909);
}

}  // namespace
}  // namespace platform
