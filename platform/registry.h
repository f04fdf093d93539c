// The registry, as the programs call it: keys under two roots, values with a
// type and exact bytes. Each root is a hive file in the .reg text form that
// Windows' registry editor exports (see hive_file.h):
//
//   HKEY_LOCAL_MACHINE  $QVN_REGISTRY/system.reg, else /etc/quorvane/system.reg
//   HKEY_CURRENT_USER   $QVN_REGISTRY/user.reg,   else ${XDG_CONFIG_HOME:-~/.config}/quorvane/user.reg
//
// Key and value names match without regard to letter case (A-Z only) and
// keep the case they were created with; subkey paths use backslashes
// ("SOFTWARE\\Keldane\\Quorvane\\LogSettings"). Every call reads the hive
// file as it is now, so a value written by another process is seen at once.
// Writers lock the hive (flock), re-read it, change it, write a temporary
// file, fsync it and rename it over the hive: two writers at once lose
// nothing and a crash never leaves half a hive. The lock is the file
// "<hive>.lock" beside the hive (see hive_file.h); a missing folder of the
// user's hive is created on the first write.
#pragma once

#include <string>

#include "platform/win_types.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;

// The predefined roots. Closing them is allowed and does nothing.
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_CURRENT_USER;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key (subKey null or empty: the root itself, or a new
// handle on the same key). ERROR_FILE_NOT_FOUND when the key does not
// exist. A key exists when the hive has its section or a key below it.
// Leading and trailing backslashes of subKey are ignored; an empty
// component ("A\\\\B") names no key.
LONG RegOpenKeyA(HKEY root, const char* subKey, HKEY* result);
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);

// Opens the key, creating it and its missing parents. ERROR_ACCESS_DENIED
// when the key is missing and the hive cannot be written.
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD reserved, char* keyClass,
                     DWORD options, DWORD access, void* security, HKEY* result,
                     DWORD* disposition);

// Reads a value. data null: only *type and *dataSize are filled.
// *dataSize too small: ERROR_MORE_DATA, *dataSize set to the size needed,
// nothing copied. Missing key or value: ERROR_FILE_NOT_FOUND.
// name null or "" is the key's default value.
// A string value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) stored without a
// terminating zero is read with one added, and the buffer must hold it: the
// size needed is the stored bytes plus one. So a 50-byte buffer reads a
// 49-character text stored without its zero, and a 50-character one gives
// ERROR_MORE_DATA. On success *dataSize is the bytes placed in the buffer,
// the added zero included. A hive that exists but cannot be read gives
// ERROR_ACCESS_DENIED; a stale or closed handle ERROR_INVALID_HANDLE.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);

// Writes a value with its type and exactly `size` bytes of data (a REG_SZ
// written with the length of its text keeps no terminating zero).
// ERROR_ACCESS_DENIED when the hive cannot be written.
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);

// ERROR_FILE_NOT_FOUND when the value is missing, ERROR_ACCESS_DENIED
// when the hive cannot be written.
LONG RegDeleteValueA(HKEY key, const char* name);
// Deletes the key below `root` with all its subkeys and values (subKey
// empty: ERROR_INVALID_PARAMETER, a root is never deleted).
LONG RegDeleteKeyA(HKEY root, const char* subKey);
// Closing a key twice gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key);

namespace platform {

// The hive file behind a root ("system.reg" or "user.reg" path as above).
std::string HivePath(HKEY root);

// Root for a name such as "HKEY_LOCAL_MACHINE", "HKLM", "HKEY_CURRENT_USER"
// or "HKCU" (any letter case); null when it names no root.
HKEY RootFromName(const std::string& name);

}  // namespace platform
