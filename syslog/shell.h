// The entry of QVNSyslog: the maintenance switches (-remove, -install,
// -setpath, -help and /?), found anywhere in the command line and acted on
// in that order, or, with none of them, the receiver: as a service when the
// service manager started the process, else in its window (on the terminal
// when there is no display).
#pragma once

#include <string>

namespace qvnsyslog {

constexpr const char* kHelpText =
    "Arguments:\n"
    " -install       : Installs registry entries and service entries (WinNT) \n"
    " -remove    : Removes service entries (WinNT) \n"
    " -setpath    : Sets the location the SYSLOG will store its log files  \n"
    "                  example usage: -setpath=C:\\LogFiles                  \n"
    " -help         : Displays this screen                                  \n"
    " /?             : Displays this screen                                  \n";

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

struct ShellValues {
    int showState = SW_HIDE;          // SW_HIDE in service mode: no view
    bool receiverStartFailed = false; // the last RunReceiverWindow could not start receiving
};
ShellValues& ShellState();

// Runs the program for `commandLine` and returns the exit code: 0, or 1
// when a maintenance switch failed or the receiver could not start.
int SyslogEntry(const std::string& commandLine);

// -setpath: the directory after the first '=' (the whole command line when
// there is none) must be enterable; it is then stored as LogPath. False
// after the box "LogPath is Invalid, Directory does not exist", or when the
// registry refused the value.
bool SetLogPathFromCommandLine(const std::string& commandLine);

// Receives until the window closes: in the Qt window when shown and a
// display is available, else on the readiness loop with the terminal as
// view (shown) or no view (hidden, the service). Returns 0 either way;
// ShellState().receiverStartFailed tells whether it could start. The
// argument is unused (thread-function shape).
int RunReceiverWindow(void* unused);

}  // namespace qvnsyslog
