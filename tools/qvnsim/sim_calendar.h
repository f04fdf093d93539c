// Calendar arithmetic on yyyymmdd dates for the simulator. The simulator
// steps through wall-clock dates and minutes, never through calendar times,
// so its output is the same in every time zone.
#pragma once

#include <cstdint>

namespace qvnsim {

struct CivilDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
};

// Days since 1970-01-01 (negative before).
int64_t DayNumber(const CivilDate& date);
CivilDate FromDayNumber(int64_t days);

// 0 for Sunday to 6 for Saturday.
int DayOfWeek(int64_t dayNumber);

// yyyymmdd <-> date; ParseYmd is false for anything but a real date
// written as eight digits.
bool ParseYmd(const char* text, CivilDate& date);
int32_t ToYmd(const CivilDate& date);

// The day number of the Sunday on or before `dayNumber`.
int64_t SundayOnOrBefore(int64_t dayNumber);

}  // namespace qvnsim
