// qvnstat's command line and run.
#include "statrpt/stat_driver.h"

#include <algorithm>

#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "statrpt/daily_report.h"
#include "statrpt/stat_export.h"
#include "statrpt/stat_log_reader.h"
#include "statrpt/stat_tally.h"
#include "statrpt/weekday_report.h"

// Turns the command line into a StatRun, settles which log to read, fills a StatTally from it and
// prints the chosen report. RunQvnstat drives the steps in a fixed order: options, defaults,
// period check, merge of the default log, reading, report. The StatRun passes through them all and
// carries the failure text that is printed before a return of 1. The sort direction travels
// outside it, in the global sortAscending.
const char kStatUsageText[] =
    "Qvnstat.exe\n"
    "\n"
    "Description:\n"
    "  Qvnstat is a Quorvane utility used to generate performance reports\n"
    "  from Quorvane statlog data.\n"
    "\n"
    "Syntax:\n"
    "  qvnstat [-mmapname] [-ddevicename] [-syyyymmdd] [-eyyyymmdd] [-llogfile] [-rreport] \n"
    "          [-creport]\n"
    "\n"
    "Arguments:\n"
    "  -mmapname     Optional the name of the map to use as the basis for the report.\n"
    "                Can be a regular expression search string e.g local.*\n"
    "                Note: Free-text contains search when used with the \"cexport report\"\n"
    "  -ddevicename  Optional the name of the device to use as the basis for the report.\n"
    "                Can be a regular expression search string e.g router.*\n"
    "                Note: Free-text contains search when used with the \"cexport report\".\n"
    "  -tmap title   Optional the title to use at the top of the report.\n"
    "  -osort mode   Optionl sort order.\n"
    "                Valid values for sort mode:\n"
    "                  ascend  - Sort by device name in ascending order.\n"
    "                  descend - Sort by device name in descending order.\n"
    "  -syyyymmdd    Optional start date to use as the basis for the report.\n"
    "  -eyyyymmdd    Optional end date to use as the basis for the report.\n"
    "  -llogfile     Optional argument used to specify an alternate log file.\n"
    "  -rreport      Optional name of report to generate (default detail report).\n"
    "                Valid values for report:\n"
    "                  detail - generates a detailed summary report by device.\n"
    "                  dow    - generate a Day of the Week detailed report by device.\n"
    "                  export - generate a tab delimited output file of raw data.\n"
    "\n";

namespace {

constexpr char kLogSettingsKey[] = "SOFTWARE\\Keldane\\Quorvane\\LogSettings";
// A LogPath value longer than this makes the registry query fail, and ReadLogPath then returns
// false as if there were no value.
constexpr DWORD kLogPathRoom = 256;
constexpr char kEarliestDateText[] = "19800101";
constexpr char kLatestDateText[] = "20380101";

// Text shorter than the limit comes back whole, and an empty value stays empty.
std::string Cut(const std::string& text, size_t limit) { return text.substr(0, limit); }

// The date text bounded to the range the weekly files are merged for.
void BoundDateText(std::string& text, const char* whenShort) {
    // A missing or partial date widens the period instead of failing: "2001" becomes 19800101 as a
    // start and 20380101 as an end.
    if (text.size() < 8) text = whenShort;
    const int32_t date = platform::AtoL(text);
    // Read as a yyyymmdd number, a later date is a larger number, so plain comparison works:
    // 20991231 is cut back to 20380101.
    if (date > platform::AtoL(kLatestDateText)) text = kLatestDateText;
    if (date < platform::AtoL(kEarliestDateText)) text = kEarliestDateText;
}

// LogPath, or nothing when the key or the value cannot be read.
bool ReadLogPath(std::string& directory) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLogSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE data[kLogPathRoom] = {};
    // Goes in as the room in the buffer and comes back as the number of bytes in the value.
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    const LONG status = RegQueryValueExA(key, "LogPath", nullptr, &type, data, &size);
    // Closed before the status is looked at, so that a failed query does not leak the key.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    const char* text = reinterpret_cast<const char*>(data);
    // Registry strings may be stored with or without a final null, so the text ends at the first
    // null or after size bytes, whichever comes first.
    directory.assign(text, std::find(text, text + std::min<DWORD>(size, sizeof data), '\0'));
    return true;
}

// Deletes the temporary file a failed reader left, if it made one.
void DeleteTempFile(const StatRun& run, std::FILE* out) {
    // An empty tempPath means there is no temporary file to delete. A failed delete only prints a
    // message; the caller's exit code stays as it is.
    if (run.tempPath.empty()) return;
    if (std::remove(run.tempPath.c_str()) != 0) std::fprintf(out, "Could not delete %s\n", run.tempPath.c_str());
}

}  // namespace

OptionsOutcome ReadStatOptions(StatRun& run, const std::vector<std::string>& args,
                               std::string& invalidArgument) {
    for (const std::string& arg : args) {
        if (!arg.empty() && arg[0] == '?') return OptionsOutcome::usage;
        // Skips empty arguments and those without a switch character, so arg[0] is there to read
        // from here on.
        if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
        // A lone "-" or "/" gives the null character, which matches no case and ends as an invalid
        // argument.
        const char letter = arg.size() > 1 ? arg[1] : '\0';
        // The value starts right after the letter: "-s20010105" gives "20010105" and "-s" alone
        // gives an empty value. A repeated option replaces the earlier value.
        const std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
        switch (letter) {
        case '?': return OptionsOutcome::usage;
        case 'm': run.mapPattern = Cut(value, kPatternLimit); break;
        case 'd': run.devicePattern = Cut(value, kPatternLimit); break;
        case 't': run.title = Cut(value, kTitleLimit); break;
        case 'o': run.sortMode = Cut(value, kSortModeLimit); break;
        case 's':
            // Kept both as text and as a number: the text goes to the merge of the weekly files,
            // the number to the period check.
            run.startText = Cut(value, kDateTextLimit);
            run.startDate = platform::AtoL(run.startText);
            break;
        case 'e':
            run.endText = Cut(value, kDateTextLimit);
            run.endDate = platform::AtoL(run.endText);
            break;
        case 'l': run.logFileName = Cut(value, kLogNameLimit); break;
        case 'r': run.reportName = Cut(value, kReportNameLimit); break;
        default:
            invalidArgument = arg;
            return OptionsOutcome::invalid;
        }
    }
    return OptionsOutcome::run;
}

void ApplyStatDefaults(StatRun& run) {
    // Must come before the backslashes are replaced: "-mMain\Sub" gives the title "Main\Sub" but
    // the pattern "Main.Sub".
    if (run.title.empty()) run.title = Cut(run.mapPattern, kTitleLimit);
    if (!run.mapPattern.empty()) {
        std::replace(run.mapPattern.begin(), run.mapPattern.end(), '\\', '.');
    } else {
        // A "." matches any character in a regular expression, so no map is left out. The title is
        // set here even when -t gave one.
        run.mapPattern.assign(1, '.');
        run.title = "ALL Maps";
    }
    // Only ever clears the flag; ascending order relies on sortAscending being true beforehand.
    if (run.sortMode.find("descend") != std::string::npos) sortAscending = false;
}

void PrepareDefaultLog(StatRun& run, LogFileSet& logFiles) {
    // Only the texts are bounded. startDate and endDate keep the values from the options.
    BoundDateText(run.startText, kEarliestDateText);
    BoundDateText(run.endText, kLatestDateText);
    std::string outputName = kDefaultLogName;
    std::string directory;
    if (ReadLogPath(directory)) {
        // Written by hand, LogPath may use either separator.
        directory = platform::ToSlashes(directory);
        // The name is appended directly, with no separator put in between. Without LogPath this
        // branch is skipped and logFileName keeps the name the caller set.
        outputName = directory + kDefaultLogName;
        run.logFileName = outputName;
    }
    // Nothing is returned here; RunQvnstat looks at logFiles.mergeFailure afterwards.
    logFiles.MergeRange(outputName.c_str(), "ST", directory.c_str(), run.startText.c_str(),
                        run.endText.c_str());
}

int RunQvnstat(const std::vector<std::string>& args, LogFileSet& logFiles, std::FILE* out, std::FILE* err,
               size_t tallyMemory, size_t pipeBatch) {
    StatRun run;
    std::string invalidArgument;
    switch (ReadStatOptions(run, args, invalidArgument)) {
    case OptionsOutcome::usage:
        std::fputs(kStatUsageText, out);
        return 0;
    case OptionsOutcome::invalid:
        std::fprintf(out, "Invalid argument %s\n", invalidArgument.c_str());
        return 1;
    case OptionsOutcome::run:
        break;
    }
    ApplyStatDefaults(run);
    // An end date of 0 means none was given, so "-s20010105" alone passes. The check has to wait
    // until all options are read, since -e may come before -s.
    if (run.endDate != 0 && run.endDate < run.startDate) {
        std::fprintf(out, "Invalid date range Start=%ld End=%ld\n", static_cast<long>(run.startDate),
                     static_cast<long>(run.endDate));
        return 1;
    }
    if (run.endDate == 0) run.endDate = kOpenEndDate;
    // Without a start date there is nothing to check the records against.
    run.startCheckPending = run.startDate != 0;
    run.firstRecordPending = true;
    run.reportDateText = platform::AscTimeText(platform::LocalTime(platform::Now()));

    // A search within the name, so a full path to the merged file asks for the merge too. The
    // directory given with -l is then dropped; LogPath decides the place.
    if (run.logFileName.empty() || run.logFileName.find("qvnstats.tab") != std::string::npos ||
        run.logFileName.find(kDefaultLogName) != std::string::npos) {
        run.logFileName = kDefaultLogName;
        PrepareDefaultLog(run, logFiles);
        // A merged file left short would make a report that leaves samples
        // out without a word: that is a failure, not a report.
        if (!logFiles.mergeFailure.empty()) {
            AppendFailure(run, logFiles.mergeFailure);
            std::fprintf(out, "%s", run.failureText.c_str());
            return 1;
        }
    } else {
        run.logFileName = platform::ToSlashes(run.logFileName);
    }
    // A FIFO would hold the reader until some writer came, a directory or a
    // device is no log: only a regular file is read.
    if (platform::PathExists(run.logFileName) && !platform::FileExists(run.logFileName)) {
        AppendFailure(run, platform::Format("Failed to read %s\n", run.logFileName.c_str()));
        std::fprintf(out, "%s", run.failureText.c_str());
        return 1;
    }

    StatTally tally(ReportKindOf(run.reportName), tallyMemory);
    // The whole log is read before any report line is written, so a failed read prints its message
    // and no partial report.
    if (ReadStatLog(run, run.logFileName, tally, pipeBatch) != 0) {
        DeleteTempFile(run, out);
        std::fprintf(out, "%s", run.failureText.c_str());
        return 1;
    }
    std::fflush(out);
    int failed = 0;
    // Each writer returns nonzero on failure, and the text printed for it below comes from
    // run.failureText.
    switch (tally.Kind()) {
    case StatReportKind::daily: failed = WriteDailyReport(run, tally, out, err); break;
    case StatReportKind::exportLines: failed = WriteStatExport(run, tally, out); break;
    case StatReportKind::weekday: failed = WriteWeekdayReport(run, tally, out); break;
    case StatReportKind::none:
        // Closed before it is removed, because Windows refuses to delete a file that is still open
        // in the usual way. This path returns 1 without a message.
        tally.CloseFile();
        std::remove(run.tempPath.c_str());
        return 1;
    }
    if (failed) {
        std::fprintf(out, "%s", run.failureText.c_str());
        return 1;
    }
    return 0;
}
