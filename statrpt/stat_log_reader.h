// The statistics log reader: one pass over the monitor's statistics log
// that keeps the lines of the period whose map and device names match the
// run's patterns, as temporary records, and collects the device names.
//
// Log line: DATE \t TIME \t MAPNAME \t DEVICE \t AVGRTT \t MAXRTT \t MINRTT
// \t MISSED. Temporary record: DEVICE \t DATE \t TIME \t the rest of the log
// line after the device field, DATE and TIME as plain decimal numbers.
#pragma once

#include <string>

#include "statrpt/stat_run.h"

// Examines one log line (one piece of at most kLinePieceLimit characters).
// When the line is kept, `record` is set to its temporary record line
// (ending in "\n"), else emptied. Returns 0 when the line was kept or
// skipped, 1 when its device is new and the device list is full
// ("Buffer overflow. Stat log file to large!" appended to failureText; the
// record is still given). Updates the date filter state of `run`.
int FilterStatLine(StatRun& run, const std::string& line, std::string& record);

// Reads the log at `path` into a new temporary file (run.tempPath, left
// closed for the report to read and delete), fills deviceList and the
// sorted deviceNames. 0 on success; 1 on failure with the reason appended
// to failureText: the log cannot be read, the temporary file cannot be
// written, the device list is full, or no line was kept. After a failure
// run.tempPath names the temporary file when one was created.
int ReadStatLog(StatRun& run, const std::string& path);
