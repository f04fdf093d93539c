// Normalising the monitor's event log into records, and the export of the
// record file.
//
// Event log line: date yyyymmdd, time HHMM(SS), map (or SVCDOWN / SVCUP),
// kind, then fields that depend on the kind; tab-separated. Record lines
// (also the export format), tab-separated:
//   device  date  time  DOWN|UP|load  event text        (load: empty device)
//   device  date  time  kind  detail  <tab>last field    (other device events)
//   device  date  time  Alert  action  message
//   CNG|ACK|ACCESS|EXTERN  "date HHMM text"              (monitor-wide events)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "eventrpt/event_record.h"
#include "eventrpt/log_line.h"
#include "eventrpt/record_sink.h"
#include "eventrpt/report_run.h"
#include "eventrpt/word_finder.h"

// The moment up to which outages still open at the end of the log count,
// yyyymmddHHMM: the last minute of the end day when `endText` names a day
// before `todayText`, otherwise today at the run's hour and minute. An end
// text shorter than eight characters counts as no end date.
std::string AsOfStamp(const std::string& endText, const std::string& todayText,
                      int32_t nowHour, int32_t nowMinute);

// Turns pieces of the event log into records for a sink, keeping the run's
// period, device list and monitor-wide flags. Reuses one buffer: no
// allocation per line once the devices are known.
class LogNormaliser {
public:
    // Both must outlive the normaliser.
    LogNormaliser(ReportRun& run, RecordSink& sink);

    // Handles one piece of the log (at most 2047 characters as read): cut
    // at its first NUL, line feed or carriage return, filtered by the
    // period, and written as a record when it makes one.
    void Piece(std::string_view piece);

private:
    void OwnMapLine(int32_t date, int32_t time, std::string_view rest);
    void OwnMapAlert(int32_t date, int32_t time, std::string_view rest);
    // A line of another map (or of none): most lines of the log, most of
    // which make nothing; the time is read only for those that do.
    void OtherLine(int32_t date, const LogLine& line);
    // The number of a date field, remembered for the lines of the same day.
    int32_t DateOf(std::string_view field);
    void MonitorRecord(const char* word, int32_t date, int32_t time, std::string_view text);
    // Starts `record` as "device\tdate\ttime\tkind\t", the head every
    // device record shares.
    void StartDeviceRecord(std::string_view device, int32_t date, int32_t time,
                           std::string_view kind);
    // RegisterDevice, skipped for the names registered lately.
    void Register(std::string_view device);

    ReportRun& run;
    RecordSink& sink;
    std::string record;  // the record being built
    std::string lastDateField;  // of the line before, and its number
    int32_t lastDate = 0;
    RecentNames<bool> registered;
    const WordFinder& ownMapWords;    // the words that decide what a line makes
    const WordFinder& otherMapWords;
};

// Reads the event log at `path` once and hands every record to `sink`.
// Returns 0 when at least one device of the map was seen; 1 otherwise, or
// when the log cannot be read or the sink failed, with the reason appended
// to run.failureText. Fixes run.asOfStamp first.
int NormaliseLogInto(ReportRun& run, const std::string& path, RecordSink& sink);

// Reads the event log at `path` once and writes the record file (a new
// file "qvn*.tmp" in the temporary directory, path in run.tempPath).
// Returns 0 when the record file was written and at least one device of
// the map was seen; 1 otherwise, with the reason appended to
// run.failureText. The caller deletes the record file after a failure.
int NormaliseLog(ReportRun& run, const std::string& path);

// Handles one piece of the log: filters it by the period and writes its
// record, if any, to run.recordFile (nothing is written while that is null).
void NormaliseLine(ReportRun& run, std::string line);

// Adds `name` to run.devices the first time it is seen (exact letter case);
// an empty name is ignored.
void RegisterDevice(ReportRun& run, std::string_view name);

// Copies the record file to `out` unchanged and deletes it. Returns 0, or 1
// when it cannot be read (reason appended to run.failureText).
int ExportRecords(ReportRun& run, std::FILE* out);
