// The daily performance report ("detail"): per device one line per day
// with the day's average round-trip times, spread, missed polls and
// samples, then the average over the days. Also the date texts and the
// report header that the day-of-week report shares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "statrpt/stat_run.h"

enum class DateStyle { numeric, longText };

// A yyyymmdd number as "2001/01/05" (numeric: the first four digits, the
// next two, the rest up to six) or "January  5, 2001" (longText: the month
// name of digits five and six, "%s %2d, %d"). A month outside 1-12 is
// named "Unknown".
std::string FormatDateText(int32_t date, DateStyle style);

// The header of both reports; `reportTitle` is "Daily Performance Data" or
// "Day of the Week Performance Data". The period runs from startDate to
// lastDate as the reader left them.
std::string ReportHeader(const StatRun& run, const char* reportTitle);

// The day lines of one device, from its records fed in file order. Holds
// no file: a caller may feed it from any source. Aligned to a cache line,
// so that the figures of the open day, which every record adds to, lie in
// one line (the run keeps one per device, taken in turn).
class alignas(64) DailyDeviceReport {
public:
    // Takes one record of the device; returns the line of a day that ended
    // with it, if any.
    std::string Add(const StatRecord& record);
    // The same for the numbers of a record of `date`: true when a day
    // ended with it, its line then in `dayLine`.
    bool Add(int32_t date, const StatNumbers& numbers, std::string& dayLine) {
        const bool dayEnded = date > previousDate;
        if (dayEnded) EndDay(dayLine);
        sumAvg += numbers.avgRtt;
        sumMax += numbers.maxRtt;
        sumMin += numbers.minRtt;
        sumMissed += numbers.missed;
        const double spread = numbers.maxRtt - numbers.avgRtt;
        sumSquares += spread * spread;
        previousDate = date;
        ++n;
        return dayEnded;
    }
    // After the last record: the last day's line and, when the device has
    // more than one day, the "Day Avg" line.
    std::string Finish();

private:
    struct DayValues {
        double avgRtt, avgMaxRtt, stdDeviation, avgMinRtt, missed;
    };
    DayValues Values() const;
    void DayLine(int32_t date, std::string& line);
    void CloseDay();
    // The open day's line to `line`, and the day counted and closed.
    void EndDay(std::string& line);

    // The current day.
    int n = 0;
    double sumAvg = 0, sumMax = 0, sumMin = 0, sumMissed = 0, sumSquares = 0;
    // The device.
    int32_t previousDate = kOpenEndDate;  // yyyymmdd of the previous record
    int dayCount = 0;
    double totalAvg = 0, totalMax = 0, totalDeviation = 0, totalMin = 0, totalMissed = 0;
};

class StatTally;

// Prints the daily report of the tally that the reader filled to `out`, one
// section per name of deviceNames, then deletes the temporary file ("Could
// not delete %s\n" to `err` when that fails). 0 when written; 1 when the
// temporary file cannot be read back ("Failed to read %s\n" appended to
// failureText).
int WriteDailyReport(StatRun& run, StatTally& tally, std::FILE* out = stdout, std::FILE* err = stderr);
