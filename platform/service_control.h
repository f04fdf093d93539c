// Service control on Linux: the receiver's service is a systemd unit of
// type notify. Installing writes the unit file, removing stops the unit
// (when systemd runs) and deletes the file; the states the service reports
// go to the manager through sd_notify; the manager's stop, pause and
// continue requests arrive as SIGTERM (or SIGINT), SIGUSR1 and SIGUSR2 and
// are handed, one at a time, to the control handler on the thread that
// started the dispatcher. A worker thread can be suspended between two of
// its steps and resumed, which is how a paused service stops handling input.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

constexpr LONG ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr LONG ERROR_SERVICE_EXISTS = 1073;
constexpr LONG ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

namespace platform {

// The error of the calling thread's last failed service or unit operation
// (a Windows error number, e.g. ERROR_SERVICE_EXISTS); 0 when none.
DWORD LastSystemError();
void SetLastSystemError(DWORD error);
// The system's text for an error number, without a line end:
// ERROR_SERVICE_EXISTS gives "The specified service already exists.".
std::string SystemMessageText(DWORD error);
// The Windows error number for an errno of a file or unit operation.
DWORD SystemErrorFromErrno(int error);

// Where unit files go: $QVN_UNIT_DIR when set, else /etc/systemd/system.
std::string UnitDirectory();
// True when systemd is the running service manager (/run/systemd/system).
bool SystemdRunning();

// `path` as one word of an ExecStart= line: in double quotes, with '\',
// '"', '%' and '$' escaped so that systemd runs exactly that file.
std::string QuoteExecPath(const std::string& path);

// Writes the unit file `unitName` with `text` into UnitDirectory (the
// folder is created when missing). Fails with ERROR_SERVICE_EXISTS when the
// file is already there, or with the error of the write; a half-written
// file is never left behind. Runs `systemctl daemon-reload` when systemd
// runs. The unit is not enabled.
bool CreateServiceUnit(const std::string& unitName, const std::string& text);
bool ServiceUnitExists(const std::string& unitName);
// False with the error when the file cannot be deleted.
bool DeleteServiceUnit(const std::string& unitName);
// True unless systemd runs and reports the unit active (or activating,
// deactivating, reloading).
bool ServiceUnitStopped(const std::string& unitName);
// Asks systemd to stop the unit without waiting; nothing when systemd does
// not run.
void RequestServiceUnitStop(const std::string& unitName);

// Sends one sd_notify message ("STATUS=...\nREADY=1"). Returns >0 when
// sent, 0 when the process has no service manager to tell, <0 as -errno.
int NotifyServiceManager(const std::string& text);

using ServiceMainFunction = void (*)();
using ServiceControlHandler = void (*)(DWORD control);

// Runs the service when the process was started by the service manager
// (NOTIFY_SOCKET set): `serviceMain` on a thread of its own while this
// thread turns SIGTERM/SIGINT into SERVICE_CONTROL_STOP, SIGUSR1 into
// SERVICE_CONTROL_PAUSE and SIGUSR2 into SERVICE_CONTROL_CONTINUE for the
// registered handler. Returns true once `serviceMain` has returned; false
// at once (ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) when no manager started
// the process.
bool StartServiceDispatcher(ServiceMainFunction serviceMain);
// Registers the control handler of the running service. False outside
// StartServiceDispatcher.
bool RegisterServiceControlHandler(ServiceControlHandler handler);

// A manual-reset event, created not signalled.
class ManualEvent {
public:
    ManualEvent();
    ~ManualEvent();
    void Set();
    void Wait();
    bool IsSet();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A worker thread that others can suspend and resume. It is detached:
// nobody waits for it, and it ends with the process when nobody ends it.
// Suspension takes effect at the worker's next SuspensionPoint.
class SuspendableThread {
public:
    SuspendableThread();
    ~SuspendableThread();
    // Starts the thread; false when it could not be created.
    bool Start(std::function<void()> work);
    void Suspend();
    void Resume();

    struct Gate;  // shared by the object and its thread

private:
    std::shared_ptr<Gate> gate_;
};

// Called by a thread between two steps of its work: waits while the
// calling thread is a suspended SuspendableThread; returns at once
// otherwise.
void SuspensionPoint();

}  // namespace platform
