// Event log normalisation: period filter, record kinds, device list.
#include "eventrpt/event_log.h"

#include <cstring>

#include "eventrpt/record_source.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {
// Every field of a log line except its rest holds at most this many characters.
constexpr size_t kFieldLimit = 255;

// Takes the text before the first tab of `rest` as `field` and moves `rest`
// past the tab. Without a tab nothing changes and false is returned.
bool TakeField(std::string& rest, std::string& field) {
    size_t tab = rest.find('\t');
    if (tab == std::string::npos) return false;
    field = CutText(rest.substr(0, tab), kFieldLimit);
    rest.erase(0, tab + 1);
    return true;
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

void WriteRecord(ReportRun& run, const std::string& record) {
    if (run.recordFile) std::fputs(record.c_str(), run.recordFile);
}

long L(int32_t value) { return value; }

void WriteMonitorRecord(ReportRun& run, const char* word, int32_t date, int32_t time,
                        const std::string& text) {
    // Map changes and acknowledgements end in a space, lockouts do not.
    const char* format = std::strcmp(word, "ACCESS") == 0 ? "%s%c%ld %04ld %s\n"
                                                          : "%s%c%ld %04ld %s \n";
    WriteRecord(run, platform::Format(format, word, '\t', L(date), L(time), text.c_str()));
}

void HandleOwnMapAlert(ReportRun& run, int32_t date, int32_t time, std::string rest) {
    std::string action;
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        action = colon > 0 ? rest.substr(0, colon - 1) : std::string();
        rest.erase(0, colon + 1);
    }
    std::string device;
    colon = rest.find(':');
    if (colon != std::string::npos) {
        device = colon >= 2 ? rest.substr(0, colon - 2) : std::string();
        rest.erase(0, colon > 0 ? colon - 1 : 0);
    }
    device = CutText(device, kFieldLimit);
    action = CutText(action, kFieldLimit);
    if (Contains(device, "Report")) return;
    WriteRecord(run, platform::Format("%s%c%ld%c%ld%cAlert%c%s%c%s\n", device.c_str(), '\t', L(date),
                                      '\t', L(time), '\t', '\t', action.c_str(), '\t', rest.c_str()));
    RegisterDevice(run, device);
}

void HandleOwnMapLine(ReportRun& run, int32_t date, int32_t time, std::string rest) {
    std::string kind;
    if (!TakeField(rest, kind) && Contains(rest, "loaded")) kind = "load";
    if (platform::EqualsNoCase(kind, "alert")) {
        HandleOwnMapAlert(run, date, time, rest);
        return;
    }
    if (Contains(rest, "changed") || Contains(rest, "deleted host") ||
        Contains(rest, "reset counters on map") || Contains(rest, "added host")) {
        WriteMonitorRecord(run, "CNG", date, time, rest);
        run.sawMapChange = true;
        return;
    }
    if (Contains(rest, "The console acknowledged all on map")) {
        WriteMonitorRecord(run, "ACK", date, time, rest);
        run.sawAcknowledge = true;
        return;
    }
    if (Contains(rest, "saved") || Contains(rest, "Web server started")) return;

    std::string device;
    std::string skipped;
    TakeField(rest, device);
    TakeField(rest, skipped);
    if (kind == "DOWN" || kind == "UP" || kind == "load") {
        WriteRecord(run, platform::Format("%s%c%ld%c%ld%c%s%c%s\n", device.c_str(), '\t', L(date),
                                          '\t', L(time), '\t', kind.c_str(), '\t', rest.c_str()));
    } else {
        size_t lastTab = rest.rfind('\t');
        if (lastTab != std::string::npos) {
            std::string detail = rest.substr(0, lastTab);
            size_t missed = detail.find("missed");
            if (missed != std::string::npos) detail.resize(missed);
            // The last field keeps its tab, so the record has two in a row.
            std::string last = rest.substr(lastTab);
            WriteRecord(run, platform::Format("%s%c%ld%c%ld%c%s%c%s%c%s\n", device.c_str(), '\t',
                                              L(date), '\t', L(time), '\t', kind.c_str(), '\t',
                                              detail.c_str(), '\t', last.c_str()));
        }
    }
    RegisterDevice(run, device);
}

void HandleOtherLine(ReportRun& run, int32_t date, int32_t time, const std::string& mapField,
                     const std::string& rest) {
    if (platform::EqualsNoCase(mapField, "SVCDOWN") || platform::EqualsNoCase(mapField, "SVCUP")) {
        WriteRecord(run, platform::Format("EXTERN%c%ld %04ld %s %s\n", '\t', L(date), L(time),
                                          mapField.c_str(), rest.c_str()));
        run.sawServiceRestart = true;
    } else if (Contains(rest, "Access table lockout")) {
        WriteMonitorRecord(run, "ACCESS", date, time, rest);
        run.sawAccessLockout = true;
    } else if (Contains(rest, "changed") || Contains(rest, "created a new map")) {
        WriteMonitorRecord(run, "CNG", date, time, rest);
        run.sawMapChange = true;
    } else if (Contains(rest, "acknowledged host")) {
        WriteMonitorRecord(run, "ACK", date, time, rest);
        run.sawAcknowledge = true;
    }
}
}  // namespace

std::string AsOfStamp(const std::string& endText, const std::string& todayText,
                      int32_t nowHour, int32_t nowMinute) {
    if (endText.size() >= 8 && std::strcmp(endText.c_str(), todayText.c_str()) < 0)
        return endText + "2359";
    return platform::Format("%s%02ld%02ld", todayText.c_str(), L(nowHour), L(nowMinute));
}

void NormaliseLine(ReportRun& run, std::string line) {
    CutAtNul(line);
    size_t end = line.find_first_of("\n\r");
    if (end != std::string::npos) line.resize(end);

    std::string rest = line;
    std::string field;
    // A piece without a tab after its date carries no date: it changes nothing.
    if (!TakeField(rest, field)) return;
    int32_t date = platform::AtoL(field);

    if (run.startFilterActive && date < run.startDate) return;
    run.startFilterActive = false;
    if (run.firstRecordPending) {
        run.firstRecordPending = false;
        run.startDate = date;
    }
    if (run.startDate == 0) run.startDate = date;
    if (date > run.endDate) return;
    run.lastDate = date;

    field.clear();
    TakeField(rest, field);
    int32_t time = platform::AtoLN(field.c_str(), 4);
    std::string mapField;
    TakeField(rest, mapField);
    if (platform::EqualsNoCase(mapField, run.mapName)) {
        HandleOwnMapLine(run, date, time, rest);
    } else {
        HandleOtherLine(run, date, time, mapField, rest);
    }
}

void RegisterDevice(ReportRun& run, const std::string& name) {
    if (name.empty()) return;
    if (run.deviceIndex.find("\t" + name + "\t") != std::string::npos) return;
    if (run.devicesPastIndex.count(name)) return;
    run.devices.push_back(name);
    if (run.deviceIndex.size() < kDeviceIndexLimit) {
        run.deviceIndex += name + "\t";
    } else {
        run.devicesPastIndex.insert(name);
    }
}

int NormaliseLog(ReportRun& run, const std::string& path) {
    run.asOfStamp = AsOfStamp(run.endText, run.todayText, run.nowHour, run.nowMinute);
    std::FILE* log = OpenForReading(path);
    if (!log) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    run.tempPath = platform::CreateTempFile(platform::TempDirectory(), "qvn");
    run.recordFile = run.tempPath.empty() ? nullptr : std::fopen(run.tempPath.c_str(), "w");
    std::string writeFailure = platform::Format("Failed to write %s.out\n", run.mapName.c_str());
    if (!run.recordFile) {
        std::fclose(log);
        AppendFailure(run, writeFailure);
        return 1;
    }

    FileRecordSource source(log);
    std::string piece;
    while (source.ReadPiece(kLogPieceLimit, piece)) NormaliseLine(run, piece);

    // A record file that could not be written in full (a full disk) would
    // make the report leave events out: that is a failure, not a report.
    bool writeFailed = std::ferror(run.recordFile) != 0;
    writeFailed = std::fclose(run.recordFile) != 0 || writeFailed;
    run.recordFile = nullptr;
    std::fclose(log);
    if (writeFailed) {
        AppendFailure(run, writeFailure);
        return 1;
    }
    if (run.deviceIndex == "\t") {
        AppendFailure(run, platform::Format(" Log contains no events for this map! %s\n",
                                            run.reportTitle.c_str()));
        return 1;
    }
    return 0;
}

int ExportRecords(ReportRun& run, std::FILE* out) {
    return ReadRecordFile(run, out, [&](RecordSource& records) {
        std::string piece;
        while (records.ReadPiece(kLogPieceLimit, piece)) std::fwrite(piece.data(), 1, piece.size(), out);
        return 0;
    });
}
