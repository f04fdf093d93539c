// The argument text of a job: the program's command line and the job
// file's ARGS value share one grammar. The text starts with "-"; options
// are separated by " -", each one case-sensitive letter followed directly
// by its value:
//   -?  -D<td|wtd|lastw|mtd|lastm>  -d<devices>  -e<yyyymmdd>  -l<data file>
//   -m<maps>  -o<sort mode>  -r<report file>  -s<yyyymmdd>  -u  -x[<format>]  -z<percent>
#pragma once

#include <ctime>
#include <string>

#include "perfgraph/job_settings.h"

// Captions the parser leaves in JobSettings::argumentMessage.
constexpr const char kCommandLineInformation[] = "Command Line Information";
constexpr const char kInvalidArgument[] = "Invalid argument";
constexpr const char kInvalidArgumentLetter[] = "Invalid argument: %c";

// Applies an argument text to `job`. Always succeeds: problems are left in
// job.argumentMessage and the other options are still applied. Resets
// deviceCondition to 1, exportFormat, dateOption and stampName first and
// keeps every other field unless an option sets it. Values are cut to
// their fields' capacities. `now` is the moment a -D option counts from.
void ParseArguments(JobSettings& job, const std::string& text, time_t now);
void ParseArguments(JobSettings& job, const std::string& text);

// The ARGS text for the current settings: -l, -o, -r when set, the date
// option (-s/-e for a custom period), -x<format> or -z<zoom>, and -u for a
// stamped disk export. Map and device selections are not part of it (they
// are stored as the selection formula).
std::string FormatArguments(const JobSettings& job);
