// Test setup shared by the report run and start-up tests: an installation
// directory with the report definitions, a data directory, a log directory
// with weekly statistics files, and the registry values that name them.
#pragma once

#include <string>

struct RunSetup {
    std::string installDir;
    std::string dataDir;
    std::string logDir;   // ends in '/'
    std::string webDir;
};

// Builds the folders under the test's sandbox, copies the report
// definitions and perfgraph/testdata/run/ST-*.tab into place, and writes
// INSTALLDIR, DefaultDir, LogPath and WebDir into the test's registry.
RunSetup PrepareRunSetup();

// Writes (or, for an empty text, deletes) the WebDir value.
void SetWebDir(const std::string& webDir);
