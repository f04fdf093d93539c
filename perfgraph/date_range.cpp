// Date options counted on the calendar: days are numbered from 1970-01-01
// and stepped back by whole days, so the length of a day in seconds (23 or
// 25 hours across a daylight-saving change) never moves a date.
#include "perfgraph/date_range.h"

#include "platform/local_time.h"
#include "platform/text.h"

namespace {

constexpr const char kEarliestDate[] = "19800101";

// Day number of a proleptic Gregorian date, 0 for 1970-01-01.
long DaysFromCivil(int year, int month, int day) {
    long y = month <= 2 ? year - 1 : year;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yearOfEra = y - era * 400;
    long dayOfYear = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::string DateText(int year, int month, int day) {
    return platform::Format("%04d%02d%02d", year, month, day);
}

// yyyymmdd of a day number.
std::string CivilText(long days) {
    days += 719468;
    long era = (days >= 0 ? days : days - 146096) / 146097;
    long dayOfEra = days - era * 146097;
    long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long mp = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return DateText(year, month, day);
}

}  // namespace

DateRange DateRangeForDay(int option, int year, int month, int day) {
    const long today = DaysFromCivil(year, month, day);
    const long weekday = ((today % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday; 0 is Sunday
    const std::string todayText = CivilText(today);
    switch (option) {
    case kDateToday:
        return {todayText, todayText};
    case kDateWeekToDate:
        return {CivilText(today - weekday), todayText};
    case kDateLastWeek:
        return {CivilText(today - weekday - 7), CivilText(today - weekday - 1)};
    case kDateMonthToDate:
        return {DateText(year, month, 1), todayText};
    case kDateLastMonth:
        return {month == 1 ? DateText(year - 1, 12, 1) : DateText(year, month - 1, 1),
                CivilText(today - day)};
    default:
        return {kEarliestDate, todayText};
    }
}

void ComputeDateRange(JobSettings& job, int option, time_t now) {
    const struct tm local = platform::LocalTime(now);
    job.runStamp = platform::FormatTime("%Y%m%d %H%M", local);
    if (option == kDateCustom) return;
    DateRange range =
        DateRangeForDay(option, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    job.rangeStart = range.start;
    job.rangeEnd = range.end;
}

void ComputeDateRange(JobSettings& job, int option) { ComputeDateRange(job, option, platform::Now()); }
