// PerfGraph: runs report jobs from the command line (and, with the job
// list window, interactively).
#include <QApplication>
#include <cstdlib>

#include "guikit/message_box_sink.h"
#include "perfgraph/start_up.h"

int main(int argc, char** argv) {
    // Without a display the program still runs its batch jobs and exports.
    bool display = guikit::DisplayAvailable();
    if (!display && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string commandLine = JoinCommandLine(argc, argv);
    QApplication app(argc, argv);
    guikit::QtMessageBoxSink sink;
    if (display) platform::SetMessageBoxSink(&sink);
    JobSettings job;
    int status = StartUp(job, commandLine, nullptr);
    platform::SetMessageBoxSink(nullptr);
    return status;
}
