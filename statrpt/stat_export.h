// The statistics export ("export"): the kept records as tab-delimited raw
// data, grouped by device in the order the devices first appear in the log.
#pragma once

#include <cstdio>

#include "statrpt/stat_run.h"

// Prints, for each name of deviceList in turn, every temporary record whose
// device equals it without regard to case, unchanged; then deletes the
// temporary file ("Could not delete %s\n" to `out` when that fails). 0 when
// written; 1 when the temporary file cannot be read ("Failed to read %s\n"
// appended to failureText).
int WriteStatExport(StatRun& run, std::FILE* out = stdout);
