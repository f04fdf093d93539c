// The date options of a job: the period each option stands for, counted on
// the local calendar, and the run stamp taken at the same moment.
#pragma once

#include <ctime>
#include <string>

#include "perfgraph/job_settings.h"

// A period as yyyymmdd texts.
struct DateRange {
    std::string start;
    std::string end;
};

// The period of `option` on the calendar day `year`-`month`-`day` (month
// 1..12): today; week to date (from Sunday); last week (Sunday to
// Saturday); month to date; last month (first to last day); anything else,
// kDateCustom included, 19800101 through today. Pure: counts whole
// calendar days, so a daylight-saving change never moves a date.
DateRange DateRangeForDay(int option, int year, int month, int day);

// Sets job.runStamp to `now` as "yyyymmdd HHMM" local time, and, unless
// `option` is kDateCustom, job.rangeStart and job.rangeEnd to the period
// of `option` on the local calendar day of `now`.
void ComputeDateRange(JobSettings& job, int option, time_t now);
// The same at the current time.
void ComputeDateRange(JobSettings& job, int option);
