// Stamps to calendar times: the clock's arithmetic against mktime, in time
// zones whose clocks change at night, at midnight, by half an hour, and at
// a half-hour offset, and for stamps whose fields are out of range.
#include "eventrpt/stamp_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventrpt/event_record.h"
#include "monlog/report_utilities.h"
#include "platform/local_time.h"
#include "testsupport/test_environment.h"

namespace {
// The moment StampToTime gives for a record's date and time.
time_t MktimeMoment(int32_t date, int32_t time, const struct tm& templ) {
    std::string stamp = RecordStamp(date, time);
    if (stamp.size() < 12) stamp.append(12 - stamp.size(), ' ');
    return StampToTime(stamp.c_str(), templ);
}

// True when both moments show the same local time: a minute that exists
// twice, when the clocks go back, may be either of them.
bool SameLocalTime(time_t a, time_t b) {
    struct tm x = platform::LocalTime(a);
    struct tm y = platform::LocalTime(b);
    return x.tm_year == y.tm_year && x.tm_yday == y.tm_yday && x.tm_hour == y.tm_hour &&
           x.tm_min == y.tm_min && x.tm_sec == y.tm_sec;
}

struct ZoneDays {
    const char* zone;
    std::vector<int32_t> dates;  // every minute of these days is asked for
};
}  // namespace

TEST(StampClockTest, DaysFromCivilCountsLikeTimegm) {
    for (int year = 1600; year <= 2400; year += (year < 1890 || year > 2110) ? 37 : 1) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {0, 1, 28, 29, 30, 31, 45}) {
                struct tm fields = {};
                fields.tm_year = year - 1900;
                fields.tm_mon = month - 1;
                fields.tm_mday = day;
                time_t utc = timegm(&fields);
                ASSERT_EQ(DaysFromCivil(year, month, day) * 86400, utc)
                    << year << "-" << month << "-" << day;
            }
        }
    }
}

TEST(StampClockTest, EveryMinuteAsMktimeGivesItAcrossClockChanges) {
    const ZoneDays zones[] = {
        {"UTC", {20010101, 20040229, 20011231}},
        {"Europe/Berlin", {20010325, 20011027, 20011028, 20011029}},
        {"America/Sao_Paulo", {20181103, 20181104, 20190216, 20190217}},
        {"Australia/Lord_Howe", {20010325, 20011028}},
        {"America/St_Johns", {20010401, 20011028}},
    };
    for (const ZoneDays& row : zones) {
        testsupport::SetTimeZone(row.zone);
        for (time_t templateTime : {time_t{986122837}, platform::Now()}) {
            struct tm templ = platform::LocalTime(templateTime);
            StampClock clock(templ);
            int twice = 0;
            for (int32_t date : row.dates) {
                for (int32_t time = 0; time < 2400; time += time % 100 == 59 ? 41 : 1) {
                    time_t expected = MktimeMoment(date, time, templ);
                    time_t moment = clock.Moment(date, time);
                    if (moment == expected) continue;
                    ASSERT_TRUE(SameLocalTime(moment, expected))
                        << row.zone << " " << date << " " << time;
                    ++twice;
                }
            }
            // Only the repeated hour (half hour at Lord Howe) may differ.
            EXPECT_LE(twice, 120) << row.zone;
        }
    }
    testsupport::SetTimeZone("UTC");
}

TEST(StampClockTest, FieldsOutOfRangeAsMktimeNormalisesThem) {
    const struct {
        int32_t date;
        int32_t time;
    } stamps[] = {
        {20010231, 930},  {20010200, 0},     {20010299, 2359}, {20010005, 1200},
        {20011305, 1200}, {20019905, 1200},  {20010305, 2460}, {20010305, 9999},
        {20010305, 99},   {2001, 930},       {200103, 5},      {123456789, 1200},
        {-20010305, 930}, {20010305, -30},   {20010305, 10000}, {0, 0},
        {99991231, 2359}, {10000101, 0},
    };
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        testsupport::SetTimeZone(zone);
        struct tm templ = platform::LocalTime(986122837);
        StampClock clock(templ);
        for (const auto& stamp : stamps) {
            EXPECT_EQ(clock.Moment(stamp.date, stamp.time),
                      MktimeMoment(stamp.date, stamp.time, templ))
                << zone << " " << stamp.date << " " << stamp.time;
        }
    }
    testsupport::SetTimeZone("UTC");
}
