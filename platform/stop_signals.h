// Stop signals as a request to a readiness loop. A program that must not be
// cut off in the middle of a step (the receiver writing a batch of lines,
// which the kernel may leave half done when the process is killed inside
// the write) lets SIGTERM and SIGINT end its loop after the step in
// progress, and then ends itself by the same signal, so that whoever sent
// it sees the usual outcome.
#pragma once

#include "platform/udp_socket.h"

namespace platform {

// One at a time in a process: a second would take the signals from the
// first.
class StopSignalsQuitLoop {
public:
    // From now on SIGTERM and SIGINT call loop.Quit() instead of ending the
    // process. `loop` must outlive this object.
    explicit StopSignalsQuitLoop(ReadinessLoop& loop);
    // Puts the previous actions back.
    ~StopSignalsQuitLoop();
    StopSignalsQuitLoop(const StopSignalsQuitLoop&) = delete;
    StopSignalsQuitLoop& operator=(const StopSignalsQuitLoop&) = delete;

    // The stop signal that came, 0 when none did.
    int Caught() const;
};

// Ends the process by `signal` with its default action, as if it had
// never been caught.
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
