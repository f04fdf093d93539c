// The periods of the date options on fixed days, and the same days reached
// across a daylight-saving change.
#include "perfgraph/date_range.h"

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "testsupport/test_environment.h"

namespace {

// A calendar day given directly, month 1 to 12, with no time of day, since DateRangeForDay does
// not use a clock or a time zone.
struct DayCase {
    int option;
    int year, month, day;
    const char* start;
    const char* end;
};

// Wednesday 2002-01-02 has weekday 3, so last week runs from 3 + 7 = 10 days back, 20011223, to 3
// + 1 = 4 days back, 20011229. Last month ends at today minus the day of the month: 2001-05-31
// less 31 days is 20010430. Options without a case of their own, -1 and 7 among them, get the
// period from 19800101.
TEST(DateRangeForDayTest, PeriodsOnFixedDays) {
    const DayCase cases[] = {
        {kDateToday, 2001, 11, 7, "20011107", "20011107"},
        // 2001-11-04 is a Sunday.
        {kDateWeekToDate, 2001, 11, 4, "20011104", "20011104"},
        {kDateWeekToDate, 2001, 11, 7, "20011104", "20011107"},
        {kDateWeekToDate, 2001, 11, 10, "20011104", "20011110"},
        {kDateLastWeek, 2001, 11, 4, "20011028", "20011103"},
        {kDateLastWeek, 2001, 11, 10, "20011028", "20011103"},
        {kDateLastWeek, 2002, 1, 2, "20011223", "20011229"},  // across the year's end
        {kDateMonthToDate, 2001, 11, 1, "20011101", "20011101"},
        {kDateMonthToDate, 2001, 11, 30, "20011101", "20011130"},
        {kDateLastMonth, 2004, 3, 1, "20040201", "20040229"},  // leap year
        {kDateLastMonth, 2001, 3, 1, "20010201", "20010228"},
        {kDateLastMonth, 2000, 3, 31, "20000201", "20000229"},
        {kDateLastMonth, 2100, 3, 15, "21000201", "21000228"},  // a century year is no leap year
        {kDateLastMonth, 2001, 1, 1, "20001201", "20001231"},
        {kDateLastMonth, 2001, 1, 31, "20001201", "20001231"},
        {kDateLastMonth, 2001, 5, 31, "20010401", "20010430"},
        {kDateAll, 2001, 11, 7, "19800101", "20011107"},
        {kDateCustom, 2001, 11, 7, "19800101", "20011107"},
        {-1, 2001, 11, 7, "19800101", "20011107"},
        {7, 2001, 11, 7, "19800101", "20011107"},
    };
    for (const DayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " on " << c.year << "-"
                                        << c.month << "-" << c.day);
        DateRange range = DateRangeForDay(c.option, c.year, c.month, c.day);
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.end, c.end);
    }
}

time_t LocalMoment(int year, int month, int day, int hour, int minute) {
    struct tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // Leaves it to the conversion to find out whether daylight saving applies on that date. With
    // 0, a summer 00:30 would be read as standard time and come back as 01:30.
    fields.tm_isdst = -1;
    return platform::MakeLocalTime(fields);
}

TEST(ComputeDateRangeTest, SetsRunStampAndKeepsCustomPeriod) {
    JobSettings job;
    job.rangeStart = "20010101";
    job.rangeEnd = "2001";
    // The run stamp is set before the early return for kDateCustom, so it changes even though the
    // period stays. The short end "2001" is kept as it is, because bringing dates into range is
    // left to PrepareDataFile.
    ComputeDateRange(job, kDateCustom, LocalMoment(2001, 11, 7, 9, 5));
    EXPECT_EQ(job.runStamp, "20011107 0905");
    EXPECT_EQ(job.rangeStart, "20010101");
    EXPECT_EQ(job.rangeEnd, "2001");

    ComputeDateRange(job, kDateMonthToDate, LocalMoment(2001, 11, 7, 23, 59));
    EXPECT_EQ(job.runStamp, "20011107 2359");
    EXPECT_EQ(job.rangeStart, "20011101");
    EXPECT_EQ(job.rangeEnd, "20011107");
}

// Stepping back by multiples of 86,400 seconds from just after midnight
// lands a day too early once a 23-hour day lies in between.
TEST(ComputeDateRangeTest, DaylightSavingChangeDoesNotMoveDates) {
    // Has to come before LocalMoment, which turns the local fields into a moment by the zone in
    // force.
    testsupport::SetTimeZone("America/New_York");
    struct Case {
        int option;
        int year, month, day, hour, minute;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        // Clocks went forward on Sunday 2001-04-01; Monday 00:30.
        {kDateWeekToDate, 2001, 4, 2, 0, 30, "20010401", "20010402"},
        {kDateLastMonth, 2001, 4, 2, 0, 30, "20010301", "20010331"},
        // Saturday 2001-04-07, last week still ends on 2001-03-31.
        {kDateLastWeek, 2001, 4, 7, 0, 15, "20010325", "20010331"},
        // Clocks went back on Sunday 2001-10-28; Monday 23:30.
        {kDateLastWeek, 2001, 10, 29, 23, 30, "20011021", "20011027"},
        {kDateMonthToDate, 2001, 10, 29, 23, 30, "20011001", "20011029"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " at " << c.year << "-"
                                        << c.month << "-" << c.day << " " << c.hour << ":"
                                        << c.minute);
        JobSettings job;
        // Monday 2001-04-02 00:30 less 86,400 seconds is Saturday 23:30, not Sunday. In autumn the
        // error goes the other way: Monday 2001-10-29 23:30 less two such days is Sunday 00:30,
        // where last week must end on Saturday, 20011027. Passing a real moment checks that only
        // its calendar day enters the count.
        ComputeDateRange(job, c.option, LocalMoment(c.year, c.month, c.day, c.hour, c.minute));
        EXPECT_EQ(job.rangeStart, c.start);
        EXPECT_EQ(job.rangeEnd, c.end);
    }
}

}  // namespace
