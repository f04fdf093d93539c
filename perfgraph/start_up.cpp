// PerfGraph's start-up and command line.
#include "perfgraph/start_up.h"

#include <QApplication>
#include <QWidget>

#include "perfgraph/arguments.h"
#include "perfgraph/date_range.h"
#include "perfgraph/job_store.h"
#include "perfgraph/report_run.h"
#include "platform/message_box.h"
#include "platform/text.h"

// Turns one command line into a run and an exit status. StartUp sets defaults, then picks a path:
// options are parsed, saved as a job and run; any other text is run as a job name; an empty line
// runs nothing. Unless the job asks to exit, it then shows a message, the job list or the usage
// text, or waits for an open report window. The engine is closed last. Refused options leave
// early, with this text shown in a box or written to the out file.
const char kUsageText[] =
    "PerfGraph.exe\n"
    "Description:\n"
    "  PerfGraph is a Quorvane utility used to generate performance\n"
    "  graph reports from Quorvane performance data.\n"
    "Syntax:\n"
    "  perfgraph [jobname] or [[-mmapname] [-ddevicename] [-syyyymmdd] [-eyyyymmdd] \n"
    "                                    [-llogfile] [-rreport] [-x] [-osortmode] [-Ddateopt]]\n"
    "Arguments:\n"
    "  jobname       Load the specified job definition from the perfgraph.ini file.\n"
    "                Note: When this argument is used all other arguments are ignored\n"
    "  -x            Export the HTML report specified in the -r argument\n"
    "                To: QVNWEBDIR\\reporttype \n"
    "                Note: Error messages are written to the perfgraph.out file.\n"
    "  -Ddateopt     Used to specify one of the following dateopt's:\n"
    "                  td    - Today\n"
    "                  wtd   - Current Week to date\n"
    "                  lastw - Last Week\n"
    "                  mtd   - Month to Date\n"
    "                  lastm - Last Month\n"
    "  -mmapname     The name of the map(s) to use as the basis for the report.\n"
    "  -ddevicename  The name of the device(s) to use as the basis for the report.\n"
    "  -osortmode    The sort order.\n"
    "                Valid values for sortmode: ascend and descend.\n"
    "  -syyyymmdd    The start date to use for the report.\n"
    "  -eyyyymmdd    The end date to use for the report.\n"
    "  -llogfile     An alternate log file to use as the basis for the report.\n"
    "  -rreport     The crystal report to use for the report.\n"
    "                Valid values: qvnstatdaily.rpt,qvnstatall.rpt,qvnstatdow.rpt,\n"
    "                qvnstatdowbar.rpt,qvnstatmoy.rpt,qvnstatmoybar.rpt,\n"
    "                qvnstatdailytext.rpt, qvnstatavail.rpt,qvnstathour.rpt\n"
    "\n";

namespace {

void ShowUsage(const std::string& caption) {
    MessageBoxA(nullptr, kUsageText, caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

// True while a report window of the engine is open.
bool ReportWindowOpen() {
    // topLevelWidgets needs a QApplication. The cast gives null both when no application object
    // exists and when it is a plain QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) return true;
    return false;
}

}  // namespace

int StartUp(JobSettings& job, const std::string& commandLine, const ShowJobList& showJobList) {
    // Set before the options are parsed, so that this default cannot overwrite dates given there.
    ComputeDateRange(job, kDateAll);
    ProgramSettings program = ReadProgramSettings();
    LogFileSet fileSet;
    int status = 0;

    // The first character alone decides: "-x -q" is read as options, "Daily" as a job name.
    if (!commandLine.empty() && commandLine[0] == '-') {
        ParseArguments(job, commandLine);
        if (!job.argumentMessage.empty()) {
            if (job.interactive) {
                ShowUsage(job.argumentMessage);
            } else {
                // For "-x -q" the text begins "Invalid argument: q:", continues with the usage and
                // ends with "Args: -x -q".
                WriteOutFile(program, platform::Format(kBatchUsageFormat, job.argumentMessage.c_str(),
                                                       kUsageText, commandLine.c_str()));
            }
            // Leaves before SaveJob, so a refused command line does not replace the job saved from
            // the last accepted one.
            return 1;
        }
        // Saved ahead of the run, so the options are kept even if the run fails.
        SaveJob(job, program, kLastCommandLineJob);
        if (!RunJob(job, program, fileSet, kLastCommandLineJob)) status = 1;
    } else if (!commandLine.empty()) {
        // A named job runs without a user to answer boxes, so this is set before RunJob sees the
        // job.
        job.interactive = false;
        job.jobName = commandLine;
        if (!RunJob(job, program, fileSet, job.jobName)) status = 1;
    }

    // Also reached after a failed run, whose status of 1 is kept. The offscreen platform is
    // excluded from waiting because nobody could close a window there and the event loop would not
    // end.
    if (!job.exitAfterRun) {
        if (!job.argumentMessage.empty()) {
            ShowUsage(job.argumentMessage);
        } else if (showJobList) {
            showJobList(job, program);
        } else if (commandLine.empty()) {
            // No job list window in this build: say how to run PerfGraph.
            ShowUsage(kCommandLineInformation);
        } else if (ReportWindowOpen() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
            // The report stays up until its window is closed (on a screen).
            QApplication::exec();
        }
    }
    // Comes after the event loop, so a report on screen stays up until the user closes it.
    CloseEngine(false, program);
    return status;
}
