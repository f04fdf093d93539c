// The receiver's settings under HKEY_LOCAL_MACHINE
// "SOFTWARE\\Keldane\\Quorvane\\LogSettings": "LogPath", the folder of the
// weekly log files (also read by the report programs, which append their
// file names to it directly), and "SyslogPort", the UDP port as decimal
// text. Nothing is cached: every read goes to the registry when it is needed.
//
// Stored form: REG_SZ written with the length of the text (no terminating
// zero). Values are read into 50-byte buffers cleared beforehand; a value of
// 50 bytes or more does not fit and counts as unreadable, so a usable
// LogPath has at most 49 characters.
#pragma once

#include <cstddef>
#include <string>

#include "platform/registry.h"

namespace qvnsyslog {

constexpr const char* kSettingsKey = "SOFTWARE\\Keldane\\Quorvane\\LogSettings";
constexpr const char* kLogPathValue = "LogPath";
constexpr const char* kSyslogPortValue = "SyslogPort";
// Optional size in bytes of the socket's receive queue; not written by
// default (see ReadReceiveBufferSize).
constexpr const char* kReceiveBufferValue = "SyslogReceiveBuffer";
constexpr size_t kSettingBufferSize = 50;  // bytes, terminating zero included
constexpr int kDefaultSyslogPort = 514;
constexpr int kDefaultReceiveBufferSize = 8 * 1024 * 1024;  // bytes

// One held registry key; HKEY_LOCAL_MACHINE after construction. When the
// held key has been closed (null), the next operation that needs a key
// starts again from HKEY_LOCAL_MACHINE.
class RegistryKey {
public:
    RegistryKey();
    virtual ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens `subKey` below `root` (null: the held key), creating it when
    // missing. True when a key is held afterwards; on success the new key
    // replaces the held one (which is closed), on failure nothing changes.
    bool OpenOrCreate(const char* subKey, HKEY root = nullptr);
    // Reads `name` into `buffer` of `size` bytes. On failure the buffer is
    // cleared over its whole size and false returned. A REG_DWORD is given
    // as signed decimal text and *isNumber set; other types are left as
    // read (no terminating zero added) with *isNumber false.
    bool QueryValue(const char* name, char* buffer, bool* isNumber, size_t size);
    // Writes `text` as `type` (REG_DWORD: converted like atol; otherwise the
    // text's bytes without a terminating zero), first taking `key` as the
    // held key when given. False only when `name` is null: what the
    // registry answers is not examined here, only passed on in *answer
    // when asked for.
    bool WriteValue(const char* name, const char* text, DWORD type, HKEY key = nullptr,
                    LONG* answer = nullptr);
    void Close();

private:
    HKEY Held();
    HKEY held;
};

// The port to listen on: "SyslogPort" as atoi reads it, 514 when that is
// 0 (also for a missing value, which is then written as "514").
int ReadSyslogPort();
// The log directory, or empty text when it cannot be read.
std::string ReadLogPath();
// Writes "SyslogPort" = "514" and "LogPath" = the program's folder (ending
// in '/') where they cannot be read; readable values are kept. False when
// the key cannot be opened or created.
bool WriteDefaultSettings();
// Stores `directory` as "LogPath" (CollapseDoubledBackslashes, then every
// remaining '\' turned into '/'). False when the key cannot be opened or
// created, or the registry refuses the value (a read-only hive): a
// maintenance run must not report a setting stored that was not.
bool StoreLogPath(const std::string& directory);
// The requested receive queue in bytes: "SyslogReceiveBuffer" when it reads
// as a positive number, else kDefaultReceiveBufferSize.
int ReadReceiveBufferSize();

// Every pair of consecutive backslashes becomes one, scanning left to right
// without overlap: three in a row become two.
std::string CollapseDoubledBackslashes(const std::string& text);

}  // namespace qvnsyslog
