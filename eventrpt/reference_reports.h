// The event reports as they were first written, kept only for tests: the
// log normalised line by line into a record file, the detail report reading
// that file once per device, the summary once per device plus a look-ahead
// per outage, and the bubble sort of the device list. Slow (lines times
// devices) but plainly what the reports mean; the one-pass reports are
// checked against it on generated logs.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "eventrpt/record_source.h"
#include "eventrpt/report_run.h"

namespace reference {

// Handles one piece of the log and writes its record, if any, to
// run.recordFile (nothing while that is null).
void NormaliseLine(ReportRun& run, std::string line);

// Adds `name` to run.devices the first time it is seen.
void RegisterDevice(ReportRun& run, const std::string& name);

// Repeated passes of adjacent exchanges in the direction of sortAscending.
void SortLines(std::vector<std::string>& array);

// The detail report over `records`, each device reading them from the start.
void WriteDetailReport(const ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out);

// The downtime summary over `records`; 1 when a service list overflows.
int WriteSummaryReport(ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out);

}  // namespace reference
