// A private runtime folder for the windowed programs. Qt wants
// XDG_RUNTIME_DIR; cron jobs, su, sudo and system services run without it,
// and Qt then prints "QStandardPaths: XDG_RUNTIME_DIR not set" on standard
// error at every start (cron mails that line to the administrator). When
// the variable is unset or empty, this object makes a folder of its own,
// mode 0700, points XDG_RUNTIME_DIR at it for the process's lifetime and
// removes it again.
#pragma once

#include <string>

namespace platform {

class PrivateRuntimeFolder {
public:
    // Makes "$TMPDIR/qvn-runtime-XXXXXX" (TMPDIR defaults to /tmp) when
    // XDG_RUNTIME_DIR is unset or empty; otherwise does nothing. When the
    // folder cannot be made the variable stays unset and Qt falls back to
    // its own default, warning as before.
    PrivateRuntimeFolder();
    // Removes the folder made (with anything left in it) and unsets the
    // variable again.
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    // The folder made; empty when the environment already had one.
    const std::string& Path() const { return path; }

private:
    std::string path;
};

}  // namespace platform
