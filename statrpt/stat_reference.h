// The reference qvnstat for the tests: the reader that writes every kept
// line to the temporary record file and the reports that read that file
// again for each device, as qvnstat worked before it read the log once.
// Slow (lines times devices) and plainly correct; the differential tests
// check the one-pass program against it on generated logs. It exists only
// for testing.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "monlog/log_file_set.h"
#include "statrpt/stat_run.h"

namespace reference {

// Reads the next piece of a text file: the bytes up to and including the
// next line feed, at most kLinePieceLimit of them, and up to the first NUL
// byte. False at the end of the file.
bool ReadLinePiece(std::FILE* file, std::string& piece);

// Examines one log line piece. When the line is kept, `record` is set to
// its temporary record line (ending in "\n"), else emptied. Returns 0 when
// the line was kept or skipped, 1 when its device is new and the device
// list is full (the record is still given).
int FilterStatLine(StatRun& run, const std::string& line, std::string& record);

// Reads the log at `path` into a new temporary file (run.tempPath), fills
// deviceList and the sorted deviceNames. 0 on success, 1 on failure with
// the reason appended to failureText.
int ReadStatLog(StatRun& run, const std::string& path);

// Calls `each` with every record of the temporary file `temp`, read from
// its start, whose device is `device` (ignoring case), in file order.
void ForEachDeviceRecord(std::FILE* temp, const std::string& device,
                         const std::function<void(const StatRecord&)>& each);

// Opens run.tempPath for `write`, then closes and deletes it ("Could not
// delete %s\n" to `notices`). 1 when it cannot be read ("Failed to read
// %s\n" appended to failureText), else 0.
int ReadTempFile(StatRun& run, std::FILE* notices, const std::function<void(std::FILE* temp)>& write);

// The three reports over the temporary record file, one scan per device.
int WriteDailyReport(StatRun& run, std::FILE* out, std::FILE* err);
int WriteWeekdayReport(StatRun& run, std::FILE* out);
int WriteStatExport(StatRun& run, std::FILE* out);

// The whole run, as RunQvnstat.
int RunQvnstat(const std::vector<std::string>& args, LogFileSet& logFiles, std::FILE* out, std::FILE* err);

}  // namespace reference
