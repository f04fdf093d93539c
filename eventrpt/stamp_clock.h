// StampClock: the moments of record stamps (yyyymmddHHMM) as the reports
// measure outages with them, the local time of each stamp made a calendar
// time with the report's template, as StampToTime does.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Turns record stamps into calendar times exactly as StampToTime (mktime)
// would, without calling mktime for each: the reports ask for hundreds of
// thousands of distinct minutes, and each mktime costs a check of the time
// zone file. A minute is worked out by arithmetic and confirmed by
// localtime; where localtime cannot confirm it (a minute that does not
// exist, skipped by a change of the clocks, or fields out of their ranges)
// mktime answers. A minute that exists twice (the hour repeated when the
// clocks go back) gets one of its two moments, as mktime would give one or
// the other. Answers are remembered: the same minutes come over and over.
class StampClock {
public:
    // `templ`: the local-time breakdown the report took at its start.
    explicit StampClock(const struct tm& templ);
    // The moment of the stamp "%ld%04ld" of a record's date and time.
    time_t Moment(int32_t date, int32_t time);
    // The moment of a stamp text (the as-of stamp), as StampToTime reads
    // it after padding a text shorter than twelve characters.
    time_t MomentOf(const std::string& stamp) const;

private:
    // The moment by arithmetic, confirmed by localtime; false when it
    // cannot be confirmed.
    bool Reckon(int32_t date, int32_t time, time_t& moment);

    struct Slot {
        uint64_t key = ~uint64_t{0};
        time_t moment = 0;
    };
    struct tm templ;
    long offset;  // seconds east of UTC of the last moment reckoned
    std::vector<Slot> slots;
};

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar;
// `day` may run past the month's end (day 32 of January is 1 February).
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day);
