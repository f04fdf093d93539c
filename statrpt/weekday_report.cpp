// The day-of-week performance report.
#include "statrpt/weekday_report.h"

#include <cmath>

#include "monlog/report_utilities.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "statrpt/daily_report.h"

namespace {

constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

constexpr char kWeekdayColumns[] =
    "\n%s\n              AvgRTT AvgMaxRTT StdDeviation  AvgMinRTT  %%Missed  SampleDays Samples\n";

double AverageOf(double sum, double count) { return sum > 0 ? sum / count : 0; }

}  // namespace

std::optional<int> RecordWeekday(int32_t date, int32_t time) {
    const std::string stamp = platform::Format("%ld%04ld", static_cast<long>(date), static_cast<long>(time));
    SplitStamp(stamp.c_str());
    struct tm fields {};
    fields.tm_year = StampFields.year - 1900;
    fields.tm_mon = StampFields.month - 1;
    fields.tm_mday = StampFields.day;
    fields.tm_hour = StampFields.hour;
    fields.tm_min = StampFields.minute;
    fields.tm_sec = 0;
    fields.tm_isdst = -1;
    // With the seconds at 0 no valid moment converts to -1.
    if (platform::MakeLocalTime(fields) == static_cast<time_t>(-1)) return std::nullopt;
    return fields.tm_wday;
}

void WeekdayDeviceReport::Add(const StatRecord& record) {
    const std::optional<int> weekday = RecordWeekday(record.date, record.time);
    if (record.date > previousDate && previousWeekday) ++days[*previousWeekday].sampleDays;
    if (weekday) {
        Weekday& day = days[*weekday];
        ++day.samples;
        day.sumAvg += record.avgRtt;
        day.sumMax += record.maxRtt;
        day.sumMin += record.minRtt;
        day.sumMissed += record.missed;
        const double spread = record.maxRtt - record.avgRtt;
        day.sumSquares += spread * spread;
    }
    previousDate = record.date;
    previousWeekday = weekday;
}

std::string WeekdayDeviceReport::Finish() {
    if (previousWeekday) {
        ++days[*previousWeekday].sampleDays;
        previousWeekday.reset();  // a second call counts nothing twice
    }
    std::string printed;
    for (int i = 0; i < 7; ++i) {
        const Weekday& day = days[i];
        if (day.samples == 0) {
            printed += platform::Format(
                "  %-10s    -------------------------------------------------------------------\n",
                kDayNames[i]);
            continue;
        }
        const double avgRtt = AverageOf(day.sumAvg, day.samples);
        const double avgMaxRtt = AverageOf(day.sumMax, day.samples);
        const double avgMinRtt = AverageOf(day.sumMin, day.samples);
        const double missed = AverageOf(day.sumMissed, day.samples);
        const bool hasDeviation = day.samples >= 2 && day.sumSquares > 0;
        const double deviation = hasDeviation ? std::sqrt(day.sumSquares / (day.samples - 1)) : 0;
        if (hasDeviation && deviation > 0) {
            printed += platform::Format("  %-10s %5.0f %9.0f %12.2f %10.0f %9.2f %7.0d %10.0d\n", kDayNames[i],
                                        avgRtt, avgMaxRtt, deviation, avgMinRtt, missed, day.sampleDays,
                                        day.samples);
        } else {
            printed += platform::Format("  %-10s %5.0f %9.0f %11s  %10.0f %9.2f %7.0d %10.0d\n", kDayNames[i],
                                        avgRtt, avgMaxRtt, "N/A", avgMinRtt, missed, day.sampleDays,
                                        day.samples);
        }
    }
    return printed;
}

int WriteWeekdayReport(StatRun& run, std::FILE* out) {
    return ReadTempFile(run, out, [&](std::FILE* temp) {
        std::fputs(ReportHeader(run, "Day of the Week Performance Data").c_str(), out);
        for (const std::string& device : run.deviceNames) {
            std::fprintf(out, kWeekdayColumns, device.c_str());
            WeekdayDeviceReport report;
            ForEachDeviceRecord(temp, device, [&](const StatRecord& record) { report.Add(record); });
            std::fputs(report.Finish().c_str(), out);
        }
    });
}
