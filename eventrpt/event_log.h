// Normalising the monitor's event log into the run's record file, and the
// export of that file.
//
// Event log line: date yyyymmdd, time HHMM(SS), map (or SVCDOWN / SVCUP),
// kind, then fields that depend on the kind; tab-separated. Record file
// lines (also the export format), tab-separated:
//   device  date  time  DOWN|UP|load  event text        (load: empty device)
//   device  date  time  kind  detail  <tab>last field    (other device events)
//   device  date  time  Alert  action  message
//   CNG|ACK|ACCESS|EXTERN  "date HHMM text"              (monitor-wide events)
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "eventrpt/report_run.h"

// The moment up to which outages still open at the end of the log count,
// yyyymmddHHMM: the last minute of the end day when `endText` names a day
// before `todayText`, otherwise today at the run's hour and minute. An end
// text shorter than eight characters counts as no end date.
std::string AsOfStamp(const std::string& endText, const std::string& todayText,
                      int32_t nowHour, int32_t nowMinute);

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
void RegisterDevice(ReportRun& run, const std::string& name);

// Copies the record file to `out` unchanged and deletes it. Returns 0, or 1
// when it cannot be read (reason appended to run.failureText).
int ExportRecords(ReportRun& run, std::FILE* out);
