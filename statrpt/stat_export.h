// The statistics export ("export"): the kept records as tab-delimited raw
// data, grouped by device in the order the devices first appear in the log.
#pragma once

#include <cstdio>

#include "statrpt/stat_run.h"
#include "statrpt/stat_tally.h"

// Prints, for each name of deviceList in turn, every kept record whose
// device equals it without regard to case, in log order, from the tally
// that the reader filled; then deletes the temporary file ("Could not
// delete %s\n" to `out` when that fails). 0 when written; 1 when the
// temporary file cannot be read back ("Failed to read %s\n" appended to
// failureText).
int WriteStatExport(StatRun& run, StatTally& tally, std::FILE* out = stdout);
