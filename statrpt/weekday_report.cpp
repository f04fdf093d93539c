// The day-of-week performance report.
#include "statrpt/weekday_report.h"

#include <cmath>
#include <cstring>

#include "monlog/report_utilities.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "statrpt/daily_report.h"
#include "statrpt/fixed_format.h"
#include "statrpt/stat_tally.h"

namespace {

// Indexed by the weekday number, 0 for Sunday, so the order must stay that of `tm_wday`.
constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// Used as a printf format with the device name as its one argument, which is why the percent sign
// is doubled.
constexpr char kWeekdayColumns[] =
    "\n%s\n              AvgRTT AvgMaxRTT StdDeviation  AvgMinRTT  %%Missed  SampleDays Samples\n";

// A sum of zero or below averages to 0 without dividing, so a count of 0 that comes with an empty
// sum is harmless.
double AverageOf(double sum, double count) { return sum > 0 ? sum / count : 0; }

}  // namespace

std::optional<int> RecordWeekday(int32_t date, int32_t time) {
    // The time is padded to four digits so that the stamp keeps its fixed width: 20010305 and 930
    // give "200103050930".
    const std::string stamp = platform::Format("%ld%04ld", static_cast<long>(date), static_cast<long>(time));
    // The tally finds weekdays on its own thread: no shared fields.
    struct tm fields = StampBreakdown(stamp.c_str(), tm{});
    // With the seconds at 0 no valid moment converts to -1.
    if (platform::MakeLocalTime(fields) == static_cast<time_t>(-1)) return std::nullopt;
    // Read only after the conversion, which brings the fields into range and sets the weekday:
    // hour 24 of a Saturday comes back as Sunday, 0.
    return fields.tm_wday;
}

// Each pair has exactly one possible slot, and a different pair landing there replaces it, so a
// collision costs a new conversion but never gives a wrong weekday. Answers stay as first
// computed, so the time zone must not change during the cache's life. Lookups write to the slots,
// so threads must not share a cache without a lock.
std::optional<int> WeekdayCache::Find(int32_t date, int32_t time) {
    // Both halves pass through uint32_t, otherwise a negative time would extend its sign over the
    // date.
    const int64_t key = static_cast<int64_t>(static_cast<uint32_t>(date)) << 32 | static_cast<uint32_t>(time);
    const uint64_t hash = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    // The shift is 64 - 14 and must change together with kSlots (1 << 14), or the index could run
    // past the slots.
    Slot& slot = slots[hash >> 50];  // the top 14 bits
    // The key alone is not enough: date 0 with time 0 equals the key of an unused slot.
    if (!slot.filled || slot.key != key) {
        const std::optional<int> weekday = RecordWeekday(date, time);
        slot.key = key;
        slot.filled = true;
        // A failed conversion is stored as -1, so it is remembered too.
        slot.weekday = static_cast<int8_t>(weekday ? *weekday : -1);
    }
    if (slot.weekday < 0) return std::nullopt;
    return slot.weekday;
}

std::string WeekdayDeviceReport::Finish() {
    // Add counts a date only when a later one follows, so the last run of dates is still open
    // here.
    if (previousWeekday >= 0) {
        ++days[previousWeekday].sampleDays;
        previousWeekday = -1;  // a second call counts nothing twice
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
        // The spread is built from each sample's maximum minus its average, not from distances to
        // the mean. Two samples with differences 3 and 4 give sqrt(25 / 1) = 5.00.
        const double deviation = hasDeviation ? std::sqrt(day.sumSquares / (day.samples - 1)) : 0;
        const bool shown = hasDeviation && deviation > 0;
        // "  %-10s %5.0f %9.0f %12.2f %10.0f %9.2f %7.0d %10.0d\n", the
        // spread "%11s " "N/A" when there is none; without the general
        // formatter when every number allows.
        char text[256];
        size_t at = 0;
        bool fast = true;
        // Once a number cannot be written, `fast` stays false for the rest of the line; what
        // `text` holds is then discarded and the line is formatted again from the values.
        auto put = [&](double value, int width, int precision) {
            text[at++] = ' ';
            const size_t written = fast ? WriteFixed(text + at, value, width, precision) : 0;
            fast = written != 0;
            at += written;
        };
        at += static_cast<size_t>(std::snprintf(text, sizeof text, "  %-10s", kDayNames[i]));
        put(avgRtt, 5, 0);
        put(avgMaxRtt, 9, 0);
        if (shown) {
            put(deviation, 12, 2);
        } else {
            // Thirteen bytes, without the terminating zero: as wide as the blank and 12 columns of
            // a deviation, so the later columns stay aligned.
            std::memcpy(text + at, "         N/A ", 13);
            at += 13;
        }
        put(avgMinRtt, 10, 0);
        put(missed, 9, 2);
        if (fast) {
            text[at++] = ' ';
            at += WriteWholePadded(text + at, day.sampleDays, 7);
            text[at++] = ' ';
            at += WriteWholePadded(text + at, day.samples, 10);
            text[at++] = '\n';
            printed.append(text, at);
        } else if (shown) {
            // The precision of 0 makes a zero count print as blanks instead of "0".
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

int WriteWeekdayReport(StatRun& run, StatTally& tally, std::FILE* out) {
    return FinishReport(run, tally, out, [&] {
        std::fputs(ReportHeader(run, "Day of the Week Performance Data").c_str(), out);
        // Sections follow the order of deviceNames, and names that share a group get a section
        // each.
        for (const std::string& device : run.deviceNames) {
            std::fprintf(out, kWeekdayColumns, device.c_str());
            std::fputs(tally.WeekdayLines(tally.GroupOfName(device)).c_str(), out);
        }
        return true;
    });
}
