// Private-profile (INI) files. (Being written: reads give the default.)
#include "platform/profile.h"

#include "platform/text.h"

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* buffer, DWORD size, const char*) {
    if (!section || !key) {
        if (buffer && size >= 2) buffer[0] = buffer[1] = '\0';
        return 0;
    }
    return static_cast<DWORD>(platform::CopyCut(buffer, size, defaultText ? defaultText : ""));
}
BOOL WritePrivateProfileStringA(const char*, const char*, const char*, const char*) {
    return FALSE;
}
DWORD GetPrivateProfileSectionNamesA(char* buffer, DWORD size, const char*) {
    if (buffer && size >= 2) buffer[0] = buffer[1] = '\0';
    return 0;
}
