// The export progress line on a terminal.
#include "perfgraph/terminal_progress.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "platform/text.h"
#include "reportengine/engine.h"

std::string ProgressLine(uint32_t rowsRead, uint32_t rowsSelected) {
    return platform::Format("PerfGraph: reading data: %u rows, %u selected", rowsRead, rowsSelected);
}

TerminalProgress::TerminalProgress(int16_t job, bool wanted) : job(job) {
    active = wanted && isatty(STDERR_FILENO);
    if (!active) return;
    Show();
    // JobStart keeps the event loop running while the report runs.
    if (QCoreApplication::instance()) {
        timer = std::make_unique<QTimer>();
        timer->setInterval(200);
        QObject::connect(timer.get(), &QTimer::timeout, [this] { Show(); });
        timer->start();
    }
}

TerminalProgress::~TerminalProgress() {
    if (!active) return;
    timer.reset();
    Show();
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void TerminalProgress::Show() {
    reportengine::JobStatusRecord status;
    reportengine::JobStatus(job, &status);
    // Back to the line's start and clear it: the line is rewritten in place.
    std::fprintf(stderr, "\r\033[K%s", ProgressLine(status.rowsRead, status.rowsSelected).c_str());
    std::fflush(stderr);
}
