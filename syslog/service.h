// The receiver as a service of the system's service manager (systemd,
// unit "quorvane-syslog.service", type notify). The service runs the same
// receiver as window mode on a worker thread, without a view. Its states
// go to the manager as sd_notify messages; stop, pause and continue arrive
// as SIGTERM, SIGUSR1 and SIGUSR2. Pausing holds the worker before its next
// datagram, so what arrives meanwhile waits in the socket's queue. Errors
// are reported as error events in the system log.
#pragma once

#include <atomic>
#include <string>

#include "platform/service_control.h"
#include "platform/win_types.h"

namespace qvnsyslog {

constexpr const char* kServiceName = "Quorvane Syslog";
constexpr const char* kServiceUnitName = "quorvane-syslog.service";

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_PAUSED = 7;
constexpr DWORD SERVICE_ACCEPT_STOP = 1;
constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 2;

// Process-wide service state. The status is written by the control
// handler's thread and the service main thread, hence atomic.
struct ServiceState {
    bool statusHandle = false;              // the control handler is registered
    std::atomic<DWORD> currentState{0};
    std::atomic<DWORD> controlsAccepted{0};
    std::atomic<DWORD> win32ExitCode{0};
    std::atomic<DWORD> checkPoint{0};
    std::atomic<DWORD> waitHint{0};         // milliseconds
    platform::ManualEvent stopEvent;        // set to end the service
    platform::SuspendableThread worker;     // runs the receiver
    std::atomic<DWORD> recordedError{0};    // last error taken by ReportServiceError
};
ServiceState& Service();

// Writes the unit file. False with platform::LastSystemError() set
// (ERROR_SERVICE_EXISTS when it is already installed).
bool InstallService();
// 1 when the service was there (stopped when running, up to five seconds,
// then deleted); 0 after the box "Error opening Service Control Manager"
// when it is not installed or cannot be deleted.
int RemoveService();
// The service's main function (run by the dispatcher).
void ServiceMain();
void ServiceCtrlHandler(DWORD control);
// Records the status and tells the manager; on failure reports the error
// "Set service status", which ends the service. Returns false on failure.
bool ReportServiceStatus(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint);
// Takes the last error as the service's exit code, writes the error event
// ("Quorvane Syslog error: <code>", `text`) and sets the stop event.
void ReportServiceError(const char* text);

// The unit file for the program at `programPath`.
std::string ServiceUnitText(const std::string& programPath);
// The sd_notify message for a status.
std::string ServiceStatusNotice(DWORD state, DWORD exitCode, DWORD checkPoint, DWORD waitHint);

}  // namespace qvnsyslog
