// Points the monitor's log settings of the test's own registry at a folder,
// as an administrator would: HKLM\SOFTWARE\Keldane\Quorvane\LogSettings,
// value LogPath (the folder of the weekly files, ending in "/").
#pragma once

#include <string>

namespace testsupport {

// Fails the calling test (a fatal GoogleTest failure) when the registry
// cannot take the value.
void SetLogPath(const std::string& directory);

}  // namespace testsupport
