// The daily performance report, its date texts and the shared header.
#include "statrpt/daily_report.h"

#include <cmath>

#include "platform/text.h"
#include "statrpt/fixed_format.h"
#include "statrpt/stat_tally.h"

namespace {

// Turns one device's records into day lines and a closing average, and prints them under a shared
// header. Records add to the sums of the open day; when a later date arrives, EndDay prints that
// day, adds its averages to the device totals and clears the sums, and Finish does the same for
// the last day. The deviation total is the exception: DayLine adds to it while printing, so a day
// must be printed exactly once, before it is closed.
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};

// A printf format: %s takes the device name and %% prints a single percent sign.
constexpr char kDailyColumns[] =
    "\n%s\n                   AvgRTT   AvgMaxRTT   StdDeviation  AvgMinRTT  %%Missed  Samples\n";

// A sum divided by the count, 0 when the sum is not above 0.
double AverageOf(double sum, double count) { return sum > 0 ? sum / count : 0; }

}  // namespace

// Cuts the decimal digits by position, without checking that they form a date.
std::string FormatDateText(int32_t date, DateStyle style) {
    const std::string digits = platform::Format("%ld", static_cast<long>(date));
    // substr throws when the offset lies past the end, so a short number gives empty pieces
    // instead: 2001 becomes "2001//".
    auto piece = [&](size_t offset, size_t count) {
        return offset < digits.size() ? digits.substr(offset, count) : std::string();
    };
    if (style == DateStyle::numeric) return piece(0, 4) + "/" + piece(4, 2) + "/" + piece(6, 6);
    const int month = platform::AtoL(piece(4, 2));
    const char* name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "Unknown";
    return platform::Format("%s %2d, %d", name, static_cast<int>(platform::AtoL(piece(6, 2))),
                            static_cast<int>(platform::AtoL(piece(0, 4))));
}

std::string ReportHeader(const StatRun& run, const char* reportTitle) {
    std::string header = platform::Format("%25s%s\n%19sMapname: %s\n%19sPeriod: %s to %s\n", " ",
                                          reportTitle, " ", run.title.c_str(), " ",
                                          FormatDateText(run.startDate, DateStyle::longText).c_str(),
                                          FormatDateText(run.lastDate, DateStyle::longText).c_str());
    header += platform::Format("%19sReport Date: %s\nDevice\n", " ", run.reportDateText.c_str());
    return header;
}

// Works from the open day's sums and changes nothing, so DayLine and CloseDay get the same figures
// as long as the sums are not cleared between them.
DailyDeviceReport::DayValues DailyDeviceReport::Values() const {
    DayValues v;
    v.avgRtt = AverageOf(sumAvg, n);
    v.avgMaxRtt = AverageOf(sumMax, n);
    // The spread is measured from each sample's maximum to its own average, not from the day's
    // mean. Spreads of 4 and 6 give sqrt((16 + 36) / 1) = 7.21; a single sample gives 0, which
    // also avoids dividing by n - 1 = 0.
    v.stdDeviation = (n >= 2 && sumSquares > 0) ? std::sqrt(sumSquares / (n - 1)) : 0;
    v.avgMinRtt = AverageOf(sumMin, n);
    v.missed = AverageOf(sumMissed, n);
    return v;
}

void DailyDeviceReport::DayLine(int32_t date, std::string& line) {
    DayValues v = Values();
    totalDeviation += v.stdDeviation;
    // " %s  %11.0f %11.0f %14.2f %10.0f %8.2f %8.0d\n", without the general
    // formatter when every number allows.
    auto general = [&] {
        line = platform::Format(" %s  %11.0f %11.0f %14.2f %10.0f %8.2f %8.0d\n",
                                FormatDateText(date, DateStyle::numeric).c_str(), v.avgRtt, v.avgMaxRtt,
                                v.stdDeviation, v.avgMinRtt, v.missed, n);
    };
    // With every number within its column the line takes 81 characters.
    char text[128];
    size_t at = 0;
    text[at++] = ' ';
    // Only an eight-digit date splits into 4, 2 and 2 digits by division: 20010105 gives 2001, 1
    // and 5. Other dates need the digit cutting of FormatDateText.
    if (date >= 10000000 && date <= 99999999) {
        const int32_t parts[3] = {date / 10000, date / 100 % 100, date % 100};
        at += WriteWholePadded(text + at, parts[0], 4);
        text[at++] = '/';
        text[at++] = static_cast<char>('0' + parts[1] / 10);
        text[at++] = static_cast<char>('0' + parts[1] % 10);
        text[at++] = '/';
        text[at++] = static_cast<char>('0' + parts[2] / 10);
        text[at++] = static_cast<char>('0' + parts[2] % 10);
    } else {
        general();
        return;
    }
    struct Column {
        double value;
        int width;
        int precision;
    } columns[] = {{v.avgRtt, 11, 0}, {v.avgMaxRtt, 11, 0}, {v.stdDeviation, 14, 2}, {v.avgMinRtt, 10, 0},
                   {v.missed, 8, 2}};
    // This blank and the one at the start of the loop make the two blanks before the first column.
    text[at++] = ' ';
    for (const Column& column : columns) {
        text[at++] = ' ';
        const size_t written = WriteFixed(text + at, column.value, column.width, column.precision);
        // A result of 0 means the number was not written; the half-built text is dropped and the
        // whole line formatted anew.
        if (written == 0) {
            general();
            return;
        }
        at += written;
    }
    text[at++] = ' ';
    at += WriteWholePadded(text + at, n, 8);
    text[at++] = '\n';
    line.assign(text, at);
}

// Counts the current day into the device's totals (its deviation was
// counted by its day line).
void DailyDeviceReport::CloseDay() {
    // Each day weighs the same in the totals, however many samples it has.
    DayValues v = Values();
    ++dayCount;
    totalAvg += v.avgRtt;
    totalMax += v.avgMaxRtt;
    totalMin += v.avgMinRtt;
    totalMissed += v.missed;
}

// Add calls this before it stores the new date, so previousDate still names the day that ended.
void DailyDeviceReport::EndDay(std::string& line) {
    DayLine(previousDate, line);
    CloseDay();
    n = 0;
    sumAvg = sumMax = sumMin = sumMissed = sumSquares = 0;
}

std::string DailyDeviceReport::Add(const StatRecord& record) {
    std::string printed;
    const StatNumbers numbers{record.avgRtt, record.maxRtt, record.minRtt, record.missed};
    Add(record.date, numbers, printed);
    return printed;
}

std::string DailyDeviceReport::Finish() {
    std::string printed;
    if (n > 0) DayLine(previousDate, printed);
    // dayCount holds only the days ended by a later date, so above 0 means the open day is at
    // least the second. CloseDay then counts it too, before the averages are taken. Nothing is
    // reset, so a second call would count the last day again.
    if (dayCount > 0) {
        CloseDay();
        printed += platform::Format(" %3d Day Avg %11.0f %11.0f %14.2f %10.0f %8.2f %8.0d\n", dayCount,
                                    AverageOf(totalAvg, dayCount), AverageOf(totalMax, dayCount),
                                    AverageOf(totalDeviation, dayCount), AverageOf(totalMin, dayCount),
                                    AverageOf(totalMissed, dayCount), dayCount);
    }
    return printed;
}

int WriteDailyReport(StatRun& run, StatTally& tally, std::FILE* out, std::FILE* err) {
    return FinishReport(run, tally, err, [&] {
        std::fputs(ReportHeader(run, "Daily Performance Data").c_str(), out);
        // Names that differ only in case each get a section, but GroupOfName leads them to the
        // same group and so to the same figures.
        for (const std::string& device : run.deviceNames) {
            std::fprintf(out, kDailyColumns, device.c_str());
            if (!tally.WriteDailyLines(tally.GroupOfName(device), out)) return false;
        }
        return true;
    });
}
