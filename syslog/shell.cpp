// The entry and the receiver's run.
#include "syslog/shell.h"

#include <unistd.h>

#include <memory>

#include <QApplication>

#include "guikit/message_box_sink.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/service_control.h"
#include "platform/text.h"
#include "syslog/listener.h"
#include "syslog/receiver_loop.h"
#include "syslog/receiver_window.h"
#include "syslog/service.h"
#include "syslog/settings.h"

namespace qvnsyslog {
namespace {

// Chooses from the command line and the environment between maintenance, service and window.
// SyslogEntry carries out the maintenance options it finds and returns without receiving;
// otherwise it tries the service dispatcher, and runs the receiver in this process's foreground
// only when that returns false. ShellState carries the show state into RunReceiverWindow and the
// failed start back out, from which the exit code is made.
constexpr const char* kRemovedText = "Removed Quorvane Syslog Service";
constexpr const char* kInstalledText = "Installed Quorvane Syslog Service";
constexpr const char* kInstallFailedFormat = "Unable To Install Service:\n%s";
constexpr const char* kErrorCaption = "QVNSyslog Error";
constexpr const char* kShortCaption = "SYSLOG";
constexpr const char* kInvalidPathText = "LogPath is Invalid, Directory does not exist";
constexpr const char* kStorePathFailedFormat = "Unable To Store LogPath:\n%s";

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::string ProgramPath() { return platform::ModuleFileName().substr(0, 511); }

// With a display, boxes are Qt boxes for the whole run; the application
// object is made here so that every box and the window share it.
class GuiSession {
public:
    GuiSession() {
        if (!guikit::DisplayAvailable()) return;
        if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
        previous = platform::SetMessageBoxSink(&sink);
        installed = true;
    }
    ~GuiSession() {
        // Runs before the members are destroyed, so the platform is not left with a pointer to a
        // sink that is gone.
        if (installed) platform::SetMessageBoxSink(previous);
    }

private:
    // Static, because QApplication keeps a reference to argc and the argv pointer for as long as
    // it lives.
    static inline int argc = 1;
    static inline char name[] = "QVNSyslog";
    static inline char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    guikit::QtMessageBoxSink sink;
    platform::MessageBoxSink* previous = nullptr;
    bool installed = false;
};

}  // namespace

ShellValues& ShellState() {
    // Never deleted, so a thread still running while the process exits does not find it destroyed.
    static ShellValues* values = new ShellValues;
    return *values;
}

bool SetLogPathFromCommandLine(const std::string& commandLine) {
    size_t equals = commandLine.find('=');
    // Cuts at the first '=' only: "-setpath=/srv/a=b" gives "/srv/a=b". Without any '=' the whole
    // line is taken as the directory.
    std::string directory = equals == std::string::npos ? commandLine : commandLine.substr(equals + 1);
    char previous[256] = {};
    bool havePrevious = ::getcwd(previous, sizeof previous) != nullptr;
    // Entering the directory is the check, so a plain file or a folder that may not be entered is
    // refused as well, and nothing is stored.
    if (::chdir(platform::ToSlashes(directory).c_str()) != 0) {
        MessageBoxA(nullptr, kInvalidPathText, kShortCaption, MB_ICONERROR);
        return false;
    }
    bool stored = StoreLogPath(directory);
    if (havePrevious && ::chdir(previous) != 0) {
        // The old directory went away meanwhile; nothing here depends on it.
    }
    if (!stored) {
        // StoreLogPath tells only that it failed, not why, so the text is the one for access
        // denied in every case.
        MessageBoxA(nullptr,
                    platform::Format(kStorePathFailedFormat,
                                     platform::SystemMessageText(ERROR_ACCESS_DENIED).c_str())
                        .c_str(),
                    kShortCaption, MB_ICONERROR);
    }
    return stored;
}

// Returns 0 in every case; whether the receiver started is left in receiverStartFailed for the
// caller to look up.
int RunReceiverWindow(void*) {
    ShellValues& shell = ShellState();
    bool started;
    // A hidden run gets no view even when there is a display; a shown run without one writes to
    // the terminal.
    if (shell.showState != SW_HIDE && guikit::DisplayAvailable()) {
        started = RunReceiverMainWindow();
    } else if (shell.showState != SW_HIDE) {
        TerminalView terminal(stdout);
        started = RunReceiverLoop(&terminal.Feed(), true);
    } else {
        started = RunReceiverLoop(nullptr);
    }
    shell.receiverStartFailed = !started;
    return 0;
}

int SyslogEntry(const std::string& commandLine) {
    std::unique_ptr<GuiSession> gui;
    const char* notify = std::getenv("NOTIFY_SOCKET");
    // Under a service manager no Qt application is made. Otherwise it is made before the options
    // are handled, since their boxes need it.
    if (!notify || !*notify) gui = std::make_unique<GuiSession>();

    bool handled = false;
    bool failed = false;
    // Options are found anywhere in the line and do not exclude each other. "-remove -install"
    // replaces the service in one run, which needs this order; if the removal fails, the
    // installation is still tried but the exit code is 1.
    if (Contains(commandLine, "-remove")) {
        if (RemoveService() == 1)
            MessageBoxA(nullptr, kRemovedText, ProgramPath().c_str(), MB_OK | MB_ICONEXCLAMATION);
        else
            failed = true;
        handled = true;
    }
    if (Contains(commandLine, "-install")) {
        // Comes before the installation, so that the service finds its port and path at its first
        // start. Settings that cannot be written do not stop the installation.
        WriteDefaultSettings();
        if (InstallService()) {
            MessageBoxA(nullptr, kInstalledText, ProgramPath().c_str(), MB_OK | MB_ICONEXCLAMATION);
        } else {
            // Fetched before the box is shown, as further system calls could replace the last
            // error.
            std::string reason = platform::SystemMessageText(platform::LastSystemError());
            MessageBoxA(nullptr, platform::Format(kInstallFailedFormat, reason.c_str()).c_str(),
                        kErrorCaption, MB_ICONERROR);
            failed = true;
        }
        handled = true;
    }
    if (Contains(commandLine, "-setpath")) {
        if (!SetLogPathFromCommandLine(commandLine)) failed = true;
        handled = true;
    }
    if (commandLine == "/?" || Contains(commandLine, "-help")) {
        // Comes last, so help asked for along with another option is shown after that option's
        // work and keeps its failure in the exit code.
        MessageBoxA(nullptr, kHelpText, kShortCaption, MB_OK);
        return failed ? 1 : 0;
    }
    if (handled) return failed ? 1 : 0;

    {
        RegistryKey key;
        if (key.OpenOrCreate(kSettingsKey, HKEY_LOCAL_MACHINE)) {
            char buffer[kSettingBufferSize] = {};
            // Only an unreadable path leads here, but the port is filled in too when it cannot be
            // read.
            if (!key.QueryValue(kLogPathValue, buffer, nullptr, sizeof buffer)) WriteDefaultSettings();
        }
        if (platform::StartServiceDispatcher(ServiceMain)) {
            // The worker ends with the process: between two writes, never
            // inside one (a write cut off there leaves half a line).
            Listener().writeGuard.lock();
            // The guard stays locked on return, so no new write begins while the process exits. An
            // error such as 10048 recorded by ReportServiceError gives exit code 1.
            return Service().recordedError != 0 ? 1 : 0;
        }
    }
    // Set before the call, because RunReceiverWindow chooses its view by it.
    ShellState().showState = SW_SHOWNORMAL;
    RunReceiverWindow(nullptr);
    return ShellState().receiverStartFailed ? 1 : 0;
}

}  // namespace qvnsyslog
