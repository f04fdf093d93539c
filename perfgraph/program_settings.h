// PerfGraph's program settings: three directories read from the registry
// once at start-up and the paths derived from them. Read-only afterwards.
#pragma once

#include <string>

// Each directory is at most 255 characters; empty when the registry has no
// value (the derived paths then start at the root, "/perfgraph.ini").
struct ProgramSettings {
    std::string installDir;   // the monitor's installation directory: job file, reports, perfgraph.out, help
    std::string dataDir;      // directory of the statistics data source: data files and schema.ini
    std::string logDir;       // the monitor's log directory, a path prefix ending in '/'
    std::string jobFilePath;  // JobFilePath(installDir)
    std::string helpPath;     // HelpPath(installDir)
};

constexpr size_t kProgramSettingCapacity = 255;

// "<installDir>/perfgraph.ini".
std::string JobFilePath(const std::string& installDir);
// "<installDir>//quorvane.hlp" (the doubled slash is the help path's own form).
std::string HelpPath(const std::string& installDir);

// Reads, for reading only:
//   installDir  HKEY_LOCAL_MACHINE  SOFTWARE\Keldane\Quorvane               INSTALLDIR
//   dataDir     HKEY_CURRENT_USER   Software\ODBC\ODBC.INI\qvnstatdata      DefaultDir
//   logDir      HKEY_LOCAL_MACHINE  SOFTWARE\Keldane\Quorvane\LogSettings   LogPath
// and derives jobFilePath and helpPath. A missing key or value gives an
// empty text; a longer value is cut to 255 characters.
ProgramSettings ReadProgramSettings();
