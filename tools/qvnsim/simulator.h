// The monitor simulator: writes what the network monitor would have logged
// for a set of maps and devices over some weeks, as weekly "EV" event files
// and "ST" statistics files. The same options and seed give the same bytes,
// in every time zone (the clock is a wall clock of dates and minutes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/qvnsim/sim_calendar.h"

namespace qvnsim {

struct SimOptions {
    std::string directory = "./";  // ends in '/'
    CivilDate start{2001, 3, 4};    // first simulated day
    int weeks = 1;                  // 7 days each, from `start`
    int maps = 1;
    int devicesPerMap = 5;
    uint64_t seed = 1;
    double outageRate = 0.002;  // chance per poll that an up device goes down
    int pollMinutes = 5;        // 1-60
    bool writeEvents = true;
    bool writeStats = true;
};

// Map number `index` (0-based): "Main.qvm", then "Site2.qvm", "Site3.qvm", ...
std::string MapName(int index);
// Device number `index` (0-based, over all maps): router1, switch2, server3,
// printer4, ap5, router6, ...
std::string DeviceName(int index);

// Receives the lines of one log, in time order, with their date.
class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void Write(int32_t date, const std::string& line) = 0;
};

// Writes each line into <directory><prefix>-YYYY-MM-DD.tab of its week
// (weeks start on Sunday). A file is truncated when the run first writes
// into it. `error` holds the first failure; later lines are then dropped.
class WeeklyFileSink : public LineSink {
public:
    WeeklyFileSink(std::string directory, std::string prefix);
    ~WeeklyFileSink() override;
    WeeklyFileSink(const WeeklyFileSink&) = delete;
    WeeklyFileSink& operator=(const WeeklyFileSink&) = delete;
    void Write(int32_t date, const std::string& line) override;
    // Closes the current file; false when a write or the close failed.
    bool Finish();

    std::string error;
    int filesWritten = 0;

private:
    std::string directory_;
    std::string prefix_;
    int64_t currentSunday_ = INT64_MIN;
    FILE* file_ = nullptr;
};

// Runs the simulation; `events` and `stats` may be null to skip a log.
void Simulate(const SimOptions& options, LineSink* events, LineSink* stats);

// Simulates into the weekly files of options.directory (created when
// missing). Returns 0, or 1 with the reason in `error`.
int WriteSimulatedLogs(const SimOptions& options, std::string& error);

}  // namespace qvnsim
