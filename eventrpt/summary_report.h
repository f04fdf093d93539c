// The downtime summary: per device the number of outages and the time it
// was down in total, and the same for each of its services. An outage that
// no record ends is counted up to run.asOfStamp and marked with "*".
#pragma once

#include <cstdio>
#include <ctime>

#include "eventrpt/record_source.h"
#include "eventrpt/report_run.h"

// When a device's service list already holds this many characters, the
// next service outage fails the report ("Buffer overflow...").
inline constexpr size_t kServiceListLimit = 31900;

// Prints the summary for the records of `records` to `out`; `templ` as for
// the detail report. Returns 0, or 1 when a device's service outages
// overflow the service list (message appended to run.failureText; what was
// printed stays printed).
int WriteSummaryReport(ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out);

// Reads the record file run.tempPath, prints the summary to `out` and
// deletes the file. Returns 0 when printed; 1 when the file cannot be read
// or the service list overflows (the file is then left in place).
int SummaryReport(ReportRun& run, std::FILE* out);
