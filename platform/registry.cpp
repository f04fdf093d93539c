// The registry over two .reg hive files. (Being written: every call fails
// for now.)
#include "platform/registry.h"

struct RegKeyHandle {
    int root;
};

static RegKeyHandle machineRoot{0};
static RegKeyHandle userRoot{1};
HKEY const HKEY_LOCAL_MACHINE = &machineRoot;
HKEY const HKEY_CURRENT_USER = &userRoot;

LONG RegOpenKeyA(HKEY, const char*, HKEY*) { return ERROR_FILE_NOT_FOUND; }
LONG RegOpenKeyExA(HKEY, const char*, DWORD, DWORD, HKEY*) { return ERROR_FILE_NOT_FOUND; }
LONG RegCreateKeyExA(HKEY, const char*, DWORD, char*, DWORD, DWORD, void*, HKEY*, DWORD*) {
    return ERROR_ACCESS_DENIED;
}
LONG RegQueryValueExA(HKEY, const char*, DWORD*, DWORD*, BYTE*, DWORD*) {
    return ERROR_FILE_NOT_FOUND;
}
LONG RegSetValueExA(HKEY, const char*, DWORD, DWORD, const BYTE*, DWORD) {
    return ERROR_ACCESS_DENIED;
}
LONG RegDeleteValueA(HKEY, const char*) { return ERROR_FILE_NOT_FOUND; }
LONG RegDeleteKeyA(HKEY, const char*) { return ERROR_FILE_NOT_FOUND; }
LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }

namespace platform {
std::string HivePath(HKEY) { return {}; }
HKEY RootFromName(const std::string&) { return nullptr; }
}  // namespace platform
