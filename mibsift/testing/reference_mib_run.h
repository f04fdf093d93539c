// Reference extractor for the differential tests (mibsift_test only): the
// slow, plainly correct implementation the program must agree with byte for
// byte. What follows describes it as it describes the program.
// Everything one run of the extractor shares from step to step: the run
// state, the global tree, the trap list and the three module lists.
#pragma once

#include <sys/types.h>

#include <utility>
#include <vector>

#include "mibsift/testing/reference_data_files.h"
#include "mibsift/testing/reference_oid_tree.h"
#include "mibsift/ref_counted.h"
#include "mibsift/run_state.h"

namespace mibsift::reference {

struct MibRun {
    MibRun() = default;
    MibRun(const MibRun&) = delete;
    MibRun& operator=(const MibRun&) = delete;

    RunState state;
    Ref<OidTree> globalTree;   // created by the driver
    Ref<TrapList> traps;       // created by the driver
    ModuleList processedModules;  // modules done: their imports and files are skipped
    ModuleList openModules;       // files (by base name) and modules being parsed
    ModuleList moduleFiles;       // module name -> file that defines it

    // The files being parsed right now, outermost first, by device and
    // inode: an import that leads back to one of them is skipped, whatever
    // names the file and its module carry.
    std::vector<std::pair<dev_t, ino_t>> filesBeingParsed;
};

}  // namespace mibsift::reference
