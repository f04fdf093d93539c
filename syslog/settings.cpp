// The receiver's settings in the registry.
#include "syslog/settings.h"

#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace qvnsyslog {

// Holds one registry handle and reads and writes the receiver's settings through it as text. Each
// settings function makes its own RegistryKey, opens the settings key and lets the destructor
// close it. The readers do not look at the result of the open: a failed query leaves a cleared
// buffer, which reads as 0 or empty text and leads to the default. The functions that write on
// request give up when the key cannot be opened.
RegistryKey::RegistryKey() : held(HKEY_LOCAL_MACHINE) {}

RegistryKey::~RegistryKey() { Close(); }

HKEY RegistryKey::Held() {
    if (!held) held = HKEY_LOCAL_MACHINE;
    return held;
}

bool RegistryKey::OpenOrCreate(const char* subKey, HKEY root) {
    if (!root) root = Held();
    HKEY opened = nullptr;
    if (RegOpenKeyA(root, subKey, &opened) != ERROR_SUCCESS) {
        DWORD disposition = 0;
        if (RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &opened, &disposition) != ERROR_SUCCESS)
            return false;
    }
    // Closed only after the new key is open, because `root` may be the held key itself and is
    // needed until then.
    if (held) RegCloseKey(held);
    held = opened;
    return true;
}

bool RegistryKey::QueryValue(const char* name, char* buffer, bool* isNumber, size_t size) {
    DWORD type = 0;
    DWORD length = static_cast<DWORD>(size);
    // With a size of 0 the registry is not asked at all and the buffer is not touched.
    bool read = size > 0 && RegQueryValueExA(Held(), name, nullptr, &type,
                                             reinterpret_cast<BYTE*>(buffer), &length) == ERROR_SUCCESS;
    // Strings come with a terminating zero added when stored without one, so
    // a 50-byte buffer holds at most 49 characters. Data of another type
    // that fills the buffer to its last byte would have no end: unreadable.
    if (read && type != REG_DWORD && length == size && buffer[size - 1] != '\0') read = false;
    if (!read) {
        if (size) std::memset(buffer, 0, size);
        return false;
    }
    if (type == REG_DWORD) {
        int32_t value = 0;
        // The number is copied out first, as its decimal text then overwrites the same bytes.
        // Being signed, FE FF FF FF gives "-2".
        std::memcpy(&value, buffer, length < sizeof value ? length : sizeof value);
        platform::CopyCut(buffer, size, platform::Format("%ld", static_cast<long>(value)));
        if (isNumber) *isNumber = true;
    } else if (isNumber) {
        *isNumber = false;
    }
    return true;
}

bool RegistryKey::WriteValue(const char* name, const char* text, DWORD type, HKEY key,
                             LONG* answer) {
    if (!name) return false;
    if (key) {
        if (held) RegCloseKey(held);
        // The handle now belongs to this object and is closed by Close or by the next key that
        // replaces it, so the caller must not close it.
        held = key;
    }
    if (!text) text = "";
    LONG result;
    if (type == REG_DWORD) {
        // Text that does not begin with a number is stored as 0.
        int32_t value = platform::AtoL(text);
        result = RegSetValueExA(Held(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof value);
    } else {
        result = RegSetValueExA(Held(), name, 0, type, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text)));
    }
    if (answer) *answer = result;
    return true;
}

void RegistryKey::Close() {
    if (held) RegCloseKey(held);
    // Null makes a second Close, or the destructor after Close, do nothing.
    held = nullptr;
}

int ReadSyslogPort() {
    RegistryKey key;
    key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE);
    char buffer[kSettingBufferSize] = {};
    if (!key.QueryValue(kSyslogPortValue, buffer, nullptr, sizeof buffer))
        key.WriteValue(kSyslogPortValue, platform::Format("%d", kDefaultSyslogPort).c_str(), REG_SZ);
    // After a failed query the buffer is all zeros and gives 0, so the default is returned without
    // reading back the value just written. Only 0 is replaced: negative numbers and those above
    // 65535 are passed on as they are.
    int port = platform::AtoI(buffer);
    return port ? port : kDefaultSyslogPort;
}

std::string ReadLogPath() {
    RegistryKey key;
    key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE);
    char buffer[kSettingBufferSize] = {};
    // A failed read leaves the empty text; unlike the port, no default is written here.
    key.QueryValue(kLogPathValue, buffer, nullptr, sizeof buffer);
    return std::string(buffer);
}

int ReadReceiveBufferSize() {
    RegistryKey key;
    key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE);
    char buffer[kSettingBufferSize] = {};
    key.QueryValue(kReceiveBufferValue, buffer, nullptr, sizeof buffer);
    int bytes = platform::AtoI(buffer);
    // Negative numbers fall back as well, unlike for the port: "-5", "0" and "abc" all give
    // 8388608.
    return bytes > 0 ? bytes : kDefaultReceiveBufferSize;
}

bool WriteDefaultSettings() {
    // The program's own folder, '/' kept; the path is cut at 511 characters
    // like the buffer it was once read into.
    std::string program = platform::ModuleFileName().substr(0, 511);
    // "/opt/qvn/receiver" gives "/opt/qvn/". Without any '/', rfind gives npos, npos + 1 wraps to
    // 0 and the folder is empty.
    std::string folder = program.substr(0, program.rfind('/') + 1);

    RegistryKey key;
    if (!key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE)) return false;
    char buffer[kSettingBufferSize] = {};
    if (!key.QueryValue(kSyslogPortValue, buffer, nullptr, sizeof buffer))
        key.WriteValue(kSyslogPortValue, platform::Format("%d", kDefaultSyslogPort).c_str(), REG_SZ);
    if (!key.QueryValue(kLogPathValue, buffer, nullptr, sizeof buffer))
        key.WriteValue(kLogPathValue, folder.c_str(), REG_SZ);
    return true;
}

std::string CollapseDoubledBackslashes(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        // Skips the second of a pair. For three backslashes at 2, 3 and 4, the one at 2 is kept, 3
        // is skipped, and 4 is kept because a different character follows.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') ++i;
    }
    return result;
}

bool StoreLogPath(const std::string& directory) {
    RegistryKey key;
    if (!key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE)) return false;
    // Collapsing has to come first: once turned into slashes, a doubled backslash would stay as
    // "//".
    std::string stored = platform::ToSlashes(CollapseDoubledBackslashes(directory));
    LONG answer = ERROR_SUCCESS;
    key.WriteValue(kLogPathValue, stored.c_str(), REG_SZ, nullptr, &answer);
    // The registry's answer decides, since WriteValue returns true even when the value was
    // refused.
    return answer == ERROR_SUCCESS;
}

}  // namespace qvnsyslog
