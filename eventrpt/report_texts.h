// The texts the event reports print for a period's dates and for outage
// lengths.
#pragma once

#include <cstdint>
#include <string>

// A yyyymmdd date with the month's name: 20010305 gives "March  5, 2001"
// (the day right-aligned in two characters). A number whose month digits
// are not 01-12 has no month name and is written as the plain number.
std::string DateText(int32_t date);

// A length in minutes, nine characters wide while it is under 1,000 days:
// "       45" (minutes), "    02:00" (hours:minutes),
// "  1:00:00" (days:hours:minutes). Negative minutes print in the first form
// with their sign.
std::string DurationText(int32_t minutes);
// DurationText(minutes) appended to `text`, without a format to parse (the
// detail report writes one for every outage).
void AppendDuration(std::string& text, int32_t minutes);
