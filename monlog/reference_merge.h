// The weekly merge as it was first written, kept only for tests: the
// gathered files copied through one buffer of 64,000 bytes, read after
// read. The merge the programs use is checked against it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "monlog/log_file_set.h"

namespace reference {

// LogFileSet::Merge with the first copy loop, on `set`.
std::string Merge(LogFileSet& set, const char* outputName, const char* prefix,
                  const char* directory, std::optional<time_t> start, std::optional<time_t> end);

}  // namespace reference
