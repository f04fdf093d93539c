// qvnsim's command line: the simulation options, or a merge of weekly files
// written earlier.
#pragma once

#include <string>
#include <vector>

#include "tools/qvnsim/simulator.h"

namespace qvnsim {

struct CommandLine {
    enum class Mode { simulate, merge, help };
    Mode mode = Mode::simulate;
    SimOptions sim;
    // Merge mode: the set's prefix, the period (both empty: every file of
    // the set) and the merged file ("<dir>merged-<prefix>.tab" when empty).
    std::string prefix;
    std::string fromText;  // yyyymmdd
    std::string toText;    // yyyymmdd
    std::string outPath;
};

extern const char kUsage[];

// Reads argv[1..]; false with the reason in `error` for anything it does
// not accept.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

// Runs what the command line asks, printing a summary to `out` and failures
// to `err`. Returns the exit code (0 or 1).
int RunCommandLine(const CommandLine& line, FILE* out, FILE* err);

}  // namespace qvnsim
