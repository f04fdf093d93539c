/*
 * Creates or opens the log settings key and stores the folder in it; a failed ASSERT leaves the
 * function at once.
 */
#include "testsupport/log_settings.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace testsupport {

void SetLogPath(const std::string& directory) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Keldane\\Quorvane\\LogSettings", 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // REG_SZ data includes its closing NUL, so a folder of 5 characters is written as 6 bytes.
    ASSERT_EQ(RegSetValueExA(key, "LogPath", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(directory.c_str()),
                             static_cast<DWORD>(directory.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace testsupport
