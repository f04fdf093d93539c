// The two ways of making an event report, run side by side for the tests
// and the fuzz target: the first one (reference_reports: the log
// normalised line by line into records, then a report reading them once
// per device) and the one-pass one the program uses (normalising straight
// into the report). Never part of a program.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "eventrpt/report_run.h"

// A run of map \Maps\Core as the driver leaves it before normalising, on
// Fri 9 March 2001 at 14:05: `sortMode` as -o gives it, `startDate` and
// `endDate` yyyymmdd or 0 when not given.
ReportRun ComparisonRun(const std::string& sortMode, int32_t startDate, int32_t endDate);

struct ReportOutcome {
    int normalised = 0;  // 0, or 1 when the map had no device
    int reported = 0;    // 0, or 1 when the report failed
    std::string page;
    std::string records;  // the record file (the first way only)
    ReportRun run;        // after normalising and the report
};

// The first way over the log text `log`; `report` is "detail" or
// "summary". `run` as the driver leaves it before normalising.
ReportOutcome ReferenceOutcome(ReportRun run, const std::string& log, const std::string& report,
                               const struct tm& templ);

// The one-pass way over the log file at `logPath`; `budget` is the detail
// report's memory budget.
ReportOutcome OnePassOutcome(ReportRun run, const std::string& logPath, const std::string& report,
                             const struct tm& templ, size_t budget);

// What differs between the two outcomes that must agree (results, page,
// device list, period and flags), or "" when nothing does.
std::string OutcomeDifference(const ReportOutcome& slow, const ReportOutcome& fast);
