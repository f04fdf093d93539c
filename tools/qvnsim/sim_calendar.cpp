// Proleptic Gregorian day numbers (the days-from-civil method).
#include "tools/qvnsim/sim_calendar.h"

#include <cstring>

namespace qvnsim {

// Converts dates to day counts and back by starting the year in March, so that the leap day falls
// last, and by counting in 400-year eras of 146097 days. Parsing uses both directions to reject
// impossible dates, while weekdays and week starts need only the day count.
int64_t DayNumber(const CivilDate& date) {
    int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first to get the floor: year
    // -1 gives era -1 and yoe 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (date.month + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate FromDayNumber(int64_t days) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

int DayOfWeek(int64_t dayNumber) {
    int64_t wday = (dayNumber + 4) % 7;  // 1970-01-01 was a Thursday
    // The remainder can be negative for early dates: day -5 gives -1, which becomes 6, a Saturday.
    return static_cast<int>(wday < 0 ? wday + 7 : wday);
}

bool ParseYmd(const char* text, CivilDate& date) {
    if (!text || std::strlen(text) != 8) return false;
    int value = 0;
    for (int i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    CivilDate parsed{value / 10000, value / 100 % 100, value % 100};
    if (parsed.month < 1 || parsed.month > 12 || parsed.day < 1) return false;
    // A real date survives the round trip through its day number.
    CivilDate back = FromDayNumber(DayNumber(parsed));
    // 20010229 comes back as 1 March, so it is rejected here.
    if (back.year != parsed.year || back.month != parsed.month || back.day != parsed.day) {
        return false;
    }
    // The caller's date is written only on success.
    date = parsed;
    return true;
}

int32_t ToYmd(const CivilDate& date) { return date.year * 10000 + date.month * 100 + date.day; }

int64_t SundayOnOrBefore(int64_t dayNumber) { return dayNumber - DayOfWeek(dayNumber); }

}  // namespace qvnsim
