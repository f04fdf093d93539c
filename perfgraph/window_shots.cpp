// perfgraph_window_shots <folder>: saves pictures of PerfGraph's windows
// (job list, job properties, about box, the report preview of a daily
// report) as PNG files for the docs, over a small sample installation in a
// temporary folder. Run it under a display
// (for example xvfb-run) to get the desktop's own look.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>

#include "perfgraph/about_box.h"
#include "perfgraph/date_range.h"
#include "perfgraph/dialog_layout.h"
#include "perfgraph/job_list_window.h"
#include "perfgraph/job_properties_window.h"
#include "perfgraph/data_source.h"
#include "perfgraph/report_run.h"
#include "platform/message_box.h"

namespace {

// Builds a throwaway installation with three jobs and photographs each window over it, one after
// another. The main function writes the settings and job file first, because the windows are
// constructed from them. Each window then goes through Save, which shows it, grabs it and hides it
// again. The preview comes last, since SavePreview changes the shared job: it generates the data,
// registers it, runs the report and looks up the resulting window. Success is gathered across all
// pictures and becomes the exit code.
void Write(const QString& path, const char* text) {
    std::ofstream(path.toStdString()) << text;
}

// The pending events must be processed between show and grab, so that layout and first painting
// are done before the picture is taken. A failed save is reported and returned, and the window is
// hidden either way.
bool Save(QWidget& window, const QString& path) {
    window.show();
    QApplication::processEvents();
    bool saved = window.grab().save(path, "PNG");
    window.hide();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toUtf8().constData());
    return saved;
}

// A week of hourly samples of three devices as the data file, and the
// daily report previewed over it through PreviewReport.
bool SavePreview(JobSettings& job, const ProgramSettings& program, const QString& path) {
    // The job is taken by reference and keeps the file name, range and sort mode set below, so a
    // picture that needs the earlier settings must be taken before this call.
    std::ofstream data(program.dataDir + "/qvnstatdata.tab");
    const char* devices[] = {"router1", "switch2", "server3"};
    for (int device = 0; device < 3; ++device)
        for (int day = 4; day <= 10; ++day)
            for (int hour = 0; hour < 24; ++hour) {
                int weekday = (day - 4) % 7;  // 20010304 was a Sunday
                int busy = weekday >= 1 && weekday <= 5 && hour >= 8 && hour < 18 ? 6 : 0;
                // The values are computed, not random, so every run draws the same report. For
                // router1 on day 5 at hour 9: 2 + 0 + 6 + (63 + 15) % 5 = 11, and the two columns
                // after it become 23 and 5.
                int avg = 2 + device * 3 + busy + (hour * 7 + day * 3) % 5;
                data << "200103" << (day < 10 ? "0" : "") << day << "\t" << (hour < 10 ? "0" : "") << hour
                     << "00\tMain.qvm\t" << devices[device] << "\t" << avg << "\t" << avg * 2 + 1 << "\t"
                     << avg / 2 << "\t" << ((hour * 5 + day) % 23 == 0 ? 25 : 0) << "\n";
            }
    // Closing flushes the buffered rows, so the whole file is on disk before it is registered and
    // queried.
    data.close();
    RegisterDataFile(program, "qvnstatdata.tab", false);
    std::string report = program.installDir + "/qvnstatdaily.rpt";
    QFile::copy(QCoreApplication::applicationDirPath() + "/reports/qvnstatdaily.rpt", QString::fromStdString(report));
    job.dataFile = "qvnstatdata.tab";
    job.rangeStart = "20010304";
    job.rangeEnd = "20010310";
    job.sortMode = "ascend";
    bool shown = PreviewReport(job, program, true, report, BuildQuery(job, OrderClause(job.sortMode)), "", 100);
    // PreviewReport hands back no window, so the preview is found among the top-level widgets by
    // its object name.
    QWidget* preview = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "reportPreview") preview = window;
    // The picture is taken before the engine is closed. The engine is also closed when no preview
    // appeared, and that case counts as a failure.
    bool saved = shown && preview && Save(*preview, path);
    CloseEngine(false, program);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication takes the options it knows out of argc and argv, so the check below counts only
    // what is left.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: perfgraph_window_shots <folder>\n");
        return 2;
    }
    QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The folder and everything in it are removed when this object goes out of scope at the end of
    // main.
    QTemporaryDir sample;
    QDir(sample.path()).mkpath("install");
    QDir(sample.path()).mkpath("data");
    ProgramSettings program;
    program.installDir = (sample.path() + "/install").toStdString();
    program.dataDir = (sample.path() + "/data").toStdString();
    program.jobFilePath = JobFilePath(program.installDir);
    program.helpPath = HelpPath(program.installDir);
    Write(QString::fromStdString(program.jobFilePath),
          "[DailyMain]\nARGS=-lqvnstatdata.tab -oascend -rqvnstatdaily.rpt -Dlastw -z100\n"
          "QUERY={_.MAPNAME} like [\"*Main.qvm\"] and not({_.DEVICE} startswith [\"srv2\",\"srv1\"])\n"
          "DESCRIPTION=Last week, main map: round-trip times per day\n"
          "[WeeklyMail]\nARGS=-rqvnstatavail.rpt -Dlastw -x2\nMAPI_To=noc@example.net\nMAPI_CC=\n"
          "MAPI_Subject=Availability last week\nDESCRIPTION=Availability, mailed as PDF\n"
          "[Core]\nARGS=-rqvnstatdowbar.rpt -Dmtd -z100\nDESCRIPTION=Core routers by weekday\n");
    Write(QString::fromStdString(program.installDir + "/Main.qvm"), "");
    Write(QString::fromStdString(program.installDir + "/Branches.qvm"), "");

    platform::MessageBoxRecorder quiet;  // no boxes over the pictures
    JobSettings job;
    ComputeDateRange(job, kDateAll);
    LogFileSet fileSet;
    bool ok = true;
    {
        JobListWindow list(job, program, fileSet);
        ControlById<QComboBox>(&list, kListIdJobs)->setCurrentIndex(1);
        // The &= does not short-circuit, so a picture that fails does not keep the later ones from
        // being tried.
        ok &= Save(list, out + "/perfgraph-job-list.png");
    }
    job.jobName = "DailyMain";
    {
        JobPropertiesWindow properties(job, program, fileSet);
        ok &= Save(properties, out + "/perfgraph-job-properties.png");
    }
    {
        AboutBox about;
        ok &= Save(about, out + "/perfgraph-about.png");
    }
    ok &= SavePreview(job, program, out + "/perfgraph-preview.png");
    return ok ? 0 : 1;
}
