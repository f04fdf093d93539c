// Small routines the report programs share: the case-insensitive sort of
// report lines and the splitting of yyyymmddHHMM stamps into numbers and
// calendar times.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Process-wide sort direction, true at program start.
extern bool sortAscending;

struct StampFieldsRecord {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
};
// Written by SplitStamp, read by its caller right after the call.
extern StampFieldsRecord StampFields;

// Sorts in the direction of sortAscending, comparing without regard to
// case; texts that compare equal keep their order, exactly as repeated
// passes of SwapIfOutOfOrder would leave them.
void SortLines(std::vector<std::string>& array);
int SwapIfOutOfOrder(std::vector<std::string>& array, size_t i, bool ascending);

// Fills StampFields from a stamp text of at least twelve characters.
void SplitStamp(const char* text);
// The same fields put into `templ`, the DST flag left to mktime: the
// breakdown StampToTime converts. Touches no shared state, so the reports
// may call it on more than one thread.
struct tm StampBreakdown(const char* text, const struct tm& templ);
// The stamp's moment in local time; `templ` is the breakdown the report
// took once at its start (its seconds carry over, the DST flag is left to
// mktime).
time_t StampToTime(const char* text, const struct tm& templ);
