// Reference extractor for the differential tests (mibsift_test only): the
// slow, plainly correct implementation the program must agree with byte for
// byte. What follows describes it as it describes the program.
// The mibsift command line: options and masks in order, the loading of the
// data files, the pre-pass and parse of every file a mask matches, the
// saving of the data files and the summary line.
#pragma once

#include <string>
#include <vector>

#include "mibsift/testing/reference_mib_run.h"

namespace mibsift::reference {

// Adds RFC1155-SMI, RFC-1212 and RFC-1215, the modules every MIB leans on
// and that are never parsed from a file, to `modules`.
void AddBuiltInModules(ModuleList& modules);

// Runs the program over `args` (args[0] is the program name as it was
// started) in the current directory, which holds the data files. Returns
// the exit code: 0 when every mask matched and no file ended with errors,
// 1 otherwise (also after the usage text).
int RunMibSift(MibRun& mib, const std::vector<std::string>& args);

// Learns the module names of the files `mask` matches (ModuleFiles).
// Silent when nothing matches.
void PreScanMask(MibRun& mib, const std::string& mask);

// Parses every file `mask` matches, each into a fresh per-file tree.
// Counts a mask that matches nothing as an error.
void ProcessMask(MibRun& mib, const std::string& mask);

}  // namespace mibsift::reference
