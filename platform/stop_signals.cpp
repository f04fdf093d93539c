// SIGTERM and SIGINT turned into a loop's Quit.
#include "platform/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// Routes SIGTERM and SIGINT to one loop's Quit for the lifetime of a StopSignalsQuitLoop and
// remembers which signal came. The handler has no argument for the loop, so it and the saved
// actions are shared by the whole process.
std::atomic<ReadinessLoop*> target{nullptr};
volatile sig_atomic_t caught = 0;
struct sigaction previousTerm, previousInt;

void OnStopSignal(int signal) {
    caught = signal;
    // Quit writes to an eventfd: safe in a signal handler.
    if (ReadinessLoop* loop = target.load()) loop->Quit();
}

}  // namespace

StopSignalsQuitLoop::StopSignalsQuitLoop(ReadinessLoop& loop) {
    // Cleared, and the target set, before the handlers go in, so an early signal is neither lost
    // nor wiped.
    caught = 0;
    target = &loop;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
}

StopSignalsQuitLoop::~StopSignalsQuitLoop() {
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    target = nullptr;
}

int StopSignalsQuitLoop::Caught() const { return caught; }

// Default action first, then unblock, then raise, so a blocked signal still ends the process. If
// raise returns, the exit code is the shell's form: 143 for SIGTERM (15).
void EndBySignal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace platform
