// The report engine: opens report definitions as jobs, runs them over the
// data of the text driver on a worker thread, and shows the result in a
// preview window or exports it to a file. These are the operations PerfGraph
// calls, each under its name; job handles are 16-bit numbers, 0 meaning
// none. Call them from one thread (the GUI thread when there is one).
//
// A job's life: JobOpen (reads the definition) -> JobSetQuery (SQL over the
// files of the current directory's schema.ini) -> JobSetSelectionFormula ->
// JobSetTitle -> JobShowInWindow or JobSetExport -> JobStart -> JobClose.
// Every failing call leaves an error code (above 0) and a text that
// JobErrorCode and JobErrorText give back for that job (for job 0: the last
// error of a call that had no job, such as a failed JobOpen).
#pragma once

#include <cstdint>
#include <functional>

#include "reportengine/engine_records.h"

namespace reportengine {

// JobStatus results.
constexpr int16_t kEngineClosed = -1;  // the engine is not open
constexpr int16_t kNoJob = 0;          // no job with this handle
constexpr int16_t kJobNotStarted = 1;
constexpr int16_t kJobRunning = 2;
constexpr int16_t kJobCompleted = 3;
constexpr int16_t kJobFailed = 4;
constexpr int16_t kJobCancelled = 5;

// Error codes.
constexpr int16_t kErrorEngineNotOpen = 501;
constexpr int16_t kErrorBadJob = 502;
constexpr int16_t kErrorReportFile = 503;       // definition cannot be read
constexpr int16_t kErrorReportDefinition = 504; // definition malformed
constexpr int16_t kErrorDataSource = 505;       // schema.ini missing or malformed
constexpr int16_t kErrorQuery = 506;            // SQL refused
constexpr int16_t kErrorFormula = 507;          // selection formula does not parse
constexpr int16_t kErrorDataFile = 508;         // bad data file
constexpr int16_t kErrorExportFormat = 509;     // format or destination not available
constexpr int16_t kErrorExportWrite = 510;      // export file not written
constexpr int16_t kErrorCancelled = 511;
constexpr int16_t kErrorWindow = 512;           // no window can be shown
constexpr int16_t kErrorBusy = 513;             // the job is running
constexpr int16_t kErrorArgument = 514;
constexpr int16_t kErrorMailSettings = 515;     // mail server settings missing or unusable
constexpr int16_t kErrorMailNotSent = 516;      // the mail server refused the mail or was not reached

// Opens the engine (again: no change). True when ready.
bool EngineOpen();
// Stops and closes every job (and its window) and closes the engine.
void EngineClose();
// True when the engine can be closed while a job runs (a running job is
// then stopped at its next check).
bool EngineMayClose();

// Opens the report definition file; the job handle, 0 on failure. A saved
// report (saved_report.h, the u2fcr.dll export) opens as a job that runs
// from the rows saved in it: it needs no query, data source or data file,
// and a damaged one fails here like a malformed definition (504).
int16_t JobOpen(const char* reportPath);
// Stops the job if it runs, closes its window and forgets it.
void JobClose(int16_t job);
// Abandons a busy job: like JobClose.
void JobRelease(int16_t job);

// Runs the report and waits for it: true when the output (window content
// or export file) was produced. While it waits the Qt event loop keeps
// running, so windows repaint, JobCancel can be called and a second run
// meets the busy job. `waitMode` is kept for the caller's habit (1).
bool JobStart(int16_t job, int16_t waitMode);
// Asks a running job to stop; it ends as cancelled.
void JobCancel(int16_t job);
// The job's state (above) and, when `status` is not null, its progress.
int16_t JobStatus(int16_t job, JobStatusRecord* status);

// The SQL text of the job: checked at once against the tables of
// "schema.ini" in the current directory (the data directory of the run).
// A saved report keeps the text unchecked and never runs it.
bool JobSetQuery(int16_t job, const char* sql);
// Stores the selection formula; JobCheck parses it.
bool JobSetSelectionFormula(int16_t job, const char* formula);
// False when the selection formula does not parse or names a field the
// query does not give. A saved report's rows were selected when it was
// saved: its formula must parse but is not applied.
bool JobCheck(int16_t job);

// The definition's title as a text handle for TextFetch; false when it has
// none.
bool JobGetTitle(int16_t job, uint32_t* textHandle, int16_t* length);
bool JobSetTitle(int16_t job, const char* title);

bool JobSetExport(int16_t job, const ExportRecord* record);
void JobSetInteractive(int16_t job, bool interactive);

// The preview window: created and shown at once (it shows progress until
// JobStart has produced the pages). Position and style values are taken as
// the caller's wish; the window is a top-level window of its own.
bool JobShowInWindow(int16_t job, const char* title, int32_t left, int32_t top, int32_t width,
                     int32_t height, uint32_t style, void* parent);
bool JobGetWindowOptions(int16_t job, WindowOptions* options);
bool JobSetWindowOptions(int16_t job, const WindowOptions* options);
// Zoom of the job's window in percent (10..400); false without a window.
bool JobSetZoom(int16_t job, int16_t percent);

int16_t JobErrorCode(int16_t job);
// The error text as a text handle and its length (with the ending zero).
bool JobErrorText(int16_t job, uint32_t* textHandle, int16_t* length);
// Copies a text handed out by JobErrorText or JobGetTitle into `buffer` of
// `length` bytes (cut and zero-terminated); the handle is then spent.
bool TextFetch(uint32_t textHandle, char* buffer, int16_t length);

// For tests: called on the worker thread when a run has loaded its data,
// before it summarises it; lets a test hold a job in the running state.
void SetRunHookForTesting(std::function<void()> hook);

// The preview window of a job (a QWidget*), null when it has none.
void* JobWindowForTesting(int16_t job);

}  // namespace reportengine
