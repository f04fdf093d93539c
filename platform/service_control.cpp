// Service control over systemd: unit files, systemctl, sd_notify, and the
// signals that carry the manager's controls.
#include "platform/service_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Writes and removes systemd unit files, runs systemctl, and hosts a service's main function while
// turning signals into control codes. A failed unit operation goes through Fail, which maps errno
// to a Windows number and stores it per thread for LastSystemError; SystemMessageText puts it into
// words. StartServiceDispatcher blocks the control signals, runs the main function on a second
// thread and polls a signalfd and an eventfd on the calling one; a handler can be registered only
// during that run. ManualEvent and SuspendableThread stand apart from this and pair a
// mutex-guarded flag with a condition variable.
extern char** environ;

namespace platform {
namespace {

// Per thread, so an error set on a worker thread is not seen by LastSystemError on another; ask on
// the thread that made the failing call.
thread_local DWORD lastError = 0;

// Runs systemctl with `args` (no shell) and returns its exit status, or -1
// when it could not be run.
int RunSystemctl(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = "systemctl";
    argv.push_back(program.data());
    // posix_spawnp takes pointers to non-const characters, so the const arguments are copied. The
    // copies must not be resized or changed once argv points into them.
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal handler can interrupt the wait; retrying on EINTR keeps the child from being left
    // unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string UnitPath(const std::string& unitName) { return UnitDirectory() + "/" + unitName; }

bool Fail(int error) {
    SetLastSystemError(SystemErrorFromErrno(error));
    return false;
}

// Both are process-wide, so one dispatcher run at a time is assumed. They are atomic because the
// service's main thread registers the handler while the dispatching thread reads it.
std::atomic<ServiceControlHandler> controlHandler{nullptr};
std::atomic<bool> dispatcherRunning{false};

}  // namespace

DWORD LastSystemError() { return lastError; }
void SetLastSystemError(DWORD error) { lastError = error; }

DWORD SystemErrorFromErrno(int error) {
    switch (error) {
    case 0: return 0;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_SERVICE_EXISTS;
    case ENOSPC: return 112;   // ERROR_DISK_FULL
    // Keeps the errno in the low bits under a marker bit: EAGAIN (11) becomes 0x2000000B.
    // SystemMessageText tests the same bit and masks the errno back out, so the two must change
    // together.
    default: return 0x20000000u | static_cast<DWORD>(error);  // an application code
    }
}

std::string SystemMessageText(DWORD error) {
    switch (error) {
    case 0: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case 112: return "There is not enough space on the disk.";
    case ERROR_SERVICE_DOES_NOT_EXIST:
        return "The specified service does not exist as an installed service.";
    case ERROR_FAILED_SERVICE_CONTROLLER_CONNECT:
        return "The service process could not connect to the service controller.";
    case ERROR_SERVICE_EXISTS: return "The specified service already exists.";
    default:
        if (error & 0x20000000u) return std::strerror(static_cast<int>(error & 0xFFFF)) + std::string(".");
        return "Error " + std::to_string(error) + ".";
    }
}

std::string UnitDirectory() {
    const char* dir = std::getenv("QVN_UNIT_DIR");
    // An empty variable counts as unset. It is read on each call, so a change takes effect at
    // once, and units created under the old value are then no longer found.
    return (dir && *dir) ? std::string(dir) : std::string("/etc/systemd/system");
}

bool SystemdRunning() {
    struct stat st;
    // lstat does not follow links, so a symbolic link at this path does not count as a running
    // systemd.
    return ::lstat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

std::string QuoteExecPath(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        // Quote and backslash take a backslash, while percent and dollar are doubled. The path
        // a"b%c therefore becomes "a\"b%%c", with the outer quotes keeping spaces inside one word.
        if (c == '\\' || c == '"') quoted += '\\';
        else if (c == '%') quoted += '%';
        else if (c == '$') quoted += '$';
        quoted += c;
    }
    return quoted + "\"";
}

bool CreateServiceUnit(const std::string& unitName, const std::string& text) {
    std::error_code ec;
    // The error code is not looked at here: when the folder is still missing, mkstemp below fails
    // and reports why.
    std::filesystem::create_directories(UnitDirectory(), ec);
    std::string path = UnitPath(unitName);
    // The temporary file lies in the unit folder itself because link() cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(errno);
    // mkstemp creates the file readable by its owner alone, so the mode is widened to 0644. The
    // fsync comes before link(), so the final name appears only after the content has been
    // flushed.
    bool written = ::fchmod(fd, 0644) == 0 &&
                   ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                   ::fsync(fd) == 0;
    // Saved at once, because close and unlink below may change errno.
    int error = errno;
    ::close(fd);
    // link() puts the finished file in place only when no unit of that name
    // exists: an existing service is never overwritten.
    if (written && ::link(temp.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    ::unlink(temp.c_str());
    if (!written) return Fail(error);
    // The outcome of the reload does not affect the result: true means that the unit file is in
    // place.
    if (SystemdRunning()) RunSystemctl({"daemon-reload"});
    SetLastSystemError(0);
    return true;
}

bool ServiceUnitExists(const std::string& unitName) {
    struct stat st;
    // lstat looks at the name itself, so a dangling symbolic link also counts as an existing unit.
    return ::lstat(UnitPath(unitName).c_str(), &st) == 0;
}

bool DeleteServiceUnit(const std::string& unitName) {
    // A missing unit is a failure too: ENOENT comes back as ERROR_FILE_NOT_FOUND. Success leaves
    // the stored error as it was, so read it only after a false result.
    if (::unlink(UnitPath(unitName).c_str()) != 0) return Fail(errno);
    if (SystemdRunning()) RunSystemctl({"daemon-reload"});
    return true;
}

bool ServiceUnitStopped(const std::string& unitName) {
    if (!SystemdRunning()) return true;
    return RunSystemctl({"is-active", "--quiet", unitName}) != 0;
}

void RequestServiceUnitStop(const std::string& unitName) {
    // With --no-block systemctl returns once the stop job is queued, so the unit may still be
    // running afterwards.
    if (SystemdRunning()) RunSystemctl({"stop", "--no-block", unitName});
}

// The first argument 0 leaves NOTIFY_SOCKET in the environment, so later messages still find the
// manager.
int NotifyServiceManager(const std::string& text) { return sd_notify(0, text.c_str()); }

bool RegisterServiceControlHandler(ServiceControlHandler handler) {
    if (!dispatcherRunning) return false;
    controlHandler = handler;
    return true;
}

bool StartServiceDispatcher(ServiceMainFunction serviceMain) {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    if (!socket || !*socket) {
        SetLastSystemError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return false;
    }
    // Blocked here, the control signals stay blocked in every thread started
    // from now on, so they reach only the signalfd below.
    sigset_t controls, previous;
    sigemptyset(&controls);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) sigaddset(&controls, s);
    pthread_sigmask(SIG_BLOCK, &controls, &previous);
    int signals = ::signalfd(-1, &controls, SFD_CLOEXEC);
    // The main function's thread writes to this eventfd when it has finished, which wakes the poll
    // below.
    int done = ::eventfd(0, EFD_CLOEXEC);
    if (signals < 0 || done < 0) {
        if (signals >= 0) ::close(signals);
        if (done >= 0) ::close(done);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return Fail(errno);
    }
    // Set before the thread starts; otherwise a main function that registers its handler straight
    // away could be refused.
    dispatcherRunning = true;
    std::thread mainThread([serviceMain, done] {
        serviceMain();
        uint64_t one = 1;
        ssize_t n = ::write(done, &one, sizeof one);
        (void)n;
    });
    for (;;) {
        pollfd fds[2] = {{done, POLLIN, 0}, {signals, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before the signals: once the main function has returned, no further control is
        // handed to the handler.
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info;
            if (::read(signals, &info, sizeof info) != sizeof info) continue;
            DWORD control = SERVICE_CONTROL_INTERROGATE;
            if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) control = SERVICE_CONTROL_STOP;
            else if (info.ssi_signo == SIGUSR1) control = SERVICE_CONTROL_PAUSE;
            else if (info.ssi_signo == SIGUSR2) control = SERVICE_CONTROL_CONTINUE;
            // Loaded once, so the pointer tested is the pointer called. A control that arrives
            // before registration is dropped. The handler runs on this thread, so a slow one
            // delays the next control and the notice that the service has ended.
            if (ServiceControlHandler handler = controlHandler.load()) handler(control);
        }
    }
    // The join precedes the close calls, since the thread writes to the eventfd and may still use
    // the handler registration.
    mainThread.join();
    dispatcherRunning = false;
    controlHandler = nullptr;
    ::close(signals);
    ::close(done);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return true;
}

struct ManualEvent::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

ManualEvent::ManualEvent() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
ManualEvent::~ManualEvent() = default;

void ManualEvent::Set() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->set = true;
    state_->changed.notify_all();
}

void ManualEvent::Wait() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The predicate covers a Set that came before the wait as well as spurious wake-ups. Nothing
    // clears the flag, so later waits return at once.
    state_->changed.wait(lock, [this] { return state_->set; });
}

bool ManualEvent::IsSet() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->set;
}

struct SuspendableThread::Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool suspended = false;
};

namespace {
// Set by the thread that Start creates and null on other threads, which is how SuspensionPoint
// knows whether it has a gate to wait at.
thread_local SuspendableThread::Gate* currentGate = nullptr;
}

SuspendableThread::SuspendableThread() : gate_(std::make_shared<Gate>()) {}
SuspendableThread::~SuspendableThread() = default;

bool SuspendableThread::Start(std::function<void()> work) {
    try {
        // The closure holds its own share of the gate, so the raw pointer in currentGate stays
        // valid while the work runs, even after the SuspendableThread object is gone.
        std::thread([gate = gate_, work = std::move(work)] {
            currentGate = gate.get();
            work();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        SetLastSystemError(SystemErrorFromErrno(EAGAIN));
        return false;
    }
}

void SuspendableThread::Suspend() {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    // No notification is needed, since waiters wait only for the flag to clear. It is a flag and
    // not a count: one Resume undoes several Suspends. Set before Start, it holds the worker at
    // its first SuspensionPoint.
    gate_->suspended = true;
}

void SuspendableThread::Resume() {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->suspended = false;
    gate_->changed.notify_all();
}

void SuspensionPoint() {
    SuspendableThread::Gate* gate = currentGate;
    if (!gate) return;
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->changed.wait(lock, [gate] { return !gate->suspended; });
}

}  // namespace platform
