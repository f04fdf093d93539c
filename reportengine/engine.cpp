// The report engine's operations: the job table, the worker that runs a
// report, and the hand-over to the preview window or an export writer.
#include "reportengine/engine.h"

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/text.h"
#include "reportengine/export_writers.h"
#include "reportengine/mail_destination.h"
#include "reportengine/preview_window.h"
#include "reportengine/report_definition.h"
#include "reportengine/report_query.h"
#include "reportengine/run_state.h"
#include "reportengine/saved_report.h"
#include "reportengine/selection_formula.h"
#include "reportengine/text_driver.h"

namespace reportengine {
namespace {

// Filled by JobSetExport and copied into each run, so a later change of the export leaves a
// running report alone.
struct ExportSettings {
    bool set = false;                   // an export was chosen
    ExportFormat format = ExportFormat::kHtml;
    std::string fileName;
    int linesPerPage = 66;
    std::shared_ptr<const MailDelivery> mail;  // set for the mail destination
};

// One open report, owned by the engine's table from JobOpen until CloseJob. The worker gets copies
// of the settings and shares only `run`, so the job can leave the table while its worker is still
// going.
struct Job {
    int16_t handle = 0;
    std::string reportPath;             // as JobOpen was given it
    ReportDefinition definition;
    // A saved report's rows: the job runs from them, its query is kept but
    // never checked or run and its formula is not applied.
    std::shared_ptr<const ReportDocument> saved;
    std::string query;
    std::string dataDirectory;          // current directory when the query was set
    std::vector<std::string> columns;   // the query's result columns
    std::string formula;
    std::string title;
    bool interactive = true;
    ExportSettings exportSettings;
    WindowOptions windowOptions;
    // Turns null by itself when the window is destroyed elsewhere, which is why the code tests it
    // before each use.
    QPointer<PreviewWindow> window;
    // Replaced by a fresh state at each start. Worker and job hold it jointly, so it outlives
    // whichever lets go first.
    std::shared_ptr<RunState> run = std::make_shared<RunState>();
    std::thread worker;
    int16_t errorCode = 0;
    std::string errorText;
};

// State shared by all calls of the process. It has no lock: the worker keeps to its RunConfig and
// RunState and does not reach in here.
struct Engine {
    bool open = false;
    std::map<int16_t, std::unique_ptr<Job>> jobs;
    int16_t lastHandle = 0;
    int16_t errorCode = 0;              // last error of a call without a job
    std::string errorText;
    std::map<uint32_t, std::string> texts;  // handed out by JobErrorText, JobGetTitle
    uint32_t lastText = 0;
    std::function<void()> runHook;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// Looks up without leaving an error or asking whether the engine is open, which suits calls that
// tolerate an unknown handle, such as JobCancel. Others go through UseJob.
Job* FindJob(int16_t handle) {
    Engine& e = TheEngine();
    auto it = e.jobs.find(handle);
    return it == e.jobs.end() ? nullptr : it->second.get();
}

// Records the error on the job, if there is one, and always on the engine too. The constant false
// lets a caller fail in one return statement.
bool Fail(Job* job, int16_t code, const std::string& text) {
    Engine& e = TheEngine();
    if (job) {
        job->errorCode = code;
        job->errorText = text;
    }
    e.errorCode = code;
    e.errorText = text;
    return false;
}

// The job for a call, or null after leaving the error for a bad handle.
Job* UseJob(int16_t handle) {
    if (!TheEngine().open) {
        Fail(nullptr, kErrorEngineNotOpen, "The report engine is not open.");
        return nullptr;
    }
    Job* job = FindJob(handle);
    if (!job) Fail(nullptr, kErrorBadJob, platform::Format("There is no report job %d.", handle));
    return job;
}

// Keeps a copy under a new number until TextFetch collects it or the engine closes. When the
// counter wraps round, 0 is skipped, so no text is ever handed out under it.
uint32_t StoreText(const std::string& text) {
    Engine& e = TheEngine();
    if (++e.lastText == 0) ++e.lastText;
    e.texts[e.lastText] = text;
    return e.lastText;
}

std::string CurrentDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// Stops at the first NUL or at the field's end, so a name that fills the whole field needs no
// terminator.
std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The flag is only a request. The join then blocks until the worker has noticed it and ended, and
// it must come before the job is destroyed, because destroying a joinable std::thread ends the
// program.
void StopWorker(Job& job) {
    job.run->cancel = true;
    if (job.worker.joinable()) job.worker.join();
}

void CloseJob(int16_t handle) {
    Engine& e = TheEngine();
    auto it = e.jobs.find(handle);
    if (it == e.jobs.end()) return;
    std::unique_ptr<Job> job = std::move(it->second);
    // The job leaves the table before the wait, so from here on its handle finds nothing. A
    // JobStart still in its event loop for this job relies on that to see that the job was closed.
    e.jobs.erase(it);
    StopWorker(*job);
    if (job->window) delete job->window.data();
}

// What a worker needs, copied so that it never touches the job.
struct RunConfig {
    ReportDefinition definition;
    std::shared_ptr<const ReportDocument> saved;
    std::string query;
    std::string dataDirectory;
    std::string formula;
    std::string title;
    ExportSettings exportSettings;
    std::function<void()> hook;
};

// Publishes the outcome of a run. The document is left null unless the run completed, so a failed
// or cancelled run offers none.
void FinishRun(RunState& run, int16_t state, int16_t code, const std::string& text,
               std::shared_ptr<const ReportDocument> document = nullptr) {
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        run.errorCode = code;
        run.errorText = text;
        run.document = std::move(document);
    }
    // The order matters: error and document are stored first, then the state, and `finished` last.
    // JobStart waits for `finished` and then reads the others, so setting it earlier could show it
    // a half-written result.
    run.state = state;
    run.finished = true;
}

// A saved report's rows as the run's document, under the run's title when
// one was set.
bool RunSavedRows(const RunConfig& config, RunState& run, ReportDocument* document, int16_t* code,
                  std::string* error) {
    *document = *config.saved;
    if (!config.title.empty()) document->title = config.title;
    // Every saved row counts as both read and selected, because no formula filters them: with 40
    // saved rows both counters show 40.
    run.rowsRead = document->rowCount;
    run.rowsSelected = document->rowCount;
    if (config.hook) config.hook();
    if (!run.cancel) return true;
    *code = kErrorCancelled;
    *error = "The report was cancelled.";
    return false;
}

// The worker thread's body: get the rows, write the export if one was chosen, mail it if asked,
// then publish the result. Each path ends in exactly one FinishRun, without which JobStart would
// wait forever. Both parameters are held by value, so closing the job cannot pull them away.
void RunReport(RunConfig config, std::shared_ptr<RunState> run) {
    ReportQuery request{config.definition, config.title, config.query, config.formula, config.dataDirectory};
    auto document = std::make_shared<ReportDocument>();
    int16_t code = 0;
    std::string error;
    bool ran = config.saved ? RunSavedRows(config, *run, document.get(), &code, &error)
                            : RunReportQuery(request, *run, config.hook, document.get(), &code, &error);
    if (!ran) return FinishRun(*run, code == kErrorCancelled ? kJobCancelled : kJobFailed, code, error);
    // A copy of its own, since a mail run redirects the file name into the staging folder below.
    ExportSettings out = config.exportSettings;
    MailStaging staging;  // a mail's export files, removed once it is sent
    if (out.mail) {
        if (!staging.Create(&error)) return FinishRun(*run, kJobFailed, kErrorExportWrite, error);
        out.fileName = staging.Path() + "/" + out.mail->fileName;
    }
    // Without an export this counts as written, and a run for the window alone goes straight on to
    // completion.
    bool written = !out.set || WriteExport(*document, out.format, out.fileName, out.linesPerPage, &error);
    if (!written) return FinishRun(*run, kJobFailed, kErrorExportWrite, error);
    if (out.mail && !SendReportMail(*out.mail, staging.Files(out.mail->fileName), run->cancel, &error)) {
        // Read once, so that the state and the error code agree even if a cancel arrives between
        // the two choices.
        bool cancelled = run->cancel;
        return FinishRun(*run, cancelled ? kJobCancelled : kJobFailed,
                         cancelled ? kErrorCancelled : kErrorMailNotSent, error);
    }
    FinishRun(*run, kJobCompleted, 0, "", std::move(document));
}

// False also when no Qt application exists; JobStart then waits by a plain join instead of an
// event loop.
bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool EngineOpen() {
    TheEngine().open = true;
    return true;
}

// Jobs go first, each waiting for its worker, and then the uncollected texts. The handle counters
// are not reset, so an engine opened again goes on numbering from where it was.
void EngineClose() {
    Engine& e = TheEngine();
    while (!e.jobs.empty()) CloseJob(e.jobs.begin()->first);
    e.texts.clear();
    e.open = false;
}

bool EngineMayClose() { return true; }

// Returns the new job's handle, or 0 on failure with the error left on the engine, as there is no
// job to hold it. A handle is taken only after the file has parsed, so failures use none up.
int16_t JobOpen(const char* reportPath) {
    Engine& e = TheEngine();
    if (!e.open) {
        Fail(nullptr, kErrorEngineNotOpen, "The report engine is not open.");
        return 0;
    }
    std::string path = reportPath ? reportPath : "";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(nullptr, kErrorReportFile, "Cannot open the report file " + path + ".");
        return 0;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto job = std::make_unique<Job>();
    std::string error;
    bool parsed;
    // A file with saved rows brings its own definition along. Setting `saved` is what later makes
    // the job skip the query check, the column check and the query run.
    if (HoldsSavedRows(text.str())) {
        auto saved = std::make_shared<ReportDocument>();
        parsed = ParseSavedReport(text.str(), saved.get(), &error);
        job->definition = saved->definition;
        job->saved = std::move(saved);
    } else {
        parsed = ParseReportDefinition(text.str(), &job->definition, &error);
    }
    if (!parsed) {
        Fail(nullptr, kErrorReportDefinition, path + ": " + error);
        return 0;
    }
    // Handles run 1..32767 and skip any still in use.
    do {
        // After 32767 comes 1 again, which keeps 0 free as the failure result and the number
        // within int16_t.
        e.lastHandle = e.lastHandle >= 32767 ? 1 : static_cast<int16_t>(e.lastHandle + 1);
    } while (e.jobs.count(e.lastHandle));
    job->handle = e.lastHandle;
    job->reportPath = path;
    int16_t handle = job->handle;
    e.jobs[handle] = std::move(job);
    return handle;
}

void JobClose(int16_t job) { CloseJob(job); }

void JobRelease(int16_t job) { CloseJob(job); }

// Prepares the query at once, so errors show here and the result columns are known to JobCheck.
// Query, directory and columns are stored together only after success; a refused query leaves the
// earlier three in place.
bool JobSetQuery(int16_t handle, const char* sql) {
    Job* job = UseJob(handle);
    if (!job) return false;
    std::string query = sql ? sql : "";
    if (job->saved) {
        // Runs from its saved rows: nothing to check against a data source.
        job->query = query;
        return true;
    }
    TextDriver driver;
    // Remembered with the query, so the run reads from the directory it was checked in even if the
    // process changes directory before JobStart.
    std::string directory = CurrentDirectory();
    std::string error;
    if (!driver.Open(directory, &error)) return Fail(job, kErrorDataSource, error);
    std::vector<std::string> columns;
    if (!driver.Prepare(query, &columns, &error)) return Fail(job, kErrorQuery, error);
    job->query = query;
    job->dataDirectory = directory;
    job->columns = columns;
    return true;
}

// Stored unchecked; a syntax error or unknown column comes to light in JobCheck, which JobStart
// also calls.
bool JobSetSelectionFormula(int16_t handle, const char* formula) {
    Job* job = UseJob(handle);
    if (!job) return false;
    job->formula = formula ? formula : "";
    return true;
}

bool JobCheck(int16_t handle) {
    Job* job = UseJob(handle);
    if (!job) return false;
    SelectionFormula formula;
    std::string error;
    if (!formula.Parse(job->formula, &error)) return Fail(job, kErrorFormula, "Selection formula: " + error);
    // Column names can be checked only against a prepared query. Without one, or with saved rows,
    // parsing the formula is the whole check.
    if (!job->query.empty() && !job->saved && !formula.Bind(job->columns, &error))
        return Fail(job, kErrorFormula, "Selection formula: " + error);
    return true;
}

// Gives the title from the report file, not one set by JobSetTitle. An empty title returns false
// without recording an error. The text itself is collected with TextFetch.
bool JobGetTitle(int16_t handle, uint32_t* textHandle, int16_t* length) {
    Job* job = UseJob(handle);
    if (!job || job->definition.title.empty()) return false;
    // Cut so that the length with its terminating NUL still fits int16_t: 32766 + 1 = 32767.
    std::string title = job->definition.title.substr(0, 32766);
    if (textHandle) *textHandle = StoreText(title);
    if (length) *length = static_cast<int16_t>(title.size() + 1);
    return true;
}

bool JobSetTitle(int16_t handle, const char* title) {
    Job* job = UseJob(handle);
    if (!job) return false;
    job->title = title ? title : "";
    return true;
}

void JobSetInteractive(int16_t handle, bool interactive) {
    if (Job* job = UseJob(handle)) job->interactive = interactive;
}

// Checks the caller's record and gathers the result in a local, which replaces the job's settings
// only at the end. Any refusal therefore leaves the previous export as it was.
bool JobSetExport(int16_t handle, const ExportRecord* record) {
    Job* job = UseJob(handle);
    if (!job) return false;
    // The size field must match exactly before any other field is read, since a caller with a
    // different record layout would have its bytes misread.
    if (!record || record->structSize != sizeof(ExportRecord))
        return Fail(job, kErrorArgument, "The export record is not valid.");
    std::string format = FixedText(record->formatDll, sizeof record->formatDll);
    std::string destination = FixedText(record->destinationDll, sizeof record->destinationDll);
    uint32_t type = record->formatType;
    bool toMail = platform::EqualsNoCase(destination, kMailDestinationModule);
    if (!toMail && !platform::EqualsNoCase(destination, "u2ddisk.dll"))
        return Fail(job, kErrorExportFormat, "The export destination " + destination + " is not available.");
    ExportSettings settings;
    settings.set = true;
    if (format.empty()) return Fail(job, kErrorExportFormat, "The export names no export format.");
    if (!FindExportFormat(format, type, &settings.format))
        return Fail(job, kErrorExportFormat,
                    platform::Format("The export format %s type %u is not available.", format.c_str(), type));
    // HTML takes its file name from its own format options; the other formats take theirs from the
    // disk destination's options.
    if (settings.format == ExportFormat::kHtml) {
        auto* options = static_cast<const HtmlOptions*>(ResolveAddress(record->formatOptions));
        if (!options || options->structSize != sizeof(HtmlOptions))
            return Fail(job, kErrorArgument, "The HTML export options are missing.");
        settings.fileName = AddressedText(options->fileName);
    } else {
        if (settings.format == ExportFormat::kPaginatedText) {
            auto* options = static_cast<const PaginatedTextOptions*>(ResolveAddress(record->formatOptions));
            // These options are optional: a missing record, a wrong size or a line count of 0
            // keeps the default of 66.
            if (options && options->structSize == sizeof(PaginatedTextOptions) && options->linesPerPage > 0)
                settings.linesPerPage = options->linesPerPage;
        }
        if (!toMail) {
            auto* disk = static_cast<const DiskOptions*>(ResolveAddress(record->destinationOptions));
            if (!disk || disk->structSize != sizeof(DiskOptions))
                return Fail(job, kErrorArgument, "The disk destination options are missing.");
            settings.fileName = AddressedText(disk->fileName);
        }
    }
    if (toMail) {
        // The export is written into a private folder and mailed from there.
        auto delivery = std::make_shared<MailDelivery>();
        int16_t code = 0;
        std::string error;
        if (!PrepareMailDelivery(*record, job->reportPath, delivery.get(), &code, &error))
            return Fail(job, code, error);
        // Replaces any name from the HTML options. RunReport later puts the staging folder in
        // front of the delivery's name.
        settings.fileName = delivery->fileName;
        settings.mail = std::move(delivery);
    }
    if (settings.fileName.empty()) return Fail(job, kErrorArgument, "The export file name is empty.");
    job->exportSettings = settings;
    return true;
}

bool JobShowInWindow(int16_t handle, const char* title, int32_t, int32_t, int32_t, int32_t, uint32_t,
                     void*) {
    Job* job = UseJob(handle);
    if (!job) return false;
    // Widgets need a QApplication, not just a QCoreApplication, and may be used only on its
    // thread.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !OnGuiThread())
        return Fail(job, kErrorWindow, "The report window cannot be shown here.");
    if (!job->window) {
        // The callback captures the handle, not the job pointer, so a cancel from the window after
        // the job has closed finds no job and does nothing.
        int16_t jobHandle = job->handle;
        job->window = new PreviewWindow(QString::fromUtf8(title ? title : ""), job->windowOptions,
                                        [jobHandle] { JobCancel(jobHandle); });
    } else {
        job->window->setWindowTitle(QString::fromUtf8(title ? title : ""));
    }
    // Shows the job's current run, which may not have started yet; JobStart hands the window the
    // new state when it begins.
    job->window->SetRun(job->run);
    job->window->show();
    return true;
}

bool JobGetWindowOptions(int16_t handle, WindowOptions* options) {
    Job* job = UseJob(handle);
    if (!job) return false;
    // The first word carries the record's size and must be filled in by the caller even here,
    // before anything is written to the record.
    if (!options || options->words[0] != sizeof(WindowOptions))
        return Fail(job, kErrorArgument, "The window options record is not valid.");
    *options = job->windowOptions;
    return true;
}

bool JobSetWindowOptions(int16_t handle, const WindowOptions* options) {
    Job* job = UseJob(handle);
    if (!job) return false;
    if (!options || options->words[0] != sizeof(WindowOptions))
        return Fail(job, kErrorArgument, "The window options record is not valid.");
    // JobShowInWindow passes these on when it creates a window, so they need to be set before that
    // call.
    job->windowOptions = *options;
    return true;
}

bool JobSetZoom(int16_t handle, int16_t percent) {
    Job* job = UseJob(handle);
    if (!job) return false;
    if (!job->window) return Fail(job, kErrorWindow, "The report has no window.");
    // Both limits are allowed: 10 and 400 pass, 9 and 401 are refused.
    if (percent < 10 || percent > 400)
        return Fail(job, kErrorArgument, platform::Format("Zoom %d%% is outside 10%% to 400%%.", percent));
    job->window->SetZoom(percent);
    return true;
}

// Runs the report and returns only when it has ended, true if it completed. On the GUI thread
// events are still handled meanwhile, so other engine calls, even JobClose on this job, can happen
// inside this one.
bool JobStart(int16_t handle, int16_t) {
    Job* job = UseJob(handle);
    if (!job) return false;
    if (job->run->state == kJobRunning) return Fail(job, kErrorBusy, "The report is already running.");
    if (job->query.empty() && !job->saved) return Fail(job, kErrorQuery, "The report has no query.");
    if (!job->window && !job->exportSettings.set)
        return Fail(job, kErrorArgument, "The report has neither a window nor an export.");
    if (!JobCheck(handle)) return false;
    // An earlier run's thread may have ended without being joined, and assigning to a joinable
    // std::thread would end the program.
    if (job->worker.joinable()) job->worker.join();
    // A new state gives the run its own cancel flag and counters, so a cancel meant for the
    // previous run does not stop this one.
    job->run = std::make_shared<RunState>();
    // Set before the thread exists, so a second JobStart arriving through the event loop is
    // refused as busy.
    job->run->state = kJobRunning;
    std::shared_ptr<RunState> run = job->run;
    if (job->window) job->window->SetRun(run);
    RunConfig config{job->definition, job->saved,          job->query,          job->dataDirectory,
                     job->formula,    job->title,          job->exportSettings, TheEngine().runHook};
    job->worker = std::thread(RunReport, std::move(config), run);
    if (OnGuiThread()) {
        // Keep windows alive (and let a second run meet this busy job)
        // while the report runs.
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(10);
        // The worker never touches the loop; the timer looks at `finished` every 10 ms. A run that
        // ends just before exec() is caught at the next tick, so no wake-up can be lost.
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (run->finished) loop.quit();
        });
        timer.start();
        if (!run->finished) loop.exec();
    }
    // The job may have been closed while the loop ran.
    job = FindJob(handle);
    // Comparing the run as well as the handle matters because a closed job's number may already
    // belong to a new job. The old `job` pointer must not be used after the loop.
    if (!job || job->run != run) {
        while (!run->finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Fail(nullptr, kErrorCancelled, "The report was cancelled.");
    }
    // Off the GUI thread this join is the actual wait for the report; after the event loop it only
    // collects a thread that is done.
    if (job->worker.joinable()) job->worker.join();
    // Lets the window take up the final state now, before the caller gets its result.
    if (job->window) job->window->Poll();
    if (run->state == kJobCompleted) return true;
    // The error text is written by the worker under this mutex, so it is read under it too.
    std::lock_guard<std::mutex> lock(run->mutex);
    return Fail(job, run->errorCode, run->errorText);
}

// Only raises the flag and returns at once; the run ends when the worker next looks at it. An
// unknown handle is ignored without an error.
void JobCancel(int16_t handle) {
    if (Job* job = FindJob(handle)) job->run->cancel = true;
}

// Leaves no error of its own: a closed engine and an unknown handle are told apart by the result.
// `status` may be null when only the result is wanted.
int16_t JobStatus(int16_t handle, JobStatusRecord* status) {
    Engine& e = TheEngine();
    int16_t result = kNoJob;
    Job* job = e.open ? FindJob(handle) : nullptr;
    if (!e.open) {
        result = kEngineClosed;
    } else if (job) {
        result = job->run->state;
    }
    if (status) {
        *status = JobStatusRecord{};
        status->status = result;
        if (job) {
            status->rowsRead = static_cast<uint32_t>(job->run->rowsRead.load());
            status->rowsSelected = static_cast<uint32_t>(job->run->rowsSelected.load());
            // This is the last error of any call on the job, so it can be set although the run
            // itself went well.
            status->errorCode = job->errorCode;
            // There is no progress in between: 0 until the run has completed, then 100.
            status->percentDone = result == kJobCompleted ? 100 : 0;
        }
    }
    return result;
}

// An unknown handle gets the engine's last error, so a caller can pass the 0 from a failed JobOpen
// and learn why it failed.
int16_t JobErrorCode(int16_t handle) {
    Job* job = FindJob(handle);
    return job ? job->errorCode : TheEngine().errorCode;
}

// Stores a copy for TextFetch and gives its length with the terminating NUL, so an empty text
// reports 1. The cut keeps that length within int16_t.
bool JobErrorText(int16_t handle, uint32_t* textHandle, int16_t* length) {
    Job* job = FindJob(handle);
    std::string text = (job ? job->errorText : TheEngine().errorText).substr(0, 32766);
    if (textHandle) *textHandle = StoreText(text);
    if (length) *length = static_cast<int16_t>(text.size() + 1);
    return true;
}

// A text can be collected once. A refused call, with a null buffer or a length of 0 or less,
// leaves it stored for another try.
bool TextFetch(uint32_t textHandle, char* buffer, int16_t length) {
    Engine& e = TheEngine();
    auto it = e.texts.find(textHandle);
    if (it == e.texts.end() || !buffer || length <= 0) return false;
    platform::CopyCut(buffer, static_cast<size_t>(length), it->second);
    e.texts.erase(it);
    return true;
}

// Each JobStart copies the hook into its run, so a change affects later runs only. With saved rows
// it is called on the worker thread.
void SetRunHookForTesting(std::function<void()> hook) { TheEngine().runHook = std::move(hook); }

// The pointer is turned into a QWidget* before it becomes void*, so the caller must cast it back
// to exactly that type.
void* JobWindowForTesting(int16_t handle) {
    Job* job = FindJob(handle);
    return job ? static_cast<QWidget*>(job->window.data()) : nullptr;
}

}  // namespace reportengine
