// The event detail report: per device, its downs, ups with the polls missed
// and the outage's length, service events and alerts; then the monitor-wide
// sections (service restarts, map changes, acknowledgements, lockouts).
#pragma once

#include <cstdio>
#include <ctime>

#include "eventrpt/record_source.h"
#include "eventrpt/report_run.h"

// Prints the report for the records of `records` to `out`. `templ` is the
// local-time breakdown taken at the report's start; every stamp is turned
// into a time with it.
void WriteDetailReport(const ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out);

// Reads the record file run.tempPath, prints the report to `out` and
// deletes the file. Returns 0 when printed, 1 when the file cannot be read
// (reason appended to run.failureText; the file is left in place).
int DetailReport(ReportRun& run, std::FILE* out);
