// StatRun: the state of one qvnstat run, filled by the command line and the
// statistics log reader and read by the reports; and the temporary record
// and the reading of its numbers, which the reports share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Buffer limits of the run's texts, in characters. Longer values are cut.
constexpr size_t kPatternLimit = 259;      // -m and -d
constexpr size_t kTitleLimit = 199;        // -t
constexpr size_t kSortModeLimit = 19;      // -o
constexpr size_t kDateTextLimit = 255;     // -s and -e as typed
constexpr size_t kLogNameLimit = 259;      // -l
constexpr size_t kReportNameLimit = 99;    // -r
constexpr size_t kFailureTextLimit = 1023;
constexpr size_t kNameLimit = 255;         // map and device names of a log line
constexpr size_t kLinePieceLimit = 2047;   // a longer line is read as several

constexpr int32_t kOpenEndDate = 99999999;

inline constexpr char kFailurePrefix[] = "Qvn Report Failed:";
inline constexpr char kDefaultLogName[] = "qvnstatdata.tab";

struct StatRun {
    // Options.
    std::string mapPattern;
    std::string devicePattern;  // "." when left empty, from the first line on
    std::string title;
    std::string sortMode;
    int32_t startDate = 0;      // yyyymmdd; 0 when not given
    int32_t endDate = 0;        // yyyymmdd; kOpenEndDate when open
    std::string startText;      // the dates as typed
    std::string endText;
    std::string logFileName = kDefaultLogName;
    std::string reportName = "detail";

    // Results of the reader.
    std::string failureText = kFailurePrefix;
    // Every accepted device name between two tabs: "\tname1\tname2\t".
    std::string deviceList = "\t";
    std::vector<std::string> deviceNames;  // first-seen order, then sorted
    std::string tempPath;                  // the temporary record file
    int32_t lastDate = 0;                  // yyyymmdd of the last line in the period
    bool startCheckPending = false;        // no line at or after startDate seen yet
    bool firstRecordPending = false;       // startDate still to be set from a line
    std::string reportDateText;            // asctime form, ends with a line feed
};

// Appends to failureText, which never grows past kFailureTextLimit.
void AppendFailure(StatRun& run, const std::string& text);

// Cuts a line at its first LF, then at its first CR.
void CutLineEnd(std::string& line);

// One temporary record: device, DATE, TIME, AVGRTT, MAXRTT, MINRTT, MISSED.
// AVGRTT is a decimal number with fraction; the other numbers are read from
// their leading digits (12.9 gives 12). Missing fields read as 0.
struct StatRecord {
    std::string device;
    int32_t date = 0;   // yyyymmdd
    int32_t time = 0;   // HHMM
    double avgRtt = 0;
    int32_t maxRtt = 0;
    int32_t minRtt = 0;
    int32_t missed = 0;
};

// The four numbers of a record, as the reports add them up.
struct StatNumbers {
    double avgRtt = 0;
    int32_t maxRtt = 0;
    int32_t minRtt = 0;
    int32_t missed = 0;
};

// Splits a record line (already cut at its line end) into `record`. False
// for a line without a tab, which is no record.
bool ParseStatRecord(const std::string& line, StatRecord& record);

// The number at the start of `text` written in decimal with an optional
// fraction and exponent, as "12.5" or " -3e2"; 0 when there is none.
// Texts such as "inf", "nan" or "0x1f" are not read as numbers.
double ReadDecimal(const char* text);
