// The day-of-week performance report ("dow"): per device one line per
// weekday, Sunday to Saturday, with the averages of the samples that fell
// on that weekday over the whole period, the spread, the number of dates
// and the number of samples.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>
#include <string>

#include "statrpt/stat_run.h"

// The weekday (0 Sunday to 6 Saturday) of a record's DATE and TIME in local
// time, or none when the local-time conversion cannot place the moment.
std::optional<int> RecordWeekday(int32_t date, int32_t time);

// The weekday lines of one device, from its records fed in file order.
// Holds no file.
class WeekdayDeviceReport {
public:
    void Add(const StatRecord& record) { Add(record, RecordWeekday(record.date, record.time)); }
    // The same, with the record's weekday (RecordWeekday) known.
    void Add(const StatRecord& record, std::optional<int> weekday) {
        Add(record.date, StatNumbers{record.avgRtt, record.maxRtt, record.minRtt, record.missed},
            weekday ? *weekday : -1);
    }
    // The numbers of a record of `date` on `weekday` (-1 for none).
    void Add(int32_t date, const StatNumbers& numbers, int weekday) {
        if (date > previousDate && previousWeekday >= 0) ++days[previousWeekday].sampleDays;
        if (weekday >= 0) {
            Weekday& day = days[weekday];
            ++day.samples;
            day.sumAvg += numbers.avgRtt;
            day.sumMax += numbers.maxRtt;
            day.sumMin += numbers.minRtt;
            day.sumMissed += numbers.missed;
            const double spread = numbers.maxRtt - numbers.avgRtt;
            day.sumSquares += spread * spread;
        }
        previousDate = date;
        previousWeekday = weekday;
    }
    // The seven lines, Sunday first.
    std::string Finish();

private:
    struct Weekday {
        int samples = 0;
        int sampleDays = 0;  // runs of equal dates that ended on this weekday
        double sumAvg = 0, sumMax = 0, sumMin = 0, sumMissed = 0, sumSquares = 0;
    };
    Weekday days[7];
    int32_t previousDate = kOpenEndDate;  // yyyymmdd of the previous record
    int previousWeekday = -1;             // -1: none
};

// RecordWeekday with the answers for the last few thousand distinct DATE
// and TIME pairs remembered: a log repeats the same poll times every day.
class WeekdayCache {
public:
    std::optional<int> Find(int32_t date, int32_t time);

private:
    struct Slot {
        int64_t key = 0;      // date and time
        bool filled = false;
        int8_t weekday = -1;  // -1 for none
    };
    static constexpr size_t kSlots = 1 << 14;
    std::vector<Slot> slots = std::vector<Slot>(kSlots);
};

class StatTally;

// Prints the day-of-week report of the tally that the reader filled to
// `out`, one section per name of deviceNames, then deletes the temporary
// file ("Could not delete %s\n" to `out` when that fails). Returns 0.
int WriteWeekdayReport(StatRun& run, StatTally& tally, std::FILE* out = stdout);
