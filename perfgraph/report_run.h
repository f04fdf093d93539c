// Running the current job through the report engine: to the preview window
// or to an export file under the web directory, closing the engine with
// its busy question, reporting failed engine steps, and the batch-mode
// message file "perfgraph.out".
//
// Messages go to message boxes in interactive mode and to perfgraph.out
// (the last message only) in batch mode.
#pragma once

#include <cstdint>
#include <string>

#include "monlog/log_file_set.h"
#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"

// The system's texts of a run.
constexpr const char kInvalidJobName[] = "Invalid job name: %s";
constexpr const char kMissingDataFile[] = "Missing or invalid qvnstats file: %s";
constexpr const char kNoData[] = "No data for this report!";
constexpr const char kWarningCaption[] = "Warning";
constexpr const char kReportErrorCaption[] = "Report Error";
constexpr const char kEngineBusyText[] =
    "The report engine is busy!\n No futher report jobs can start until the current report completes.";
constexpr const char kEngineBusyCaption[] = "Report Engine Busy";
constexpr const char kAbortQuestion[] =
    "The report engine is busy!\nClick 'Yes' to abort the current report process.";
constexpr const char kInvalidSearchText[] = "The search string contains invalid characters!\n";
constexpr const char kInvalidSearchCaption[] = "Error: 555:8";
constexpr const char kJobFailedCaption[] = "Report Job Failed. Error: %d:%d";
constexpr const char kDataAccessError[] = "Data Access Error";
constexpr const char kOutFileName[] = "perfgraph.out";

// The report definitions of the Report Type list: 100 places, the first
// eight fixed; the job properties window appends the files it finds.
constexpr int kReportTableSize = 100;
struct ReportType {
    std::string listText;
    std::string fileName;
};
extern ReportType reportTable[kReportTableSize];
extern int reportTableCount;   // 8 at start

// The engine job of the last run; 0 before the first. Process-wide.
extern int16_t jobHandle;

// Runs the job `name` (loaded first when not empty; job.jobName is left as
// it is) or the current settings: data file check and merge, query and
// formula, then preview (interactive mode, exportFormat 0) or export. A
// saved report (export format 3) skips the data file steps: the engine
// runs it from the rows saved in it, and its title keeps its period.
// False when the job name is invalid or there is no data, else true.
// Leaves the installation directory as the current directory.
bool RunJob(JobSettings& job, const ProgramSettings& program, LogFileSet& fileSet,
            const std::string& name);

// Shows the report in the engine's window. True when it is showing, or the
// run was refused as busy or ended by the selection text check; false
// after a reported failure.
bool PreviewReport(JobSettings& job, const ProgramSettings& program, bool interactive,
                   const std::string& reportPath, const std::string& query,
                   const std::string& formula, int zoomPercent);

// Exports the report to "<webDir>/Reports/...". Always false. In batch mode
// the engine is closed afterwards; in interactive mode it stays open.
bool ExportReport(JobSettings& job, const ProgramSettings& program, bool interactive,
                  const std::string& reportPath, const std::string& query,
                  const std::string& formula);

// Closes the engine; a running job is abandoned only when the user agrees
// (interactive) and the engine allows it. True when the engine was closed.
bool CloseEngine(bool interactive, const ProgramSettings& program);

// Reports the failed engine step `step` of `job`.
void ReportEngineError(int16_t job, bool interactive, int step, const ProgramSettings& program);

// Replaces "<installDir>/perfgraph.out" by the text and a line feed;
// nothing when it cannot be written.
void WriteOutFile(const ProgramSettings& program, const std::string& text);

// The report file of a run: `reportFile` in the installation directory, or
// as it is when it is an absolute path (a saved report under Reports).
std::string ReportPath(const std::string& installDir, const std::string& reportFile);

// False for a saved report, which runs from its own rows; true for a
// report definition (and for a file that cannot be read: the engine then
// says why).
bool NeedsDataFile(const std::string& reportPath);

// The title of a run: "<name>: <start> - <end>" (an empty date shows as
// "n/a"), or "<name>: All Dates" when both dates are empty; at most 500
// characters. `reportTitle` is cut at its first ":" first.
std::string RunTitle(const std::string& reportTitle, const std::string& rangeStart,
                     const std::string& rangeEnd);
