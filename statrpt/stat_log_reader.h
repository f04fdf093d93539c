// The statistics log reader: one pass over the monitor's statistics log
// that keeps the lines of the period whose map and device names match the
// run's patterns, collects the device names, and hands each kept line to
// the tally of the chosen report.
//
// Log line: DATE \t TIME \t MAPNAME \t DEVICE \t AVGRTT \t MAXRTT \t MINRTT
// \t MISSED. Temporary record of a kept line: DEVICE \t DATE \t TIME \t the
// rest of the log line after the device field, DATE and TIME as plain
// decimal numbers (RecordText).
#pragma once

#include <string>
#include <unordered_map>

#include "statrpt/name_match_cache.h"
#include "statrpt/stat_run.h"
#include "statrpt/stat_tally.h"
#include "statrpt/tally_pipe.h"

// The line filter of one run: the date filter, the name patterns with
// their answers remembered per distinct name, and the device list.
class StatLineFilter {
public:
    // Takes the patterns of `run` (an empty device pattern becomes "."),
    // which stays alive while the filter is used. The first kept line of a
    // new device says so (KeptLine::newDevice), and the tally adds the
    // device when it takes the line. `namesRemembered`: the capacity of
    // each name cache.
    explicit StatLineFilter(StatRun& run, size_t namesRemembered = NameMatchCache::kDefaultCapacity);

    // Examines one log line piece (at most kLinePieceLimit bytes) as far as
    // its text goes: to a line feed at its end, its first carriage return
    // or its first NUL byte.
    // Returns 0 when the line was kept or skipped, 1 when its device is new
    // and the device list is full ("Buffer overflow. Stat log file to
    // large!" appended to failureText). `kept` tells whether it was kept,
    // and `line` then holds the fields of its record. Updates the date
    // filter state of the run, and deviceList and deviceNames (first-seen
    // order) for a new device.
    int FilterStatLine(const char* piece, size_t size, KeptLine& line, bool& kept);

private:
    // The answer for a line's "MAP\tDEVICE" bytes that no pair remembers:
    // the patterns asked through their caches, and a selected device
    // listed. Null when the device list is full.
    NameEntry* AddPair(const char* pair, size_t pairSize, const char* tab3, const char* tab4);

    StatRun& run;
    bool deviceAdded = false;  // AddPair listed a new device
    NameMatchCache maps;
    NameMatchCache devices;  // number: the device's number once listed
    // Per map and device pair (the bytes from the map name to the tab after
    // the device name): selected or not, and the device's number. One look
    // up per line instead of one per name.
    NameTable pairs;
    std::unordered_map<std::string, uint32_t> listed;  // device numbers by exact name
    // The DATE and TIME fields of the last line that read them, and their
    // numbers: the lines of one poll share them.
    uint64_t lastDateBytes = 0;
    int32_t lastDate = 0;
    bool lastDateSet = false;
    uint32_t lastTimeBytes = 0;
    int32_t lastTime = 0;
    bool lastTimeSet = false;
};

// Reads the log at `path` once. Creates the temporary record file
// (run.tempPath), which takes what the tally cannot hold in memory, and
// gives it to `tally`; fills deviceList, the sorted deviceNames and the
// tally. 0 on success; 1 on failure with the reason appended to
// failureText: the log cannot be read, the temporary file cannot be
// written, the device list is full, or no line was kept. After a failure
// run.tempPath names the temporary file when one was created.
// `pipeBatch`: the bytes of kept lines handed to the tally's thread at once.
int ReadStatLog(StatRun& run, const std::string& path, StatTally& tally, size_t pipeBatch = TallyPipe::kBatchSize);
