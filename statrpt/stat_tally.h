// StatTally: what the one pass over the statistics log keeps for the chosen
// report, per device: the running figures of the daily or day-of-week
// report, or the export lines. The reports print from it in their own
// order once the pass is over, so the log is read once whatever the number
// of devices.
//
// Devices whose names are equal without regard to case share one tally
// (a group): every report selects a device's records without regard to
// case, so each spelling shows the records of all spellings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "statrpt/daily_report.h"
#include "statrpt/device_spool.h"
#include "statrpt/export_record.h"
#include "statrpt/stat_run.h"
#include "statrpt/weekday_report.h"

enum class StatReportKind { none, daily, weekday, exportLines };

// "detail", "dow" and "export" (exact letter case); none for any other name.
StatReportKind ReportKindOf(const std::string& reportName);

// A kept log line: the fields of its temporary record. The texts point into
// the line and are valid while it is.
struct KeptLine {
    uint32_t device = 0;  // number of the device name in order of first appearance
    const char* name = nullptr;  // the device name, cut to kNameLimit
    size_t nameSize = 0;
    int32_t date = 0;     // yyyymmdd
    int32_t time = 0;     // HHMM
    const char* rest = nullptr;  // the line after the device field, without its line end
    size_t restSize = 0;
    size_t restAt = 0;           // readable bytes before `rest` (the line's, or a tally pipe entry's)
    uint64_t restTabs = 0;       // bit i: a tab at rest[i], when known
    bool restTabsKnown = false;
    bool newDevice = false;      // the device's first kept line: the tally adds the device
};

// The temporary record of a kept line, "%s\t%ld\t%ld\t%s\n", as a text.
std::string RecordText(const KeptLine& line);

// The export line of a kept line: its temporary record. A record is at
// most one character longer than its log line piece, so it has at most
// kLinePieceLimit characters before its line feed; at exactly that length
// the line feed is left out, as the export always read records back in
// pieces of that length and a line feed alone, without a tab, printed
// nothing. Writes into `text` (room for kLargestRecord bytes) and returns
// the length.
size_t ExportText(const KeptLine& line, char* text);
constexpr size_t kLargestRecord = kNameLimit + 2 * 12 + kLinePieceLimit + 4;

// The numbers of a kept line's record as the reports read them.
void ReadRecordNumbers(const KeptLine& line, StatRecord& record);
// The same for the `size` bytes of a line's rest (AVGRTT onwards), with
// `before` readable bytes of the line before them. A rest of four short
// plain numbers is read a word at a time.
void ReadLineNumbers(const char* rest, size_t size, size_t before, StatNumbers& numbers);

// The number at the start of the `size` bytes at `text`, exactly as
// ReadDecimal reads the same bytes as a text; plain decimals take a fast
// way.
double ReadDecimalField(const char* text, size_t size);

// The tally takes the kept lines on a thread of its own (TallyPipe) while
// the pass writes the run, often its neighbour in memory: it has cache
// lines of its own, which the two processors do not pass to and fro.
class alignas(64) StatTally {
public:
    // `memoryLimit`: bytes of text (export lines, day lines) held in memory
    // before the rest goes to the temporary record file.
    explicit StatTally(StatReportKind kind, size_t memoryLimit = kDefaultMemory);
    ~StatTally();
    StatTally(const StatTally&) = delete;
    StatTally& operator=(const StatTally&) = delete;

    StatReportKind Kind() const { return kind; }

    // The temporary record file, open for reading and writing; the tally
    // closes it (CloseFile or its destructor).
    void UseFile(std::FILE* file);
    void CloseFile();
    // True when text could not be moved to the temporary file.
    bool WriteFailed() const { return spool.WriteFailed(); }

    // A device name met for the first time; it gets the next device number.
    void AddDevice(const std::string& name);
    // One kept line: of a device added before, or of a new one (newDevice),
    // which is added first under the line's device name.
    void Add(const KeptLine& line);

    // After the pass. The group of a device number, or of a name added.
    uint32_t GroupOfDevice(uint32_t device) const { return deviceGroups[device]; }
    uint32_t GroupOfName(const std::string& name) const;
    size_t DeviceCount() const { return deviceGroups.size(); }

    // The lines of a group's daily report: the day lines, then the closing
    // lines. Each group's report is finished once, at its first call.
    bool WriteDailyLines(uint32_t group, std::FILE* out);
    // The seven weekday lines of a group.
    std::string WeekdayLines(uint32_t group);
    // The export lines of a group, to `out`. False when the temporary file
    // could not be read back (the lines before are written).
    bool WriteExportLines(uint32_t group, std::FILE* out);
    // The same, given to `put` in pieces of at least kPrintBatch bytes
    // (the last one shorter), each the first `size` bytes of a buffer of
    // kPieceRoom bytes, which `put` may keep if it leaves another such
    // buffer in its place. Groups whose text is all in memory (InMemory)
    // may be written by several threads at once.
    using PieceSink = std::function<void(std::unique_ptr<char[]>& piece, size_t size)>;
    bool WriteExportLines(uint32_t group, const PieceSink& put);
    // True when no text went to the temporary file.
    bool InMemory() const { return !spool.UsedFile(); }

    // Room for the export lines of 900 devices over three months, with
    // the rest of the run well within 64 MB.
    static constexpr size_t kDefaultMemory = 48 << 20;
    static constexpr size_t kPrintBatch = 64 << 10;  // export text printed at a time
    static constexpr size_t kPieceRoom = kPrintBatch + kLargestRecord + kExportRestSlack;

private:

    StatReportKind kind;
    DeviceSpool spool;
    std::FILE* file = nullptr;
    std::vector<uint32_t> deviceGroups;               // by device number
    std::vector<std::string> deviceNames;             // by device number, for the export
    std::vector<ExportCursor> exportCursors;           // by group, for the export
    std::unordered_map<std::string, uint32_t> groups;  // case-folded name to group
    size_t groupCount = 0;
    // The running figures of each group, for the report of `kind` only.
    std::vector<DailyDeviceReport> daily;
    std::vector<WeekdayDeviceReport> weekday;
    std::vector<std::string> dailyClosing;  // the closing lines, once made
    std::vector<bool> dailyFinished;
    WeekdayCache weekdays;
    // The weekday of the last DATE and TIME looked up: the lines of one
    // poll share them.
    int32_t weekdayDate = 0;
    int32_t weekdayTime = 0;
    int lastWeekday = -2;  // -2: none looked up yet
    std::string dayLine;   // the day line being added, kept to spare allocations
};

// Runs `write`, then closes the tally's temporary file and deletes it
// (printing "Could not delete %s\n" with run.tempPath to `notices` when it
// cannot). Returns 0, or 1 when `write` returned false because the
// temporary file could not be read back ("Failed to read %s\n" appended to
// failureText).
int FinishReport(StatRun& run, StatTally& tally, std::FILE* notices, const std::function<bool()>& write);
