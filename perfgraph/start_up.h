// PerfGraph's start: settings from the registry, then the command line:
// an option text runs the options as the job "LastCommandLine", a job name
// runs that job in batch mode, and no command line opens the job list.
#pragma once

#include <functional>
#include <string>

#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"

// The usage text, its lines joined by line feeds, with two line feeds after
// the last.
extern const char kUsageText[];
// The file "perfgraph.out" gets this on an argument error in batch mode:
// caption, usage text, command line.
constexpr const char kBatchUsageFormat[] = "%s:\n%s\nArgs: %s";

// Opens the job list window modally and returns when it has closed. The
// windows are built on top of the run; until one is given, StartUp shows
// the usage box instead.
using ShowJobList = std::function<void(JobSettings&, const ProgramSettings&)>;

// Runs PerfGraph for `commandLine` (the text after the program name, as one
// string) with `job` as the current job. Returns the process exit status: 0
// after a run, 1 when the command line was refused or the run could not
// start (invalid job name, no data). Messages of the run itself are shown
// or written to perfgraph.out, never reflected in the status.
int StartUp(JobSettings& job, const std::string& commandLine, const ShowJobList& showJobList);
