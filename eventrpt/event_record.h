// What both event reports need from the record file: a record split into
// its fields, the polls named after "missed", and the order of the devices
// (by name, or by the polls they missed).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eventrpt/record_source.h"
#include "eventrpt/report_run.h"

// One record as the reports see it. Missing fields are empty (numbers 0).
struct EventRecord {
    std::string device;     // empty for a load record: it belongs to every device
    int32_t date = 0;       // yyyymmdd
    int32_t time = 0;       // HHMM
    std::string name;       // DOWN, UP, load, SVCDOWN, SVCUP, Alert, ...
    std::string fifth;      // up to the next tab or the end
    bool hasMoreText = false;
    std::string moreText;   // everything after the tab that follows `fifth`
};

// Splits a record read back (line end already dropped). False when it has
// no tab: the reports skip such lines.
bool ParseRecord(const std::string& text, EventRecord& record);

// The first field of a record (the whole text when it has no tab).
std::string_view RecordDevice(const std::string& text);

// Equal after folding A-Z to a-z.
bool SameNameNoCase(std::string_view a, std::string_view b);

// The polls named in `text`: the number (leading digits) after the first
// space that follows the start of the word "missed". Nothing when the word
// is absent; 0 when no space follows it.
std::optional<int32_t> MissedPolls(const std::string& text);

// The stamp yyyymmddHHMM of a date and a time ("%ld%04ld").
std::string RecordStamp(int32_t date, int32_t time);

// Seconds from `fromStamp` to `toStamp`, both made local times with
// `templ` (the breakdown the report took at its start).
double StampSeconds(const std::string& fromStamp, const std::string& toStamp,
                    const struct tm& templ);

// Whole minutes of `seconds`, truncated toward zero and kept within the
// signed 32-bit range.
int32_t WholeMinutes(double seconds);

// True when the run sorts by score ("score" in the sort mode).
bool ScoreMode(const ReportRun& run);

// Sum of the polls missed over the records whose first field is exactly
// `device` (saturating at the 32-bit limits). Reads `records` from its start
// in pieces of `pieceLimit` characters.
int32_t DeviceScore(RecordSource& records, const std::string& device, size_t pieceLimit);

// The sorted entries the reports walk: score lines "%4ld!%s" in score mode,
// the device names otherwise; sorted by SortLines in the direction of
// sortAscending.
std::vector<std::string> BuildSortList(const ReportRun& run, RecordSource& records,
                                       size_t pieceLimit);

// Splits an entry of the sort list into its device name and, in score
// mode, the score text before the exclamation mark.
void SplitSortEntry(const std::string& entry, bool scoreMode, std::string& device,
                    std::string& scoreText);

// Prints the heading of a sort-list entry's device to `out` and returns the
// device name: a blank line, then the name; in score mode the name is
// left-aligned in `nameWidth` columns (36 in the detail report, 35 in the
// summary) and followed by four spaces and the score text.
std::string PrintDeviceHeading(const std::string& entry, bool scoreMode, int nameWidth,
                               std::FILE* out);
