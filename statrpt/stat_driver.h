// qvnstat's entry: the command line into StatRun, the period check, the
// merge of the weekly "ST" files named by the registry's LogPath, the
// reader and the chosen report, and the exit code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "monlog/log_file_set.h"
#include "statrpt/stat_run.h"
#include "statrpt/stat_tally.h"
#include "statrpt/tally_pipe.h"

// The usage text, printed for "-?", "/?" and any argument starting with "?".
extern const char kStatUsageText[];

enum class OptionsOutcome {
    run,      // options read; go on
    usage,    // the usage text was asked for
    invalid,  // an unknown option; `invalidArgument` holds it whole
};

// Reads the arguments (without the program name) into `run`, first to
// last: "-x" or "/x" with a lower-case letter x of m d t o s e l r and the
// value directly after it, cut to its limit. Other arguments are ignored.
// Stops at the first argument that asks for the usage or is invalid.
OptionsOutcome ReadStatOptions(StatRun& run, const std::vector<std::string>& args,
                               std::string& invalidArgument);

// The defaults after the options: the title from the map pattern, "." for
// an empty map pattern (title "ALL Maps"), backslashes of the map pattern
// as wildcards, and the sort direction (sortAscending) from sortMode.
void ApplyStatDefaults(StatRun& run);

// Bounds startText and endText to 19800101-20380101, reads LogPath of
// HKEY_LOCAL_MACHINE\SOFTWARE\Keldane\Quorvane\LogSettings, sets
// logFileName to the merged file there (or "qvnstatdata.tab" in the
// working directory without LogPath) and merges the weekly "ST" files of
// the period into it. Whatever the merge does, the run goes on.
void PrepareDefaultLog(StatRun& run, LogFileSet& logFiles);

// The whole run. Exit code 0 when the usage text, a report or the export
// was printed; 1 for every failure. `tallyMemory` bounds the report text
// held in memory before the temporary record file takes the rest;
// `pipeBatch` is the batch of kept lines that the tally's thread takes.
int RunQvnstat(const std::vector<std::string>& args, LogFileSet& logFiles, std::FILE* out = stdout,
               std::FILE* err = stderr, size_t tallyMemory = StatTally::kDefaultMemory,
               size_t pipeBatch = TallyPipe::kBatchSize);
