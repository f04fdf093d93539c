// The registry functions over the two hive files. A key handle holds its
// root and its path below the root; every call reads the hive as it is now,
// and every write goes through UpdateHive (lock, re-read, change, atomic
// replace).
#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/hive_file.h"
#include "platform/text.h"

// A handle is a name, not a pointer into loaded hive data, so it outlives rewrites of the file.
// The key it names may be gone by the next call, which therefore has to look it up again.
struct RegKeyHandle {
    int root;             // 0: HKEY_LOCAL_MACHINE, 1: HKEY_CURRENT_USER
    std::string subPath;  // below the root, "" for the root itself
    bool predefined;
};

namespace {

// The two roots are static objects: they are not entered in openHandles and must not be deleted.
RegKeyHandle machineRoot{0, "", true};
RegKeyHandle userRoot{1, "", true};

const char* const kRootNames[2] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};

// Handles opened and not yet closed, so that a stale or foreign handle is
// refused instead of followed.
std::mutex handleMutex;
// Guarded by handleMutex. It owns nothing; RegCloseKey erases the entry and then frees the handle.
std::set<HKEY> openHandles;

// Compares addresses without following the pointer, so it must run before any use of key->root or
// key->subPath. Null is refused because it is never entered in the set.
bool IsValid(HKEY key) {
    if (key == &machineRoot || key == &userRoot) return true;
    std::lock_guard<std::mutex> lock(handleMutex);
    return openHandles.count(key) != 0;
}

// Opening the same key twice gives two handles, and each needs its own RegCloseKey.
HKEY NewHandle(int root, const std::string& subPath) {
    HKEY key = new RegKeyHandle{root, subPath, false};
    std::lock_guard<std::mutex> lock(handleMutex);
    openHandles.insert(key);
    return key;
}

// Root 1 with "Software\Tools" gives "HKEY_CURRENT_USER\Software\Tools"; an empty path gives the
// bare root name without a trailing backslash.
std::string FullPath(int root, const std::string& subPath) {
    return subPath.empty() ? std::string(kRootNames[root])
                           : std::string(kRootNames[root]) + "\\" + subPath;
}

std::string FullPath(HKEY key) { return FullPath(key->root, key->subPath); }

std::string HiveOf(HKEY key) { return platform::HivePath(key->root == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER); }

// Joins a handle's path and a subkey text. Leading and trailing backslashes
// are dropped; an empty component ("a\\\\b") makes the path invalid.
bool JoinSubKey(HKEY base, const char* subKey, std::string* out) {
    std::string sub = subKey ? subKey : "";
    while (!sub.empty() && sub.front() == '\\') sub.erase(0, 1);
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    if (sub.find("\\\\") != std::string::npos) return false;
    if (sub.find_first_of("\r\n") != std::string::npos) return false;
    // An empty subkey means the base key itself. Otherwise base "Software" with "A\B" gives
    // "Software\A\B", and a root as base gives just "A\B". The output is set only on success.
    if (sub.empty()) {
        *out = base->subPath;
    } else {
        *out = base->subPath.empty() ? sub : base->subPath + "\\" + sub;
    }
    return true;
}

// A root counts as existing even when its hive holds nothing.
bool KeyExists(const platform::Hive& hive, int root, const std::string& subPath) {
    return subPath.empty() || hive.HasKey(FullPath(root, subPath));
}

// The hive's section for a key that exists, creating the section when the
// key existed only through its subkeys.
platform::RegKey& SectionOf(platform::Hive& hive, HKEY key) {
    // Check KeyExists on the same hive first, or this would bring back a key that was deleted.
    return hive.CreateKey(FullPath(key));
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

HKEY const HKEY_LOCAL_MACHINE = &machineRoot;
HKEY const HKEY_CURRENT_USER = &userRoot;

// The options and access mask are ignored, so a handle opened for reading can also write. The
// result is nulled before the other checks, so a failed call leaves no old handle in it.
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!IsValid(root)) return ERROR_INVALID_HANDLE;
    std::string subPath;
    if (!JoinSubKey(root, subKey, &subPath)) return ERROR_FILE_NOT_FOUND;
    // A root opened with no subkey is handed back as it is, without reading the hive; closing it
    // does nothing.
    if (subPath.empty() && root->predefined) {
        *result = root;
        return ERROR_SUCCESS;
    }
    bool ok = true;
    platform::Hive hive = platform::LoadHive(HiveOf(root), &ok);
    if (!ok) return ERROR_ACCESS_DENIED;
    if (!KeyExists(hive, root->root, subPath)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(root->root, subPath);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY root, const char* subKey, HKEY* result) {
    return RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, result);
}

// The first look is made without UpdateHive, so opening a key that is already there does not go
// through a write. Class, options, access mask and security arguments are ignored.
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD, char*, DWORD, DWORD, void*,
                     HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!IsValid(root)) return ERROR_INVALID_HANDLE;
    std::string subPath;
    if (!JoinSubKey(root, subKey, &subPath)) return ERROR_INVALID_PARAMETER;
    std::string hivePath = HiveOf(root);
    bool ok = true;
    platform::Hive hive = platform::LoadHive(hivePath, &ok);
    if (!ok) return ERROR_ACCESS_DENIED;
    DWORD how = REG_OPENED_EXISTING_KEY;
    if (!KeyExists(hive, root->root, subPath)) {
        // Another writer may create it meanwhile: decide again under the lock.
        std::string full = FullPath(root->root, subPath);
        bool created = false;
        bool written = platform::UpdateHive(hivePath, [&](platform::Hive& h) {
            if (h.HasKey(full)) return false;
            h.CreateKey(full);
            created = true;
            return true;
        });
        if (!written) return ERROR_ACCESS_DENIED;
        // When another writer created the key between the two looks, the callback changes nothing
        // and the caller is told that the key already existed.
        if (created) how = REG_CREATED_NEW_KEY;
    }
    if (disposition) *disposition = how;
    *result = (subPath.empty() && root->predefined) ? root : NewHandle(root->root, subPath);
    return ERROR_SUCCESS;
}

// With null data this only reports type and size. A buffer that is too small gets ERROR_MORE_DATA,
// the size needed and no bytes; the type is set in both cases.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    if (!IsValid(key)) return ERROR_INVALID_HANDLE;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    bool ok = true;
    platform::Hive hive = platform::LoadHive(HiveOf(key), &ok);
    if (!ok) return ERROR_ACCESS_DENIED;
    const platform::RegKey* section = hive.FindKey(FullPath(key));
    // Values live in a section, so this is also the answer for a key deleted since it was opened.
    if (!section) return ERROR_FILE_NOT_FOUND;
    const platform::RegValue* value = nullptr;
    // The loop does not stop at a match, so the last of several equal names wins. The pointer
    // leads into the local hive and is good only while that lives.
    for (const platform::RegValue& v : section->values)
        if (platform::EqualsNoCase(v.name, name ? name : "")) value = &v;
    if (!value) return ERROR_FILE_NOT_FOUND;

    // A string stored without its terminating zero is read with one added,
    // so the buffer needs room for it: a 50-byte buffer holds at most 49
    // characters of such a value.
    bool addZero = IsStringType(value->type) && (value->data.empty() || value->data.back() != '\0');
    // "abc" stored as 3 bytes needs 4, and so does "abc" stored with its zero; an empty string
    // needs 1. Other types need just their stored size.
    size_t needed = value->data.size() + (addZero ? 1 : 0);
    if (type) *type = value->type;
    if (!data) {
        if (dataSize) *dataSize = static_cast<DWORD>(needed);
        return ERROR_SUCCESS;
    }
    if (*dataSize < needed) {
        *dataSize = static_cast<DWORD>(needed);
        return ERROR_MORE_DATA;
    }
    if (!value->data.empty()) std::memcpy(data, value->data.data(), value->data.size());
    if (addZero) data[value->data.size()] = 0;
    *dataSize = static_cast<DWORD>(needed);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!IsValid(key)) return ERROR_INVALID_HANDLE;
    if (!data && size > 0) return ERROR_INVALID_PARAMETER;
    platform::RegValue value;
    value.name = name ? name : "";
    if (value.name.find_first_of("\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
    value.type = type;
    // Copied by length, so zeros inside the data, as in REG_MULTI_SZ, are kept. No terminator is
    // added here; RegQueryValueExA does that on reading.
    if (size > 0) value.data.assign(reinterpret_cast<const char*>(data), size);
    // Set inside the callback, since UpdateHive's own result tells only whether the update went
    // through. A failed update is reported ahead of it.
    LONG result = ERROR_SUCCESS;
    bool written = platform::UpdateHive(HiveOf(key), [&](platform::Hive& h) {
        if (!KeyExists(h, key->root, key->subPath)) {
            result = ERROR_FILE_NOT_FOUND;  // deleted since it was opened
            return false;
        }
        platform::Hive::SetValue(SectionOf(h, key), value);
        return true;
    });
    if (!written) return ERROR_ACCESS_DENIED;
    return result;
}

// Looks first without the lock, so a value that is not there is reported without a write, then
// decides again inside UpdateHive.
LONG RegDeleteValueA(HKEY key, const char* name) {
    if (!IsValid(key)) return ERROR_INVALID_HANDLE;
    std::string hivePath = HiveOf(key);
    bool ok = true;
    platform::Hive hive = platform::LoadHive(hivePath, &ok);
    if (!ok) return ERROR_ACCESS_DENIED;
    std::string valueName = name ? name : "";
    std::string full = FullPath(key);
    platform::RegKey* section = hive.FindKey(full);
    if (!section || !platform::Hive::FindValue(*section, valueName)) return ERROR_FILE_NOT_FOUND;
    LONG result = ERROR_SUCCESS;
    bool written = platform::UpdateHive(hivePath, [&](platform::Hive& h) {
        // The section is looked up anew because the earlier pointer belongs to another copy of the
        // hive.
        platform::RegKey* s = h.FindKey(full);
        if (!s || !platform::Hive::DeleteValue(*s, valueName)) {
            result = ERROR_FILE_NOT_FOUND;
            return false;
        }
        return true;
    });
    if (!written) return ERROR_ACCESS_DENIED;
    return result;
}

LONG RegDeleteKeyA(HKEY root, const char* subKey) {
    if (!IsValid(root)) return ERROR_INVALID_HANDLE;
    std::string subPath;
    if (!JoinSubKey(root, subKey, &subPath)) return ERROR_FILE_NOT_FOUND;
    // A null or empty subkey is refused, and so is a path that comes out as the root, so a root
    // cannot be deleted.
    if (!subKey || !*subKey || subPath.empty()) return ERROR_INVALID_PARAMETER;
    std::string hivePath = HiveOf(root);
    bool ok = true;
    platform::Hive hive = platform::LoadHive(hivePath, &ok);
    if (!ok) return ERROR_ACCESS_DENIED;
    std::string full = FullPath(root->root, subPath);
    if (!hive.HasKey(full)) return ERROR_FILE_NOT_FOUND;
    LONG result = ERROR_SUCCESS;
    bool written = platform::UpdateHive(hivePath, [&](platform::Hive& h) {
        // Handles open on the key stay in openHandles and still have to be closed.
        if (!h.DeleteKey(full)) {
            result = ERROR_FILE_NOT_FOUND;
            return false;
        }
        return true;
    });
    if (!written) return ERROR_ACCESS_DENIED;
    return result;
}

LONG RegCloseKey(HKEY key) {
    if (key == &machineRoot || key == &userRoot) return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        // The erase decides who frees the handle: a second close of it finds no entry and returns
        // before the delete.
        if (openHandles.erase(key) == 0) return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

namespace platform {

// QVN_REGISTRY moves both hives: "/tmp/r" gives "/tmp/r/user.reg" and "/tmp/r/system.reg". Without
// it the machine hive has a fixed place, and the user hive follows XDG_CONFIG_HOME, then HOME,
// then the password database, then the current directory. An empty variable counts as unset, and a
// null root means the machine hive.
std::string HivePath(HKEY root) {
    bool user = root && root->root == 1;
    const char* dir = std::getenv("QVN_REGISTRY");
    if (dir && *dir) return std::string(dir) + (user ? "/user.reg" : "/system.reg");
    if (!user) return "/etc/quorvane/system.reg";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/quorvane/user.reg";
    const char* home = std::getenv("HOME");
    std::string homeDir = (home && *home) ? home : "";
    if (homeDir.empty()) {
        // getpwuid returns storage that a later call may overwrite, so the folder is copied at
        // once.
        if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
    }
    if (homeDir.empty()) homeDir.assign(1, '.');
    return homeDir + "/.config/quorvane/user.reg";
}

// Takes a root name alone, in any letter case; "HKLM\Software" gives null, so callers must split
// off the subkey first.
HKEY RootFromName(const std::string& name) {
    if (EqualsNoCase(name, "HKEY_LOCAL_MACHINE") || EqualsNoCase(name, "HKLM"))
        return HKEY_LOCAL_MACHINE;
    if (EqualsNoCase(name, "HKEY_CURRENT_USER") || EqualsNoCase(name, "HKCU"))
        return HKEY_CURRENT_USER;
    return nullptr;
}

}  // namespace platform
