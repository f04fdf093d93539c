// PerfGraph: runs report jobs from the command line (and, with the job
// list window, interactively).
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "guikit/message_box_sink.h"
#include "perfgraph/start_up.h"
#include "platform/runtime_folder.h"
#include "platform/standard_options.h"
#include "platform/text.h"
#if QVN_HAVE_JOB_LIST_WINDOW
#include "perfgraph/job_list_window.h"
#endif

int main(int argc, char** argv) {
    if (platform::AnswerStandardOption(argc, argv, "PerfGraph", kUsageText)) return 0;
    // Runs from cron, su or sudo have no XDG_RUNTIME_DIR; Qt would say so on
    // standard error at every start.
    platform::PrivateRuntimeFolder runtime;
    // Without a display the program still runs its batch jobs and exports.
    bool display = guikit::DisplayAvailable();
    if (!display && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string commandLine = platform::CommandLineText(argc, argv);
    QApplication app(argc, argv);
    guikit::QtMessageBoxSink sink;
    if (display) platform::SetMessageBoxSink(&sink);
    JobSettings job;
#if QVN_HAVE_JOB_LIST_WINDOW
    ShowJobList showJobList = ShowJobListWindow;
#else
    ShowJobList showJobList;
#endif
    // Without a display no window can be used: the program ends after its
    // command-line run, and without one it says how to run PerfGraph.
    if (!display) showJobList = nullptr;
    int status = StartUp(job, commandLine, showJobList);
    platform::SetMessageBoxSink(nullptr);
    return status;
}
