// qvnrpt's entry: the command line into a ReportRun, the merge of the
// weekly event files, normalising, the chosen report and the exit code.
#pragma once

#include <cstdio>
#include <ctime>

#include "eventrpt/report_run.h"

class LogFileSet;

// Printed for -? (and any argument starting with "?"), verbatim.
extern const char* const kUsageText;

// Runs qvnrpt with its command line. Everything goes to `out`. Returns 0
// when the usage text, a report or the export was printed, 1 for every
// failure. `logs` is the program's one LogFileSet.
int ReportProgram(int argc, const char* const* argv, ReportRun& run, LogFileSet& logs,
                  std::FILE* out);

// Today's date (yyyymmdd) and the hour and minute of `now` into the run.
void TakeRunStart(ReportRun& run, time_t now);

// For the default event log: fills the run's start, gives the date texts
// their defaults (19800101, 20380101) and limits, reads LogPath from
// HKEY_LOCAL_MACHINE\SOFTWARE\Keldane\Quorvane\LogSettings into
// run.logDirectory (empty without it) and merges the weekly "EV" files of
// the period into run.logPath ("QVNEvent.log" in that directory). Returns 1.
int PrepareEventLog(ReportRun& run, LogFileSet& logs, time_t now);
