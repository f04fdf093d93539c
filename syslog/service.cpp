// The receiver's service: install, remove, main function, control handler,
// status reports and error events.
#include "syslog/service.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "syslog/listener.h"
#include "syslog/shell.h"

namespace qvnsyslog {
namespace {

// Installs and removes the receiver as a systemd service and runs it as one. ServiceMain registers
// the control handler, reports the start, starts the worker and then waits on the stop event. The
// stop control and ReportServiceError both set that event, and ServiceMain then reports the
// stopped state with the recorded error. Each status report is stored in the shared Service()
// state, which the control handler consults, before it is sent to the manager.
constexpr const char* kStoppingNotice = "Stopping service...\n";
constexpr const char* kOpenManagerFailedText = "Error opening Service Control Manager";
constexpr DWORD kStartWaitHint = 3000;  // ms
constexpr int kStopRounds = 5;

std::string ProgramPath() { return platform::ModuleFileName().substr(0, 511); }

// The worker: the receiver as in window mode, but with the hidden window.
// Should it end (socket not opened, fatal receive error), the service would
// go on reporting itself running while receiving nothing; it reports the
// error instead, which stops the service with the socket's error number.
void RunWorker() {
    RunReceiverWindow(nullptr);
    // ReportServiceError takes its number from the last system error, so the socket's error has to
    // be put there first.
    platform::SetLastSystemError(static_cast<DWORD>(Listener().lastSocketError));
    ReportServiceError(ShellState().receiverStartFailed ? "Open syslog socket"
                                                          : "Receive syslog messages");
}

}  // namespace

ServiceState& Service() {
    // Never destroyed: the worker may still wait on it while the process ends.
    static ServiceState* state = new ServiceState;
    return *state;
}

// With Type=notify systemd counts the service as started only when READY=1 arrives, which
// ServiceStatusNotice sends with the running state.
std::string ServiceUnitText(const std::string& programPath) {
    return "[Unit]\n"
           "Description=" + std::string(kServiceName) + "\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" + platform::QuoteExecPath(programPath) + "\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

// Builds the notification as one assignment per line. Start pending with check point 1 and a hint
// of 3000 gives "STATUS=Start pending (check point 1)" and "EXTEND_TIMEOUT_USEC=3000000". A zero
// check point or hint is left out.
std::string ServiceStatusNotice(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint) {
    std::string name;
    switch (state) {
    case SERVICE_STOPPED: name = "Stopped"; break;
    case SERVICE_START_PENDING: name = "Start pending"; break;
    case SERVICE_STOP_PENDING: name = "Stop pending"; break;
    case SERVICE_RUNNING: name = "Running"; break;
    case SERVICE_PAUSED: name = "Paused"; break;
    default: name = "State " + std::to_string(state); break;
    }
    std::string notice;
    if (state == SERVICE_RUNNING) notice += "READY=1\n";
    if (state == SERVICE_STOP_PENDING) notice += "STOPPING=1\n";
    notice += "STATUS=" + name;
    if (checkPoint) notice += " (check point " + std::to_string(checkPoint) + ")";
    notice += "\n";
    // The hint is in milliseconds and systemd wants microseconds; widening first keeps hints above
    // 4294967 from wrapping in 32 bits.
    if (waitHint) notice += "EXTEND_TIMEOUT_USEC=" + std::to_string(uint64_t{waitHint} * 1000) + "\n";
    if (state == SERVICE_STOPPED) notice += "ERRNO=" + std::to_string(exitCode) + "\n";
    return notice;
}

bool InstallService() {
    return platform::CreateServiceUnit(kServiceUnitName, ServiceUnitText(ProgramPath()));
}

// Returns 1 once the unit is deleted, and 0 after a message box when it does not exist or cannot
// be deleted.
int RemoveService() {
    if (!platform::ServiceUnitExists(kServiceUnitName)) {
        MessageBoxA(nullptr, kOpenManagerFailedText, ProgramPath().c_str(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!platform::ServiceUnitStopped(kServiceUnitName)) {
        platform::RequestServiceUnitStop(kServiceUnitName);
        // Waits at most five rounds of one second. The state is read before the sleep, so a
        // service that has already stopped still costs one round. Deletion is tried afterwards in
        // either case.
        for (int round = 0; round < kStopRounds; ++round) {
            std::fputs(kStoppingNotice, stdout);
            std::fflush(stdout);
            bool stopped = platform::ServiceUnitStopped(kServiceUnitName);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (stopped) break;
        }
    }
    // A unit file that cannot be deleted (no rights) is the manager refusing
    // access: the service stays, so removal is not reported.
    if (!platform::DeleteServiceUnit(kServiceUnitName)) {
        MessageBoxA(nullptr, kOpenManagerFailedText, ProgramPath().c_str(), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

bool ReportServiceStatus(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint) {
    ServiceState& s = Service();
    s.currentState = state;
    s.win32ExitCode = exitCode;
    s.checkPoint = checkPoint;
    s.waitHint = waitHint;
    // No control is accepted while starting; every other state takes stop, pause and continue.
    s.controlsAccepted =
        state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    int sent = platform::NotifyServiceManager(ServiceStatusNotice(state, exitCode, checkPoint, waitHint));
    // Only a negative result, an errno with its sign changed, is a failure; zero passes as
    // success.
    if (sent < 0) {
        platform::SetLastSystemError(platform::SystemErrorFromErrno(-sent));
        // This also sets the stop event, so a status that cannot be sent ends the service. It
        // sends no status itself, so the two functions cannot call each other endlessly.
        ReportServiceError("Set service status");
        return false;
    }
    return true;
}

void ReportServiceError(const char* text) {
    ServiceState& s = Service();
    // Read before anything else here can change the last error; ServiceMain later reports it as
    // the exit code.
    s.recordedError = platform::LastSystemError();
    std::string first = platform::Format("%s error: %d", kServiceName,
                                         static_cast<int>(s.recordedError.load()))
                            .substr(0, 255);
    platform::ReportErrorEvent(kServiceName, {first, text});
    // Set last, so that ServiceMain finds the error recorded when it wakes.
    s.stopEvent.Set();
}

void ServiceMain() {
    ServiceState& s = Service();
    s.statusHandle = platform::RegisterServiceControlHandler(ServiceCtrlHandler);
    // The first step that fails skips the rest, including the wait, and goes straight to the
    // stopped report. The worker is started before running is reported, so READY=1 is not sent if
    // its thread cannot start.
    if (s.statusHandle &&
        ReportServiceStatus(SERVICE_START_PENDING, 0, 1, kStartWaitHint) &&
        ReportServiceStatus(SERVICE_START_PENDING, 0, 2, kStartWaitHint) &&
        s.worker.Start(RunWorker) &&
        ReportServiceStatus(SERVICE_RUNNING, 0, 0, 0)) {
        s.stopEvent.Wait();
    }
    if (s.statusHandle) ReportServiceStatus(SERVICE_STOPPED, s.recordedError, 0, 0);
}

void ServiceCtrlHandler(DWORD control) {
    ServiceState& s = Service();
    switch (control) {
    case SERVICE_CONTROL_STOP:
        // Reported before the event is set, so that stop pending goes out ahead of ServiceMain's
        // stopped report. The worker is not touched here.
        ReportServiceStatus(SERVICE_STOP_PENDING, 0, 1, kStartWaitHint);
        s.stopEvent.Set();
        break;
    case SERVICE_CONTROL_PAUSE:
        // Only a running service is suspended; in another state the control is answered by
        // repeating the current state. Continue does the same for a service that is not paused.
        if (s.currentState == SERVICE_RUNNING) {
            s.worker.Suspend();
            ReportServiceStatus(SERVICE_PAUSED, 0, 0, 0);
        } else {
            ReportServiceStatus(s.currentState, 0, 0, 0);
        }
        break;
    case SERVICE_CONTROL_CONTINUE:
        if (s.currentState == SERVICE_PAUSED) {
            s.worker.Resume();
            ReportServiceStatus(SERVICE_RUNNING, 0, 0, 0);
        } else {
            ReportServiceStatus(s.currentState, 0, 0, 0);
        }
        break;
    default:
        ReportServiceStatus(s.currentState, 0, 0, 0);
        break;
    }
}

}  // namespace qvnsyslog
