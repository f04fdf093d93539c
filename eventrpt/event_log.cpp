// Event log normalisation: period filter, record kinds, device list.
#include "eventrpt/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "eventrpt/event_record.h"
#include "eventrpt/line_format.h"
#include "eventrpt/log_line.h"
#include "eventrpt/record_source.h"
#include "eventrpt/word_finder.h"
#include "monlog/block_line_reader.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {
// The record file is written through a buffer of this size.
constexpr size_t kRecordFileBuffer = 1 << 20;
// The log is read in blocks of this size: small enough that a block is
// still in the cache while its lines are looked at, with room beside it
// for the reports' own tables.
constexpr size_t kLogReadBlock = 256 << 10;

std::string_view Cut(std::string_view text, size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}

// Takes the text before the first tab of `rest` as `field` (cut to its
// limit) and moves `rest` past the tab. Without a tab nothing changes and
// false is returned.
bool TakeField(std::string_view& rest, std::string_view& field) {
    const void* tab = rest.empty() ? nullptr : std::memchr(rest.data(), '\t', rest.size());
    if (!tab) return false;
    size_t at = static_cast<size_t>(static_cast<const char*>(tab) - rest.data());
    field = Cut(rest.substr(0, at), kLogFieldLimit);
    rest.remove_prefix(at + 1);
    return true;
}

// The words that decide what a line's text makes, as bits of
// WordFinder::Find: those of the report's own map, and those of others.
enum : uint32_t {
    kChanged = 1 << 0,
    kDeletedHost = 1 << 1,
    kResetCounters = 1 << 2,
    kAddedHost = 1 << 3,
    kConsoleAcknowledged = 1 << 4,
    kSaved = 1 << 5,
    kWebServerStarted = 1 << 6,
    kLoaded = 1 << 7,
};
enum : uint32_t {
    kAccessLockout = 1 << 0,
    kOtherChanged = 1 << 1,
    kCreatedMap = 1 << 2,
    kAcknowledgedHost = 1 << 3,
};

const WordFinder& OwnMapWords() {
    static const WordFinder finder({"changed", "deleted host", "reset counters on map",
                                    "added host", "The console acknowledged all on map", "saved",
                                    "Web server started", "loaded"});
    return finder;
}

const WordFinder& OtherMapWords() {
    static const WordFinder finder(
        {"Access table lockout", "changed", "created a new map", "acknowledged host"});
    return finder;
}

bool Contains(std::string_view text, std::string_view word) {
    return text.size() >= word.size() &&
           memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

// a == b, with eight-character texts (dates) compared at once.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() != 8) return a == b;
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return x == y;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

// Writes each record as a line of the record file.
class RecordFileSink : public RecordSink {
public:
    explicit RecordFileSink(std::FILE* file) : file(file) {}
    void Record(std::string_view record) override {
        if (!file) return;
        std::fwrite(record.data(), 1, record.size(), file);
        std::fputc('\n', file);
    }

private:
    std::FILE* file;
};
}  // namespace

std::string AsOfStamp(const std::string& endText, const std::string& todayText,
                      int32_t nowHour, int32_t nowMinute) {
    if (endText.size() >= 8 && std::strcmp(endText.c_str(), todayText.c_str()) < 0)
        return endText + "2359";
    return platform::Format("%s%02ld%02ld", todayText.c_str(), static_cast<long>(nowHour),
                            static_cast<long>(nowMinute));
}

LogNormaliser::LogNormaliser(ReportRun& run, RecordSink& sink)
    : run(run), sink(sink), ownMapWords(OwnMapWords()), otherMapWords(OtherMapWords()) {}

void LogNormaliser::Register(std::string_view device) {
    // A name once registered (or found in the index) stays so: the index
    // only grows.
    if (registered.Find(device)) return;
    RegisterDevice(run, device);
    registered.Remember(device, true);
}

void LogNormaliser::MonitorRecord(const char* word, int32_t date, int32_t time,
                                  std::string_view text) {
    record.assign(word);
    record.push_back('\t');
    AppendNumber(record, date);
    record.push_back(' ');
    AppendTime4(record, time);
    record.push_back(' ');
    record.append(text);
    // Map changes and acknowledgements end in a space, lockouts do not.
    if (std::strcmp(word, "ACCESS") != 0) record.push_back(' ');
    sink.Record(record);
}

void LogNormaliser::StartDeviceRecord(std::string_view device, int32_t date, int32_t time,
                                      std::string_view kind) {
    record.assign(device);
    record.push_back('\t');
    AppendNumber(record, date);
    record.push_back('\t');
    AppendNumber(record, time);
    record.push_back('\t');
    record.append(kind);
    record.push_back('\t');
}

void LogNormaliser::OwnMapAlert(int32_t date, int32_t time, std::string_view rest) {
    std::string_view action;
    size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
        action = colon > 0 ? rest.substr(0, colon - 1) : std::string_view();
        rest.remove_prefix(colon + 1);
    }
    std::string_view device;
    colon = rest.find(':');
    if (colon != std::string_view::npos) {
        device = colon >= 2 ? rest.substr(0, colon - 2) : std::string_view();
        rest.remove_prefix(colon > 0 ? colon - 1 : 0);
    }
    device = Cut(device, kLogFieldLimit);
    action = Cut(action, kLogFieldLimit);
    if (Contains(device, "Report")) return;
    StartDeviceRecord(device, date, time, "Alert");
    record.append(action);
    record.push_back('\t');
    record.append(rest);
    sink.Record(record);
    Register(device);
}

void LogNormaliser::OwnMapLine(int32_t date, int32_t time, std::string_view rest) {
    std::string_view kind;
    uint32_t found = 0;
    bool tabbed = TakeField(rest, kind);
    if (!tabbed) {
        found = ownMapWords.Find(rest);
        if (found & kLoaded) kind = "load";
    }
    if (EqualsNoCase(kind, "alert")) {
        OwnMapAlert(date, time, rest);
        return;
    }
    if (tabbed) found = ownMapWords.Find(rest);
    if (found & (kChanged | kDeletedHost | kResetCounters | kAddedHost)) {
        MonitorRecord("CNG", date, time, rest);
        run.sawMapChange = true;
        return;
    }
    if (found & kConsoleAcknowledged) {
        MonitorRecord("ACK", date, time, rest);
        run.sawAcknowledge = true;
        return;
    }
    if (found & (kSaved | kWebServerStarted)) return;

    std::string_view device;
    std::string_view skipped;
    TakeField(rest, device);
    TakeField(rest, skipped);
    if (kind == "DOWN" || kind == "UP" || kind == "load") {
        StartDeviceRecord(device, date, time, kind);
        record.append(rest);
        sink.Record(record);
    } else {
        size_t lastTab = rest.rfind('\t');
        if (lastTab != std::string_view::npos) {
            std::string_view detail = rest.substr(0, lastTab);
            size_t missed = detail.find("missed");
            if (missed != std::string_view::npos) detail = detail.substr(0, missed);
            StartDeviceRecord(device, date, time, kind);
            record.append(detail);
            record.push_back('\t');
            // The last field keeps its tab, so the record has two in a row.
            record.append(rest.substr(lastTab));
            sink.Record(record);
        }
    }
    Register(device);
}

void LogNormaliser::OtherLine(int32_t date, const LogLine& line) {
    std::string_view mapField = line.map;
    if (EqualsNoCase(mapField, "SVCDOWN") || EqualsNoCase(mapField, "SVCUP")) {
        record.assign("EXTERN\t");
        AppendNumber(record, date);
        record.push_back(' ');
        AppendTime4(record, LeadingNumber(line.time.substr(0, 4)));
        record.push_back(' ');
        record.append(mapField);
        record.push_back(' ');
        record.append(LineRest(line));
        sink.Record(record);
        run.sawServiceRestart = true;
        return;
    }
    std::string_view rest = line.rest;
    uint32_t found;
    if (line.open) {
        size_t length;
        found = otherMapWords.FindInLine(rest, length);
        rest = rest.substr(0, length);
    } else {
        found = otherMapWords.Find(rest);
    }
    if (!found) return;
    int32_t time = LeadingNumber(line.time.substr(0, 4));
    if (found & kAccessLockout) {
        MonitorRecord("ACCESS", date, time, rest);
        run.sawAccessLockout = true;
    } else if (found & (kOtherChanged | kCreatedMap)) {
        MonitorRecord("CNG", date, time, rest);
        run.sawMapChange = true;
    } else if (found & kAcknowledgedHost) {
        MonitorRecord("ACK", date, time, rest);
        run.sawAcknowledge = true;
    }
}

int32_t LogNormaliser::DateOf(std::string_view field) {
    if (!SameText(field, lastDateField)) {
        lastDateField.assign(field);
        lastDate = LeadingNumber(field);
    }
    return lastDate;
}

void LogNormaliser::Piece(std::string_view piece) {
    LogLine line;
    // A piece without a tab after its date carries no date: it changes nothing.
    if (!SplitLogLine(piece, line)) return;
    int32_t date = DateOf(line.date);

    if (run.startFilterActive && date < run.startDate) return;
    run.startFilterActive = false;
    if (run.firstRecordPending) {
        run.firstRecordPending = false;
        run.startDate = date;
    }
    if (run.startDate == 0) run.startDate = date;
    if (date > run.endDate) return;
    run.lastDate = date;

    if (EqualsNoCase(line.map, run.mapName)) {
        OwnMapLine(date, LeadingNumber(line.time.substr(0, 4)), LineRest(line));
    } else {
        OtherLine(date, line);
    }
}

void NormaliseLine(ReportRun& run, std::string line) {
    RecordFileSink sink(run.recordFile);
    LogNormaliser normaliser(run, sink);
    normaliser.Piece(line);
}

void RegisterDevice(ReportRun& run, std::string_view name) {
    if (name.empty()) return;
    if (name.find('\t') == std::string_view::npos) {
        if (run.indexedNames.find(name) != run.indexedNames.end()) return;
    } else {
        // A name with tabs may span names of the index, as a search of the
        // index text finds it.
        std::string entry = "\t";
        entry.append(name);
        entry.push_back('\t');
        if (run.deviceIndex.find(entry) != std::string::npos) return;
    }
    if (run.devicesPastIndex.find(name) != run.devicesPastIndex.end()) return;
    run.devices.emplace_back(name);
    if (run.deviceIndex.size() < kDeviceIndexLimit) {
        run.deviceIndex.append(name);
        run.deviceIndex.push_back('\t');
        size_t from = 0;
        while (from <= name.size()) {
            size_t tab = name.find('\t', from);
            if (tab == std::string_view::npos) tab = name.size();
            run.indexedNames.emplace(name.substr(from, tab - from));
            from = tab + 1;
        }
    } else {
        run.devicesPastIndex.emplace(name);
    }
}

int NormaliseLogInto(ReportRun& run, const std::string& path, RecordSink& sink) {
    run.asOfStamp = AsOfStamp(run.endText, run.todayText, run.nowHour, run.nowMinute);
    std::FILE* log = OpenForReading(path);
    if (!log) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    BlockLineReader reader(fileno(log), kLogReadBlock);
    LogNormaliser normaliser(run, sink);
    std::string_view piece;
    while (reader.NextPiece(kLogPieceLimit, piece)) normaliser.Piece(piece);
    std::fclose(log);
    // A read error partway would leave the rest of the log out unseen.
    if (reader.Failed()) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    // Records that could not be kept (a full disk) would make the report
    // leave events out: that is a failure, not a report.
    if (sink.Failed()) {
        AppendFailure(run, platform::Format("Failed to write %s.out\n", run.mapName.c_str()));
        return 1;
    }
    if (run.devices.empty()) {
        AppendFailure(run, platform::Format(" Log contains no events for this map! %s\n",
                                            run.reportTitle.c_str()));
        return 1;
    }
    return 0;
}

namespace {
// The record file as a sink: one buffered stream, failed once a write or
// the closing flush fails.
class ClosingRecordFile : public RecordSink {
public:
    explicit ClosingRecordFile(std::FILE* file) : file(file), buffer(new char[kRecordFileBuffer]) {
        std::setvbuf(file, buffer.get(), _IOFBF, kRecordFileBuffer);
    }
    void Record(std::string_view record) override {
        std::fwrite(record.data(), 1, record.size(), file);
        std::fputc('\n', file);
    }
    bool Failed() const override { return failed || std::ferror(file) != 0; }
    // Closes the file; false when a write failed.
    bool Close() {
        failed = std::ferror(file) != 0;
        failed = std::fclose(file) != 0 || failed;
        file = nullptr;
        return !failed;
    }

private:
    std::FILE* file;
    std::unique_ptr<char[]> buffer;
    bool failed = false;
};
}  // namespace

int NormaliseLog(ReportRun& run, const std::string& path) {
    run.asOfStamp = AsOfStamp(run.endText, run.todayText, run.nowHour, run.nowMinute);
    std::FILE* log = OpenForReading(path);
    if (!log) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    run.tempPath = platform::CreateTempFile(platform::TempDirectory(), "qvn");
    std::FILE* file = run.tempPath.empty() ? nullptr : std::fopen(run.tempPath.c_str(), "w");
    std::string writeFailure = platform::Format("Failed to write %s.out\n", run.mapName.c_str());
    if (!file) {
        std::fclose(log);
        AppendFailure(run, writeFailure);
        return 1;
    }

    bool written;
    bool readFailed;
    {
        ClosingRecordFile records(file);
        BlockLineReader reader(fileno(log), kLogReadBlock);
        LogNormaliser normaliser(run, records);
        std::string_view piece;
        while (reader.NextPiece(kLogPieceLimit, piece)) normaliser.Piece(piece);
        written = records.Close();
        readFailed = reader.Failed();
    }
    std::fclose(log);
    if (readFailed) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    if (!written) {
        AppendFailure(run, writeFailure);
        return 1;
    }
    if (run.devices.empty()) {
        AppendFailure(run, platform::Format(" Log contains no events for this map! %s\n",
                                            run.reportTitle.c_str()));
        return 1;
    }
    return 0;
}

int ExportRecords(ReportRun& run, std::FILE* out) {
    // The records hold no carriage return and no NUL, and no record is
    // longer than a piece: the file goes out byte for byte.
    return ReadRecordFile(run, out, [&](RecordSource& records) {
        std::string piece;
        while (records.ReadPiece(kLogPieceLimit, piece)) std::fwrite(piece.data(), 1, piece.size(), out);
        return 0;
    });
}
