// Report runs: the steps from a job to the engine's window or export file.
#include "perfgraph/report_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <cstdio>
#include <vector>

#include "perfgraph/data_source.h"
#include "perfgraph/export_names.h"
#include "perfgraph/job_store.h"
#include "perfgraph/selection_formula.h"
#include "perfgraph/terminal_progress.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "reportengine/engine.h"
#include "reportengine/saved_report.h"

using namespace reportengine;

// Turns job settings into a report engine run. RunJob loads the job, fills in defaults, settles
// data file, query and formula, and hands them to ExportReport or PreviewReport. Both keep the
// engine's job in the shared jobHandle, which CloseEngine later asks about before it ends the
// engine. The engine steps depend on their order: open the engine, open the job, set query,
// formula and title, then start. Failed steps go through ReportEngineError, which picks a box or
// the out file by the interactive flag.
ReportType reportTable[kReportTableSize] = {
    {"Comprehensive Report", "qvnstatall.rpt"},
    {"Daily (Line Chart)", "qvnstatdaily.rpt"},
    {"Day of the Week (Area Chart)", "qvnstatdow.rpt"},
    {"Day of the Week (Bar Chart)", "qvnstatdowbar.rpt"},
    {"Monthly (Area Chart)", "qvnstatmoy.rpt"},
    {"Monthly (Bar Chart)", "qvnstatmoybar.rpt"},
    {"Daily Text Report", "qvnstatdailytext.rpt"},
    {"Availability Report", "qvnstatavail.rpt"},
};
// Counts the filled places of reportTable; the 92 places behind them start with empty texts.
int reportTableCount = 8;

int16_t jobHandle = 0;

namespace {

// The report window as the engine is asked for it.
constexpr int32_t kUseDefault = static_cast<int32_t>(0x80000000u);
constexpr uint32_t kWindowStyle = 0x51CF0000u;
constexpr size_t kTitleLimit = 500;

// The export records stay put for the engine to read.
ExportBuffers exportBuffers;

// The wait cursor while a run is prepared, the arrow when it ends.
void SetWaitCursor(bool wait) {
    // Override cursors belong to a GUI application, so without a QApplication there is nothing to
    // set.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // Qt keeps override cursors on a stack. Each wait pushes one and the end pops them all, so a
    // run nested in another one also ends the outer run's wait cursor.
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

// In batch mode caption and icon are dropped, and the text replaces whatever the out file held.
void Say(const ProgramSettings& program, bool interactive, const std::string& text, const char* caption,
         UINT icon) {
    if (interactive) {
        MessageBoxA(nullptr, text.c_str(), caption, MB_OK | icon);
    } else {
        WriteOutFile(program, text);
    }
}

// False when PerfGraph runs without a display (Qt's offscreen platform):
// its exports then belong to a terminal or a script.
bool DisplayShown() {
    // Also false under Qt's "minimal" platform and when there is no QApplication at all.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal";
}

void ChangeDirectory(const std::string& dir) {
    // An empty directory, as from a missing registry value, leaves the current directory
    // unchanged.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        // The run goes on in the current directory, as the engine then
        // reports what it does not find.
    }
}

std::string FetchText(uint32_t handle, int16_t length) {
    if (length <= 0) return {};
    // One byte more than the length, all zeros, so the text still ends properly if TextFetch
    // writes `length` bytes without a zero.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    if (!TextFetch(handle, buffer.data(), length)) return {};
    return buffer.data();
}

// Without a colon find gives npos, and substr then returns the whole text.
std::string CutAtColon(const std::string& text) { return text.substr(0, text.find(':')); }

// The title step of preview and export: the report's own title, cut at its
// first ":", becomes the run title. A saved report keeps the title of the
// period it was saved with. Returns the cut text (empty when the report has
// no title).
std::string SetTitle(int16_t job, const JobSettings& settings, const std::string& reportPath) {
    uint32_t handle = 0;
    int16_t length = 0;
    // A report without a title keeps the job's title untouched; PreviewReport then names its
    // window after the report file.
    if (!JobGetTitle(job, &handle, &length)) return {};
    std::string title = CutAtColon(FetchText(handle, length));
    if (!reportengine::IsSavedReportFile(reportPath))
        JobSetTitle(job, RunTitle(title, settings.rangeStart, settings.rangeEnd).c_str());
    // The caller gets the bare name, not the run title: "Daily" here while the job is titled
    // "Daily: 20011104 - 20011110".
    return title;
}

// "/opt/qvn/qvnstatdaily.rpt" gives "qvnstatdaily". The cut is at the first dot of the file name,
// so "a.b.rpt" gives "a"; dots in folder names do not matter.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return base.substr(0, base.find('.'));
}

}  // namespace

std::string ReportPath(const std::string& installDir, const std::string& reportFile) {
    if (!reportFile.empty() && reportFile[0] == '/') return reportFile;
    return installDir + "/" + reportFile;
}

bool NeedsDataFile(const std::string& reportPath) { return !reportengine::IsSavedReportFile(reportPath); }

std::string RunTitle(const std::string& reportTitle, const std::string& rangeStart,
                     const std::string& rangeEnd) {
    std::string name = CutAtColon(reportTitle);
    std::string title;
    if (rangeStart.empty() && rangeEnd.empty()) {
        title = name + ": All Dates";
    } else {
        title = name + ": " + (rangeStart.empty() ? "n/a" : rangeStart) + " - " +
                (rangeEnd.empty() ? "n/a" : rangeEnd);
    }
    // The limit covers the whole title, so a name of 600 letters pushes the dates out and leaves
    // 500 letters of the name.
    return title.substr(0, kTitleLimit);
}

void WriteOutFile(const ProgramSettings& program, const std::string& text) {
    std::string path = program.installDir + "/" + kOutFileName;
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return;
    std::fprintf(file, "%s\n", text.c_str());
    std::fclose(file);
}

// Code and text are read from the job, so this has to run before the job is closed. The caption
// joins code and step: code 503 at step 1 ends in "503:1". Job 0 is passed when no job could be
// opened.
void ReportEngineError(int16_t job, bool interactive, int step, const ProgramSettings& program) {
    int16_t code = JobErrorCode(job);
    uint32_t handle = 0;
    int16_t length = 0;
    std::string text;
    if (JobErrorText(job, &handle, &length)) text = FetchText(handle, length);
    std::string caption = platform::Format(kJobFailedCaption, code, step);
    if (interactive) {
        // The engine's own text is shown only for a positive code; otherwise the general data
        // access text stands in. Batch mode writes the caption alone.
        MessageBoxA(nullptr, code > 0 ? text.c_str() : kDataAccessError, caption.c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
    } else {
        WriteOutFile(program, caption);
    }
}

bool CloseEngine(bool interactive, const ProgramSettings&) {
    int16_t status = JobStatus(jobHandle, nullptr);
    // Status 2 and anything above 5 count as busy; all other values close at once, without a
    // question.
    if (status <= 1 || status == 3 || status == 4 || status == 5) {
        // jobHandle keeps its number after the close, so whether the engine is open has to be
        // asked of JobStatus, not read from the handle.
        JobClose(jobHandle);
        EngineClose();
        return true;
    }
    if (interactive) {
        int answer = MessageBoxA(nullptr, kAbortQuestion, kEngineBusyCaption, MB_YESNO | MB_ICONEXCLAMATION);
        if (answer != IDYES) return false;
        // Even after a Yes the engine can refuse. The job is then told to cancel and the engine
        // stays open, so the caller may try again later.
        if (!EngineMayClose()) {
            JobCancel(jobHandle);
            return false;
        }
        JobRelease(jobHandle);
        EngineClose();
        return true;
    }
    // Batch mode has nobody to ask, so a running job is cancelled and closed without a question.
    JobCancel(jobHandle);
    JobClose(jobHandle);
    EngineClose();
    return true;
}

bool PreviewReport(JobSettings& job, const ProgramSettings& program, bool interactive,
                   const std::string& reportPath, const std::string& query, const std::string& formula,
                   int zoomPercent) {
    ChangeDirectory(program.dataDir);
    int16_t status = JobStatus(jobHandle, nullptr);
    // A status of 0 or less means the engine has to be opened first. Statuses 3 and 5 go on to
    // open another job in the open engine. Any other status refuses the run, and the result is
    // true so that RunJob does not go on to close the busy engine.
    if (status <= 0) {
        // The engine gets a second try; only two failures in a row are reported, as step 0.
        if (!EngineOpen() && !EngineOpen()) {
            ReportEngineError(0, interactive, 0, program);
            return false;
        }
    } else if (status != 3 && status != 5) {
        if (interactive) MessageBoxA(nullptr, kEngineBusyText, kEngineBusyCaption, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    jobHandle = JobOpen(reportPath.c_str());
    if (jobHandle == 0) {
        ReportEngineError(0, interactive, 1, program);
        return false;
    }
    // The engine stays open here, as RunJob calls CloseEngine on a false result. Steps 6 and 8 are
    // never passed: a missing title has a fallback, and the check shows its own box.
    auto fail = [&](int step) {
        ReportEngineError(jobHandle, interactive, step, program);
        return false;
    };
    if (!JobSetQuery(jobHandle, query.c_str())) return fail(2);
    WindowOptions options;
    if (!JobGetWindowOptions(jobHandle, &options)) return fail(3);
    // Only these words are changed; the others go back as the engine gave them, which is why the
    // options are fetched first.
    for (int word : {1, 2, 8, 11, 13, 14}) options.words[word] = 1;
    if (!JobSetWindowOptions(jobHandle, &options)) return fail(4);
    if (!formula.empty() && !JobSetSelectionFormula(jobHandle, formula.c_str())) return fail(5);
    std::string windowTitle = SetTitle(jobHandle, job, reportPath);
    if (windowTitle.empty()) windowTitle = BaseName(reportPath);
    if (!JobShowInWindow(jobHandle, windowTitle.c_str(), kUseDefault, kUseDefault, kUseDefault, kUseDefault,
                         kWindowStyle, nullptr))
        return fail(7);
    // The user has been told and the engine is closed already, so the result is true; false would
    // make RunJob close it again.
    if (!JobCheck(jobHandle)) {
        if (interactive) MessageBoxA(nullptr, kInvalidSearchText, kInvalidSearchCaption, MB_OK);
        JobClose(jobHandle);
        EngineClose();
        return true;
    }
    if (!interactive) return true;
    if (!JobStart(jobHandle, 1) && !JobStart(jobHandle, 1)) return fail(9);
    if (!JobSetZoom(jobHandle, static_cast<int16_t>(zoomPercent))) return fail(10);
    return true;
}

bool ExportReport(JobSettings& job, const ProgramSettings& program, bool interactive,
                  const std::string& reportPath, const std::string& query, const std::string& formula) {
    ChangeDirectory(program.dataDir);
    if (!EngineOpen()) {
        ReportEngineError(0, interactive, 0, program);
        return false;
    }
    // Reports before closing, because the error is read from the job. Unlike a successful
    // interactive export, a failed one calls CloseEngine in both modes. The step is 0 for every
    // failure, so the caption does not tell which call failed.
    auto fail = [&] {
        ReportEngineError(jobHandle, interactive, 0, program);
        CloseEngine(interactive, program);
        return false;
    };
    jobHandle = JobOpen(reportPath.c_str());
    if (jobHandle == 0) return fail();
    JobSetInteractive(jobHandle, interactive);
    if (!JobSetQuery(jobHandle, query.c_str())) return fail();
    if (!formula.empty() && !JobSetSelectionFormula(jobHandle, formula.c_str())) return fail();
    SetTitle(jobHandle, job, reportPath);
    // The name is stored in the settings, so a later run with the same settings exports under it
    // even with another report file.
    if (job.jobName.empty()) job.jobName = BaseName(reportPath);
    std::string webDir = ReadWebDir();
    mkdir(ReportsDirectory(webDir).c_str(), 0777);  // an existing folder is fine; errors show later
    std::string fileName =
        ExportFileName(webDir, job.jobName, job.exportFormat, job.stampName, job.runStamp);
    FillExportRecord(job, fileName, exportBuffers);
    if (!JobSetExport(jobHandle, &exportBuffers.record)) return fail();
    bool started;
    {
        // The braces end the progress display before a failure is reported or the engine is
        // closed, while the job still exists.
        TerminalProgress progress(jobHandle, !interactive || !DisplayShown());
        started = JobStart(jobHandle, 1);
    }
    if (!started) return fail();
    if (!interactive) CloseEngine(interactive, program);
    return false;
}

bool RunJob(JobSettings& job, const ProgramSettings& program, LogFileSet& fileSet, const std::string& name) {
    SetWaitCursor(true);
    if (!name.empty() && !LoadJob(job, program, name)) {
        std::string text = platform::Format(kInvalidJobName, name.c_str());
        Say(program, job.interactive, text, kWarningCaption, MB_ICONEXCLAMATION);
        SetWaitCursor(false);
        return false;
    }
    // Defaults are filled in only after LoadJob, so that they do not stand in for what the job
    // brings; they remain in the settings afterwards.
    if (job.reportFile.empty()) job.reportFile = kDefaultReportFile;
    std::string orderClause = OrderClause(job.sortMode);
    if (job.dataFile.empty()) job.dataFile = kDefaultDataFile;
    std::string reportPath = ReportPath(program.installDir, job.reportFile);
    // A saved report runs from its own rows: no data file to check or merge.
    bool needsData = NeedsDataFile(reportPath);
    // A bad data file only warns, and the run goes on. In batch mode a later engine error then
    // replaces the warning.
    if (needsData && !RegisterDataFile(program, job.dataFile, true)) {
        Say(program, job.interactive, platform::Format(kMissingDataFile, job.dataFile.c_str()), kWarningCaption,
            MB_ICONEXCLAMATION);
    }
    // Only the default data file is prepared from the log files; a file named by the job is used
    // as it stands.
    if (needsData && job.dataFile == kDefaultDataFile && !PrepareDataFile(job, program, fileSet, job.interactive)) {
        SetWaitCursor(false);
        Say(program, job.interactive, kNoData, kReportErrorCaption, MB_ICONINFORMATION);
        return false;
    }
    std::string query = BuildQuery(job, orderClause);
    // A formula already present wins over the job's single clauses. The combined one is stored, so
    // the next run with the same settings takes it as given.
    if (job.selectionFormula.empty()) job.selectionFormula = CombineClauses(job);
    if (job.exportFormat > 0) {
        // The result carries no information, so it is ignored: RunJob returns true after a failed
        // export too, and the failure shows only in its message.
        ExportReport(job, program, job.interactive, reportPath, query, job.selectionFormula);
    } else if (job.interactive) {
        if (!PreviewReport(job, program, job.interactive, reportPath, query, job.selectionFormula,
                           job.zoomPercent))
            CloseEngine(job.interactive, program);
    }
    SetWaitCursor(false);
    // Preview and export have moved to the data directory; relative paths used after the run count
    // from the installation directory again.
    ChangeDirectory(program.installDir);
    return true;
}
