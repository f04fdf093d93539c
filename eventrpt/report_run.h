// ReportRun: the state of one run of qvnrpt. The driver fills the options
// from the command line, normalising fills the period, the device list and
// the record file, and the reports only read it. main creates one and hands
// it down by reference; tests build their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The word every failure text starts with; steps append their messages.
inline constexpr char kFailurePrefix[] = "Report Failed:";

// Limits of the run's texts, in characters (longer values are cut).
inline constexpr size_t kMapNameLimit = 259;
inline constexpr size_t kReportTitleLimit = 200;
inline constexpr size_t kTitleOptionLimit = 199;
inline constexpr size_t kSortModeLimit = 19;
inline constexpr size_t kDateTextLimit = 255;
inline constexpr size_t kLogPathLimit = 259;
inline constexpr size_t kLogDirectoryLimit = 255;
inline constexpr size_t kReportNameLimit = 99;
inline constexpr size_t kFailureTextLimit = 1023;  // 1024 characters of room
// Device names are added to deviceIndex only while it is shorter than this.
inline constexpr size_t kDeviceIndexLimit = 5000;

// Hash of a name, for sets that are searched with views.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct ReportRun {
    std::string mapName;        // map reported on; compared ignoring letter case
    std::string reportTitle;    // -t, or the first 200 characters of mapName
    std::string sortMode;       // "descend", "score" or anything else (ascending)
    std::string reportName = "detail";  // "detail", "summary" or "export"
    int32_t startDate = 0;      // yyyymmdd, 0 when none; after normalising the
                                // date of the first line that passed the filter
    int32_t endDate = 0;        // yyyymmdd; 99999999 when none
    std::string startText;      // -s as typed (defaults and limits with the default log)
    std::string endText;        // -e as typed (likewise)
    std::string logPath;        // the event log to read
    std::string logDirectory;   // LogPath from the registry, "" when unknown
    std::string todayText;      // yyyymmdd of the run's start
    int32_t nowHour = 0;        // 0-23, the run's start
    int32_t nowMinute = 0;      // 0-59, the run's start
    std::string reportDateText; // asctime text of the run's start, ends in "\n"
    bool startFilterActive = false;   // lines before startDate still dropped
    bool firstRecordPending = false;  // no line has passed the start filter yet
    int32_t lastDate = 0;       // yyyymmdd of the last line not after endDate
    std::string asOfStamp;      // yyyymmddHHMM up to which open outages count
    std::string tempPath;       // the record file, "" until it is created
    std::FILE* recordFile = nullptr;  // open while normalising writes it
    std::string deviceIndex = "\t";   // "\t" + every indexed name + "\t"
    // Names first seen once deviceIndex was full, so that they are still
    // recognised when they come again.
    std::unordered_set<std::string, NameHash, std::equal_to<>> devicesPastIndex;
    // Every tab-separated piece of deviceIndex: a name without a tab is in
    // the index exactly when it is one of these (a hash lookup instead of a
    // search of the index text).
    std::unordered_set<std::string, NameHash, std::equal_to<>> indexedNames;
    std::vector<std::string> devices;  // device names in first-seen order
    bool sawServiceRestart = false;    // an EXTERN record was written
    bool sawMapChange = false;         // a CNG record
    bool sawAcknowledge = false;       // an ACK record
    bool sawAccessLockout = false;     // an ACCESS record
    std::string failureText = kFailurePrefix;
};

// Appends a message to run.failureText, keeping it within its room.
void AppendFailure(ReportRun& run, const std::string& message);

// The first `limit` characters of `text`.
std::string CutText(const std::string& text, size_t limit);
