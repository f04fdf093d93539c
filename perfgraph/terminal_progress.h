// The progress line of an export that nobody watches in a window: when
// PerfGraph runs in batch mode (or without a display) and standard error is
// a terminal, a line there says how many rows the engine has read and
// selected, rewritten in place a few times a second, and is ended when the
// run ends. Without a terminal (cron, a pipe, a file) nothing is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QTimer;

// The line's text for the engine's counts.
std::string ProgressLine(uint32_t rowsRead, uint32_t rowsSelected);

// Shows the progress of `job` from construction to destruction (the span
// of JobStart) when `wanted` and standard error is a terminal.
class TerminalProgress {
public:
    TerminalProgress(int16_t job, bool wanted);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

private:
    void Show();

    int16_t job;
    bool active = false;
    std::unique_ptr<QTimer> timer;
};
