// The reference qvnstat: temporary record file, one scan of it per device.
#include "statrpt/stat_reference.h"

#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "statrpt/daily_report.h"
#include "statrpt/pattern.h"
#include "statrpt/stat_driver.h"
#include "statrpt/weekday_report.h"

namespace reference {

namespace {

// Turns a statistics log into one report in two phases: ReadStatLog filters the log into a
// temporary file, then the report chosen by name reads that file again for each device. StatRun
// carries everything between the phases: the period, the pending flags, the device names, the
// temporary path and the failure text. ReadStatLog must succeed first, because it sets the path
// and the names that the reports loop over. ReadTempFile deletes the file after a report, so one
// run of the reader serves one report.
constexpr size_t kDeviceListFull = 15900;
constexpr char kOverflowText[] = "Buffer overflow. Stat log file to large!";

// Used as a printf format with the device name for %s, so a literal percent sign must stay
// doubled.
constexpr char kDailyColumns[] =
    "\n%s\n                   AvgRTT   AvgMaxRTT   StdDeviation  AvgMinRTT  %%Missed  Samples\n";
constexpr char kWeekdayColumns[] =
    "\n%s\n              AvgRTT AvgMaxRTT StdDeviation  AvgMinRTT  %%Missed  SampleDays Samples\n";

// `at` never passes the end of the line, so a call after the last field yields an empty text. With
// `emptyWithoutTab`, a last field that no tab ends counts as missing: in "20240105\t1230" the time
// is still read as 1230, but the map name is empty.
std::string NextField(const std::string& line, size_t& at, bool emptyWithoutTab) {
    size_t tab = line.find('\t', at);
    std::string field;
    if (tab == std::string::npos) {
        if (!emptyWithoutTab) field = line.substr(at);
        at = line.size();
    } else {
        field = line.substr(at, tab - at);
        at = tab + 1;
    }
    return field;
}

void DeleteTempFile(const StatRun& run, std::FILE* out) {
    if (run.tempPath.empty()) return;
    if (std::remove(run.tempPath.c_str()) != 0) std::fprintf(out, "Could not delete %s\n", run.tempPath.c_str());
}

}  // namespace

bool ReadLinePiece(std::FILE* file, std::string& piece) {
    char buffer[kLinePieceLimit + 1];
    // fgets keeps one byte for the NUL, so a line of 3000 bytes including its line feed comes as
    // pieces of 2047 and 953 bytes.
    if (!std::fgets(buffer, sizeof buffer, file)) return false;
    piece.assign(buffer);
    return true;
}

int FilterStatLine(StatRun& run, const std::string& piece, std::string& record) {
    record.clear();
    std::string line = piece;
    CutLineEnd(line);
    if (line.find('\t') == std::string::npos) return 0;

    size_t at = 0;
    const int32_t date = platform::AtoL(NextField(line, at, false));

    // The start check ends for good at the first line that passes it. With a start of 20240110, a
    // line of 20240108 is skipped and one of 20240112 passes; a later line of 20240109 is then no
    // longer held back.
    if (run.startCheckPending) {
        if (date < run.startDate) return 0;
        run.startCheckPending = false;
    }
    // The period shown as start becomes the date of that first line, here 20240112. This happens
    // before the map and device are compared, so a line of another map can set it.
    if (run.firstRecordPending) {
        run.firstRecordPending = false;
        run.startDate = date;
    }
    if (run.startDate == 0) run.startDate = date;
    if (date > run.endDate) return 0;
    // Follows file order, not the highest date, and also counts lines that the map or device
    // pattern then rejects.
    run.lastDate = date;

    const std::string timeField = NextField(line, at, false);
    // Only the first four characters count: "123045" gives 1230.
    const int32_t time = platform::AtoLN(timeField.c_str(), 4);

    const std::string mapName = NextField(line, at, true).substr(0, kNameLimit);
    if (!PatternSearch(mapName.c_str(), run.mapPattern.c_str(), false, true)) return 0;

    const std::string device = NextField(line, at, true).substr(0, kNameLimit);
    if (run.devicePattern.empty()) run.devicePattern.assign(1, '.');
    if (!PatternSearch(device.c_str(), run.devicePattern.c_str(), false, true)) return 0;

    // The device moves to the front and the map is dropped, so a scan can compare the text before
    // the first tab. "20240105\t123045\tm1\tap1\t12.5\t30\t8\t0" becomes
    // "ap1\t20240105\t1230\t12.5\t30\t8\t0".
    record = platform::Format("%s%c%ld%c%ld%c%s\n", device.c_str(), '\t', static_cast<long>(date),
                              '\t', static_cast<long>(time), '\t', line.c_str() + at);

    // The tabs on both sides keep "ap1" from being found inside "ap10". Case matters here but not
    // in the later scans, so "ap1" and "AP1" are listed separately and each scan collects the
    // records of both.
    if (run.deviceList.find("\t" + device + "\t") != std::string::npos) return 0;
    // Tested before the append, so the list may end above the limit: 15899 plus a 255-character
    // name and its tab gives 16155. Devices already listed returned above and are never refused.
    if (run.deviceList.size() >= kDeviceListFull) {
        AppendFailure(run, kOverflowText);
        return 1;
    }
    run.deviceNames.push_back(device);
    run.deviceList += device + "\t";
    return 0;
}

int ReadStatLog(StatRun& run, const std::string& path) {
    std::FILE* log = std::fopen(path.c_str(), "r");
    if (!log) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    run.tempPath = platform::CreateTempFile(platform::TempDirectory(), "qvn");
    std::FILE* temp = run.tempPath.empty() ? nullptr : std::fopen(run.tempPath.c_str(), "w");
    // An empty path means that no file was created. Where one was, it is left for RunQvnstat to
    // delete, as on the later failures.
    if (!temp) {
        std::fclose(log);
        AppendFailure(run, platform::Format("Failed to write temp file %s\n", run.tempPath.c_str()));
        return 1;
    }

    std::string piece;
    std::string record;
    int result = 0;
    while (ReadLinePiece(log, piece)) {
        int filtered = FilterStatLine(run, piece, record);
        // Written before the result is examined, so the record that meets a full device list still
        // reaches the file.
        if (!record.empty()) std::fputs(record.c_str(), temp);
        if (filtered == 1) {
            result = 1;
            break;
        }
    }
    bool written = !std::ferror(temp);
    // The error flag must be read before fclose ends the stream, and fclose itself can fail while
    // flushing, so both results count.
    written = std::fclose(temp) == 0 && written;
    std::fclose(log);
    if (result == 1) return 1;
    if (!written) {
        AppendFailure(run, platform::Format("Failed to write temp file %s\n", run.tempPath.c_str()));
        return 1;
    }

    SortLines(run.deviceNames);
    // Still the initial value, so no line was kept.
    if (run.deviceList == "\t") {
        AppendFailure(run, platform::Format(" Log contains no statistics for this map! %s\n",
                                            run.title.c_str()));
        return 1;
    }
    return 0;
}

void ForEachDeviceRecord(std::FILE* temp, const std::string& device,
                         const std::function<void(const StatRecord&)>& each) {
    // The scan for the previous device left the file at its end; without this the next device
    // would get no records.
    std::rewind(temp);
    std::string line;
    StatRecord record;
    while (ReadLinePiece(temp, line)) {
        CutLineEnd(line);
        // `record` is reused for each line, so `each` must not keep a reference to it.
        if (!ParseStatRecord(line, record) || !platform::EqualsNoCase(record.device, device)) continue;
        each(record);
    }
}

int ReadTempFile(StatRun& run, std::FILE* notices, const std::function<void(std::FILE* temp)>& write) {
    std::FILE* temp = std::fopen(run.tempPath.c_str(), "r");
    if (!temp) {
        AppendFailure(run, platform::Format("Failed to read %s\n", run.tempPath.c_str()));
        return 1;
    }
    write(temp);
    std::fclose(temp);
    if (std::remove(run.tempPath.c_str()) != 0) std::fprintf(notices, "Could not delete %s\n", run.tempPath.c_str());
    return 0;
}

int WriteDailyReport(StatRun& run, std::FILE* out, std::FILE* err) {
    // The notice about a failed delete goes to `err` here, while the other two reports send it to
    // `out`.
    return ReadTempFile(run, err, [&](std::FILE* temp) {
        std::fputs(ReportHeader(run, "Daily Performance Data").c_str(), out);
        for (const std::string& device : run.deviceNames) {
            std::fprintf(out, kDailyColumns, device.c_str());
            // A fresh report for each device, so no sums carry over; text from Add is printed at
            // once, before the closing text of Finish.
            DailyDeviceReport report;
            ForEachDeviceRecord(temp, device,
                                [&](const StatRecord& record) { std::fputs(report.Add(record).c_str(), out); });
            std::fputs(report.Finish().c_str(), out);
        }
    });
}

int WriteWeekdayReport(StatRun& run, std::FILE* out) {
    return ReadTempFile(run, out, [&](std::FILE* temp) {
        std::fputs(ReportHeader(run, "Day of the Week Performance Data").c_str(), out);
        for (const std::string& device : run.deviceNames) {
            std::fprintf(out, kWeekdayColumns, device.c_str());
            WeekdayDeviceReport report;
            ForEachDeviceRecord(temp, device, [&](const StatRecord& record) { report.Add(record); });
            std::fputs(report.Finish().c_str(), out);
        }
    });
}

int WriteStatExport(StatRun& run, std::FILE* out) {
    return ReadTempFile(run, out, [&](std::FILE* temp) {
        std::string line;
        size_t from = 0;
        // Walks the list in first-seen order, not the sorted names. As the list starts with a tab,
        // "\tap1\tap2\t" gives "", "ap1" and "ap2"; the empty name matches only records with an
        // empty device.
        while (from < run.deviceList.size()) {
            size_t tab = run.deviceList.find('\t', from);
            if (tab == std::string::npos) tab = run.deviceList.size();
            const std::string name = run.deviceList.substr(from, tab - from);
            from = tab + 1;
            std::rewind(temp);
            while (ReadLinePiece(temp, line)) {
                const size_t split = line.find('\t');
                // Also skips the lone line feed left over when a record fills a whole piece of
                // 2047 bytes.
                if (split == std::string::npos) continue;
                const std::string device = line.substr(0, split);
                if (!platform::EqualsNoCase(device, name)) continue;
                std::fprintf(out, "%s\t%s", device.c_str(), line.c_str() + split + 1);
            }
        }
    });
}

int RunQvnstat(const std::vector<std::string>& args, LogFileSet& logFiles, std::FILE* out, std::FILE* err) {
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
    if (run.endDate != 0 && run.endDate < run.startDate) {
        std::fprintf(out, "Invalid date range Start=%ld End=%ld\n", static_cast<long>(run.startDate),
                     static_cast<long>(run.endDate));
        return 1;
    }
    // Must follow the range test above, which takes 0 as not given. FilterStatLine compares with
    // endDate directly, so 0 would drop every dated line.
    if (run.endDate == 0) run.endDate = kOpenEndDate;
    run.startCheckPending = run.startDate != 0;
    run.firstRecordPending = true;
    run.reportDateText = platform::AscTimeText(platform::LocalTime(platform::Now()));

    // Either name anywhere in the path selects the default log: "old/qvnstatdata.tab" is replaced
    // by plain "qvnstatdata.tab".
    if (run.logFileName.empty() || run.logFileName.find("qvnstats.tab") != std::string::npos ||
        run.logFileName.find(kDefaultLogName) != std::string::npos) {
        run.logFileName = kDefaultLogName;
        PrepareDefaultLog(run, logFiles);
    } else {
        run.logFileName = platform::ToSlashes(run.logFileName);
    }

    if (ReadStatLog(run, run.logFileName) != 0) {
        DeleteTempFile(run, out);
        std::fprintf(out, "%s", run.failureText.c_str());
        return 1;
    }
    std::fflush(out);
    int failed = 0;
    if (run.reportName == "detail") {
        failed = WriteDailyReport(run, out, err);
    } else if (run.reportName == "export") {
        failed = WriteStatExport(run, out);
    } else if (run.reportName == "dow") {
        failed = WriteWeekdayReport(run, out);
    } else {
        // No report ran, so ReadTempFile has not deleted the file. An unknown report name is
        // noticed only here, after the log was read, and ends without a message.
        std::remove(run.tempPath.c_str());
        return 1;
    }
    if (failed) {
        std::fprintf(out, "%s", run.failureText.c_str());
        return 1;
    }
    return 0;
}

}  // namespace reference
