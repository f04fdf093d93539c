// Local time as the programs use it: the process's TZ, mktime with the
// daylight-saving flag as the caller sets it, and the asctime text with a
// zero-padded day ("Wed Mar 07 14:05:09 2001\n").
#pragma once

#include <ctime>
#include <string>

namespace platform {

struct tm LocalTime(time_t t);          // localtime_r
time_t MakeLocalTime(struct tm& fields); // mktime: normalises `fields`
std::string AscTimeText(const struct tm& fields);
// strftime into a text (formats such as "%Y%m%d", "%H", "%M").
std::string FormatTime(const char* format, const struct tm& fields);
// The current calendar time.
time_t Now();

}  // namespace platform
