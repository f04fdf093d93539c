// qvnrpt's command line and run.
#include "eventrpt/driver.h"

#include <cstring>
#include <string>

#include "eventrpt/detail_report.h"
#include "eventrpt/event_log.h"
#include "eventrpt/summary_report.h"
#include "monlog/log_file_set.h"
#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/registry.h"
#include "platform/text.h"

// The extern declaration in driver.h gives this const pointer external linkage. Without that
// include it would be private to this file, and other users of it would not link.
const char* const kUsageText =
    "qvnrpt.exe\n"
    "\n"
    "Description:\n"
    "  qvnrpt is a Quorvane utility used to generate reports\n"
    "  from Quorvane log data.\n"
    "\n"
    "Syntax:\n"
    "  qvnrpt -mmapname [-tmap title] [-osort mode] [-syyyymmdd] [-eyyyymmdd] [-llogfile] "
    "[-rreport] \n"
    "\n"
    "Arguments:\n"
    "  -mmapname     The name of the map to use as the basis for the report.\n"
    "                Must be the full pathname of the map.\n"
    "                NOTE: Must be enclosed in quotes, if the name contains a space.\n"
    "  -tmap title   optional title to use at the top of the report\n"
    "                default use mapname\n"
    "  -osort mode   optionl sort order\n"
    "                valid values for sort mode:\n"
    "                ascend - Sort by device name in ascending order\n"
    "                descend - Sort by device name in descending order\n"
    "                score  - Sort by device in score order. Score is determined\n"
    "                         by the sum of polls missed.\n"
    "  -syyyymmdd    optional start date to use as the basis for the report\n"
    "  -eyyyymmdd    optional end date to use as the basis for the report\n"
    "  -llogfile     optional argument used to specify an alternate log file\n"
    "  -rreport      optional name of report to generate (default detail report)\n"
    "                valid values for report:\n"
    "                detail - generates a detailed summary report by device for\n"
    "                         all events in a given mapname for the specified period\n"
    "                summary - generates a summary report by device for\n"
    "                         all events in a given mapname for the specified period\n"
    "                export - generate a tab delimited output file of raw data.\n"
    "\n"
    "Return codes:\n"
    "  This program returns 1 if it performed at least one of the request\n"
    "  operations and returns 0 if it failed.\n";

namespace {
constexpr char kMissingMap[] = "Mandatory argument missing -mmapname\n";
constexpr char kLogSettingsKey[] = "SOFTWARE\\Keldane\\Quorvane\\LogSettings";
constexpr char kMergedLog[] = "QVNEvent.log";
// LimitDateText repeats these two limits as numbers, so a changed limit has to be changed in both
// places.
constexpr char kEarliestDate[] = "19800101";
constexpr char kLatestDate[] = "20380101";

// Exit codes are 0 and 1, so -1 can mean "no exit yet" without clashing with either.
enum { kDone = -1 };

// Reads one argument into the run. Returns kDone to go on, else the exit code.
int ReadArgument(const std::string& arg, ReportRun& run, std::FILE* out) {
    // Empty arguments, and below those without a leading '-' or '/', are skipped without a
    // message. Only an unknown letter after the dash or slash is an error.
    if (arg.empty()) return kDone;
    if (arg[0] == '?') {
        std::fputs(kUsageText, out);
        return 0;
    }
    if (arg[0] != '-' && arg[0] != '/') return kDone;
    // A lone "-" gets the letter '\0', which no case takes, so it ends as an invalid argument.
    char letter = arg.size() > 1 ? arg[1] : '\0';
    // The value starts right after the letter: "-s20010307" gives "20010307". A value in the next
    // argument is not picked up.
    std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
    switch (letter) {
        case 'm': run.mapName = CutText(value, kMapNameLimit); break;
        case 't': run.reportTitle = CutText(value, kTitleOptionLimit); break;
        case 'o': run.sortMode = CutText(value, kSortModeLimit); break;
        case 's':
            // The date is kept twice: the number filters the log lines in LogNormaliser::Piece,
            // the text chooses the weekly files to merge. PrepareEventLog limits only the text.
            run.startDate = platform::AtoL(value);
            run.startText = CutText(value, kDateTextLimit);
            break;
        case 'e':
            run.endDate = platform::AtoL(value);
            run.endText = CutText(value, kDateTextLimit);
            break;
        case 'l': run.logPath = CutText(platform::ToSlashes(value), kLogPathLimit); break;
        case 'r': run.reportName = CutText(value, kReportNameLimit); break;
        case 'd': break;  // accepted, without effect
        case '?': std::fputs(kUsageText, out); return 0;
        default:
            std::fprintf(out, "Invalid argument %s\n", arg.c_str());
            return 1;
    }
    return kDone;
}

// A date text shorter than eight characters gets `fallback`; one whose
// number lies outside 19800101-20380101 is moved to that limit.
void LimitDateText(std::string& text, const char* fallback) {
    // This has to come before the number is read. A missing end date reads as 0, and the lower
    // limit below would then turn it into 19800101 instead of the late fallback.
    if (text.size() < 8) text = fallback;
    int32_t date = platform::AtoL(text);
    if (date > 20380101) text = kLatestDate;
    if (date < 19800101) text = kEarliestDate;
}

// The name may stand anywhere in the path and its letter case counts. ReportProgram then drops the
// given path and reads the merged log, so "D:/old/quorvane.log" selects the merged log too.
bool UsesDefaultLog(const std::string& logPath) {
    return logPath.empty() || logPath.find("quorvane.log") != std::string::npos ||
           logPath.find("quorvane.tab") != std::string::npos;
}

// Normalises the log straight into the detail report or the summary and
// prints it; the exit code.
int OnePassReport(ReportRun& run, std::FILE* out) {
    // One local-time breakdown serves the whole pass, which turns every stamp into a time with it.
    struct tm templ = platform::LocalTime(platform::Now());
    int result;
    if (run.reportName == "detail") {
        DetailReportPass pass(run, templ);
        // Normalising hands each record to the pass and fills the run's device list, period and
        // flags. Print reads those, so it can only follow a normalising that succeeded.
        if (NormaliseLogInto(run, run.logPath, pass) != 0) {
            std::fputs(run.failureText.c_str(), out);
            return 1;
        }
        // Print returns true for success here, while the summary's returns 0 for success. The
        // result is turned round so that both branches share the check below.
        result = pass.Print(out) ? 0 : 1;
        if (result != 0)
            AppendFailure(run, platform::Format("Failed to read %sqvn*\n",
                                                platform::TempDirectory().c_str()));
    } else {
        // ReportProgram calls this function for "detail" and "summary" only, so whatever is not
        // "detail" is the summary.
        SummaryReportPass pass(run, templ);
        if (NormaliseLogInto(run, run.logPath, pass) != 0) {
            std::fputs(run.failureText.c_str(), out);
            return 1;
        }
        result = pass.Print(out);
    }
    if (result != 0) {
        std::fputs(run.failureText.c_str(), out);
        return 1;
    }
    return 0;
}

// The path stays empty when the log could not be opened or no temporary file was made; then there
// is nothing to delete.
void DeleteRecordFile(const ReportRun& run, std::FILE* out) {
    if (!run.tempPath.empty() && std::remove(run.tempPath.c_str()) != 0)
        std::fprintf(out, "Could not delete %s\n", run.tempPath.c_str());
}
}  // namespace

void TakeRunStart(ReportRun& run, time_t now) {
    struct tm local = platform::LocalTime(now);
    run.todayText = platform::FormatTime("%Y%m%d", local);
    // Hour and minute feed AsOfStamp, which uses them unless the end date lies before today.
    run.nowHour = platform::AtoL(platform::FormatTime("%H", local));
    run.nowMinute = platform::AtoL(platform::FormatTime("%M", local));
}

int PrepareEventLog(ReportRun& run, LogFileSet& logs, time_t now) {
    TakeRunStart(run, now);
    LimitDateText(run.startText, kEarliestDate);
    LimitDateText(run.endText, kLatestDate);

    // Without the key or its LogPath value run.logPath keeps what the caller put there, a bare
    // file name and so relative to the current directory.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLogSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        BYTE data[256];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegQueryValueExA(key, "LogPath", nullptr, &type, data, &size) == ERROR_SUCCESS) {
            // A registry string may be stored with or without its terminating zero. Taking exactly
            // `size` bytes and then cutting at the first zero handles both.
            std::string value(reinterpret_cast<const char*>(data), size);
            value.resize(std::strlen(value.c_str()));
            run.logDirectory = CutText(value, kLogDirectoryLimit);
            // No separator is added, so LogPath has to end in one: "/logs/" gives
            // "/logs/QVNEvent.log".
            run.logPath = run.logDirectory + kMergedLog;
        } else {
            run.logDirectory.clear();
        }
        RegCloseKey(key);
    }
    logs.MergeRange(run.logPath.c_str(), "EV", run.logDirectory.c_str(), run.startText.c_str(),
                    run.endText.c_str());
    // The result says nothing about the merge. ReportProgram looks at logs.mergeFailure for that.
    return 1;
}

int ReportProgram(int argc, const char* const* argv, ReportRun& run, LogFileSet& logs,
                  std::FILE* out) {
    if (argc < 2) {
        std::fputs(kMissingMap, out);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        // The first argument that yields an exit code ends the run, so arguments after "-?" or an
        // invalid one are not looked at.
        int code = ReadArgument(argv[i] ? argv[i] : "", run, out);
        if (code != kDone) return code;
    }
    if (run.mapName.empty()) {
        std::fputs(kMissingMap, out);
        return 1;
    }
    // An end date of 0 means none was given, so this check must come before the 0 is replaced
    // below. A start of 20010310 with an end of 20010309 is refused.
    if (run.endDate != 0 && run.endDate < run.startDate) {
        std::fprintf(out, "Invalid date range Start=%ld End=%ld\n", static_cast<long>(run.startDate),
                     static_cast<long>(run.endDate));
        return 1;
    }
    // Above every yyyymmdd date, so Piece drops no line for being too late.
    if (run.endDate == 0) run.endDate = 99999999;
    // The filter skips lines only until the first one on or after the start date; Piece then
    // switches it off, and an older line further down is kept.
    run.startFilterActive = run.startDate != 0;
    if (run.reportTitle.empty()) run.reportTitle = CutText(run.mapName, kReportTitleLimit);
    if (run.sortMode.find("descend") != std::string::npos ||
        run.sortMode.find("score") != std::string::npos)
        sortAscending = false;
    // Piece replaces startDate with the date of the first line it accepts: with -s20010307 and a
    // first line of 20010308, the period starts on 20010308. The filter flag above must therefore
    // be set from the typed date first.
    run.firstRecordPending = true;
    // The report date and the run's start come from this one moment, so they cannot fall on
    // different days around midnight.
    time_t now = platform::Now();
    run.reportDateText = platform::AscTimeText(platform::LocalTime(now));

    if (UsesDefaultLog(run.logPath)) {
        run.logPath = kMergedLog;
        PrepareEventLog(run, logs, now);
        // A merged file left short would make a report that leaves events
        // out without a word: that is a failure, not a report.
        if (!logs.mergeFailure.empty()) {
            AppendFailure(run, logs.mergeFailure);
            std::fputs(run.failureText.c_str(), out);
            return 1;
        }
    } else {
        // An alternate log still counts open outages up to the end day or
        // up to now (see AsOfStamp).
        TakeRunStart(run, now);
    }

    // The detail report and the summary take each record as normalising
    // makes it; only the export (and an unknown report name, which ends
    // after normalising) goes through the record file.
    if (run.reportName == "detail" || run.reportName == "summary") return OnePassReport(run, out);

    // NormaliseLog creates the record file, stores its name in run.tempPath and has closed it by
    // the time it returns, also on failure.
    if (NormaliseLog(run, run.logPath) != 0) {
        DeleteRecordFile(run, out);
        std::fputs(run.failureText.c_str(), out);
        return 1;
    }
    if (run.reportName == "export") {
        if (ExportRecords(run, out) != 0) {
            std::fputs(run.failureText.c_str(), out);
            return 1;
        }
        return 0;
    }
    // Only an unknown report name gets here. Its records are not wanted, and the exit code is that
    // of a failure.
    std::remove(run.tempPath.c_str());
    return 1;
}
