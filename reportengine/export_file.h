// Putting an export file in place whole or not at all: the bytes go to a
// temporary file beside the target, which is renamed over the target only
// once everything was written, so a failed export never leaves a
// half-written file where a reader would take it for the report.
#pragma once

#include <string>

namespace reportengine {

// Creates the directory that is to hold `path` (an existing one is fine).
// False with a message in *error when it cannot.
bool MakeParentDirectory(const std::string& path, std::string* error);

// Writes `bytes` as the file `path` (replacing it). False with a message in
// *error when any step failed; the target is then as it was before and no
// temporary file is left.
bool WriteExportFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace reportengine
