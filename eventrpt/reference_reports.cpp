// The first event reports, kept as the tests' reference.
#include "eventrpt/reference_reports.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "eventrpt/event_record.h"
#include "eventrpt/report_texts.h"
#include "monlog/report_utilities.h"
#include "platform/text.h"

namespace reference {
namespace {
// A device's service list fails the summary once it holds this many characters.
constexpr size_t kServiceListLimit = 31900;

// Every field of a log line except its rest holds at most this many characters.
constexpr size_t kFieldLimit = 255;

// Takes the text before the first tab of `rest` as `field` and moves `rest`
// past the tab. Without a tab nothing changes and false is returned.
bool TakeField(std::string& rest, std::string& field) {
    // The length cut touches only the field; the erase goes by the tab found in the full text, so
    // an overlong field leaves no remainder in rest.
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
    // The one tab written here, after the word, is where PrintSection splits the record. CNG with
    // date 20240105 and time 930 gives "CNG\t20240105 0930 text \n".
    WriteRecord(run, platform::Format(format, word, '\t', L(date), L(time), text.c_str()));
}

// Splits the alert text at its first two colons. "abcX:devYZ:msg" gives action "abc" (the
// character before the colon goes), device "dev" (two characters go) and rest "Z:msg". A missing
// colon leaves its part empty; with no device the record is still written, but RegisterDevice
// ignores the empty name.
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
    // Tested before the write, so such an alert leaves neither a record nor a registered device.
    // The match depends on letter case.
    if (Contains(device, "Report")) return;
    WriteRecord(run, platform::Format("%s%c%ld%c%ld%cAlert%c%s%c%s\n", device.c_str(), '\t', L(date),
                                      '\t', L(time), '\t', '\t', action.c_str(), '\t', rest.c_str()));
    reference::RegisterDevice(run, device);
}

// Sorts a line of the run's own map by the first test that matches: alerts, map changes,
// acknowledgements, dropped lines, then device records. The order matters, since the words are
// looked for anywhere in the text: a line with both "changed" and "saved" counts as a change.
void HandleOwnMapLine(ReportRun& run, int32_t date, int32_t time, std::string rest) {
    std::string kind;
    // TakeField leaves rest whole when it finds no tab, so a plain "loaded" line becomes a load
    // record with an empty device, which the reports take as belonging to each device.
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
            // For a rest of "HTTP missed 3\tlast" the detail is cut to "HTTP " and last is
            // "\tlast", so the record ends in "HTTP \t\tlast".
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
    // Reached also when the rest had no tab and no record was written, so the device still gets a
    // heading in the reports.
    reference::RegisterDevice(run, device);
}

void HandleOtherLine(ReportRun& run, int32_t date, int32_t time, const std::string& mapField,
                     const std::string& rest) {
    // The first match wins, so a text with both "changed" and "acknowledged host" is a map change.
    // Each flag set here or in HandleOwnMapLine makes WriteDetailReport print the matching
    // section; a line that matches nothing writes no record.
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
int32_t SaturatingAdd(int32_t a, int32_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// The events of one device, and of every load record, in log order.
void ListDeviceEvents(RecordSource& records, const std::string& device, const struct tm& templ,
                      std::FILE* out) {
    records.Rewind();
    std::string downStart;  // yyyymmddHHMM of the open outage, "" when none
    std::string piece;
    EventRecord r;
    while (records.ReadPiece(kDetailPieceLimit, piece)) {
        std::string_view owner = RecordDevice(piece);
        if (!owner.empty() && !SameNameNoCase(owner, device)) continue;
        DropLineEnd(piece);
        if (!ParseRecord(piece, r)) continue;

        // Records with more text are printed here and end in continue, so even an SVCUP among them
        // neither opens nor closes the outage tracked in downStart.
        if (r.hasMoreText) {
            if (r.name == "SVCUP" || r.name == "SVCDOWN") {
                if (r.moreText.find("missed") != std::string::npos) {
                    std::fprintf(out, "  %ld %04ld %s %-18s%4ld\n", L(r.date), L(r.time),
                                 r.name.c_str(), r.fifth.c_str(), L(*MissedPolls(r.moreText)));
                } else {
                    std::fprintf(out, "  %ld %04ld %s %s %s\n", L(r.date), L(r.time),
                                 r.name.c_str(), r.fifth.c_str(), r.moreText.c_str());
                }
            } else if (r.name == "Alert") {
                std::string action = r.fifth.substr(0, r.fifth.find(' '));
                std::string message = r.moreText;
                // Keeps what follows the last colon, up to the next tab: "Z:msg\tx" prints as
                // "msg". Without a colon or tab the text on that side stays whole.
                size_t colon = message.rfind(':');
                if (colon != std::string::npos) message.erase(0, colon + 1);
                message = message.substr(0, message.find('\t'));
                std::fprintf(out, "  %ld %04ld %s %s %s\n", L(r.date), L(r.time), r.name.c_str(),
                             action.c_str(), message.c_str());
            }
            continue;
        }

        if (r.device == "User") {
            std::fprintf(out, "  %ld %04ld User%s\n", L(r.date), L(r.time), r.name.c_str());
        } else if (r.name == "SVCDOWN") {
            std::fprintf(out, "  %ld %04ld %s %s\n", L(r.date), L(r.time), r.name.c_str(),
                         r.fifth.c_str());
        } else if (r.name == "DOWN") {
            std::fprintf(out, "  %ld %04ld %s %s\n", L(r.date), L(r.time), r.name.c_str(),
                         r.fifth.c_str());
            // A second DOWN while one is open does not move the start.
            if (downStart.empty()) downStart = RecordStamp(r.date, r.time);
        }

        // The first UP, SVCUP or load after a DOWN closes the outage and prints its duration, such
        // as 90 minutes from 0930 to 1100. An outage still open at the end gets no closing line in
        // this report.
        if (!downStart.empty() && (r.name == "UP" || r.name == "SVCUP" || r.name == "load")) {
            int32_t minutes =
                WholeMinutes(StampSeconds(downStart, RecordStamp(r.date, r.time), templ));
            downStart.clear();
            // An outage with no count of missed polls shows 1 here, while an UP with no open
            // outage shows 0 below.
            int32_t polls = MissedPolls(r.fifth).value_or(1);
            std::string duration = DurationText(minutes);
            if (r.name == "load") {
                std::fprintf(out, "  %ld %04ld %s %-10s %4ld             %s\n", L(r.date),
                             L(r.time), "UP (assumed)", " ", L(polls), duration.c_str());
            } else {
                std::fprintf(out, "  %ld %04ld %s %-20s %4ld             %s\n", L(r.date),
                             L(r.time), r.name.c_str(), " ", L(polls), duration.c_str());
            }
        } else if (r.name == "UP") {
            std::fprintf(out, "  %ld %04ld %s %-21s%4ld \n", L(r.date), L(r.time), r.name.c_str(),
                         " ", L(MissedPolls(r.fifth).value_or(0)));
        }
    }
}

// One monitor-wide section: every record whose first field is `word`, in
// any letter case.
void PrintSection(RecordSource& records, const char* heading, const char* word,
                  std::FILE* out) {
    // The heading comes out even when no record matches; the caller's flag decides whether the
    // section is wanted.
    std::fputs(heading, out);
    records.Rewind();
    std::string piece;
    while (records.ReadPiece(kDetailPieceLimit, piece)) {
        DropLineEnd(piece);
        size_t tab = piece.find('\t');
        if (tab == std::string::npos) continue;
        if (platform::EqualsNoCase(piece.substr(0, tab), word))
            std::fprintf(out, "  %s \n", piece.c_str() + tab + 1);
    }
}
// Reads the next record that belongs to `device` (any letter case) or to
// every device; false at the end.
bool NextRecordOf(RecordSource& records, const std::string& device, EventRecord& r) {
    std::string piece;
    // Moves the source on past the record it returns, so a caller that only looks ahead must save
    // the position first. Records of other devices and pieces that do not parse are skipped.
    while (records.ReadPiece(kSummaryPieceLimit, piece)) {
        std::string_view owner = RecordDevice(piece);
        if (!owner.empty() && !SameNameNoCase(owner, device)) continue;
        DropLineEnd(piece);
        if (ParseRecord(piece, r)) return true;
    }
    return false;
}

// One device's outages while its records are scanned.
struct DeviceScan {
    int32_t outages = 0;
    double total = 0;       // seconds
    std::string downStart;  // yyyymmddHHMM of an outage no record ended
    // Per service outage: key, tab, minutes (-1: still open), tab.
    std::string serviceList;
};

std::string ServiceEntry(const std::string& key, double seconds) {
    // A zero or negative time is written as 0, so a computed entry cannot be mistaken for the -1
    // that marks an open outage. With key "HTTP " and 5400 seconds the entry is "HTTP \t90\t".
    if (seconds <= 0) return platform::Format("%s%c0%c", key.c_str(), '\t', '\t');
    return platform::Format("%s%c%.0f%c", key.c_str(), '\t', seconds / 60, '\t');
}

// Appends an entry unless the list is full; false (with the failure noted)
// when it is.
bool AppendService(ReportRun& run, DeviceScan& scan, const std::string& entry) {
    // The size is tested before the append, so a list one character below the limit still takes a
    // whole entry and may end above it.
    if (scan.serviceList.size() >= kServiceListLimit) {
        AppendFailure(run, "Buffer overflow. Log file to large!");
        return false;
    }
    scan.serviceList += entry;
    return true;
}

// A service outage starting at `start`: looks ahead for the record that
// ends it, then returns to the record after the start. False on overflow.
bool ScanServiceOutage(ReportRun& run, RecordSource& records, const std::string& device,
                       const EventRecord& start, const struct tm& templ, DeviceScan& scan,
                       std::FILE* out) {
    int64_t position = 0;
    bool havePosition = records.GetPosition(position);
    if (!havePosition) std::fputs("Could not get position\n", out);
    // The added space lets an ending record whose field kept a space, like the "HTTP " left by
    // cutting at "missed", still be found in the key.
    std::string key = start.fifth + " ";
    std::string startStamp = RecordStamp(start.date, start.time);

    EventRecord r;
    bool ended = false;
    while (NextRecordOf(records, device, r)) {
        // A second SVCDOWN of the same service ends this outage as well. Going back afterwards
        // lets SummariseDevice read that record again as a possible start of its own outage.
        bool serviceWord = r.name.find("SVCDOWN") != std::string::npos ||
                           r.name.find("SVCUP") != std::string::npos;
        if (platform::EqualsNoCase(r.name, "load") ||
            (serviceWord && key.find(r.fifth) != std::string::npos)) {
            double seconds = StampSeconds(startStamp, RecordStamp(r.date, r.time), templ);
            if (!AppendService(run, scan, ServiceEntry(key, seconds))) return false;
            ended = true;
            break;
        }
    }
    // One open outage makes two entries: the first carries the minutes up to run.asOfStamp, the
    // second only the mark. With 90 minutes they read "HTTP \t90\tHTTP \t-1\t", which
    // PrintServiceLines turns into one outage of 90 minutes with a star.
    if (!ended) {
        double seconds = StampSeconds(startStamp, run.asOfStamp, templ);
        if (!AppendService(run, scan, ServiceEntry(key, seconds))) return false;
        if (!AppendService(run, scan, platform::Format("%s%c-1%c", key.c_str(), '\t', '\t')))
            return false;
    }
    // Going back is what lets overlapping outages be seen: starts of other services, or of the
    // device itself, between this start and its end are still to be read.
    if (!havePosition || !records.SetPosition(position)) std::fputs("Could not rewind\n", out);
    return true;
}

// A device outage starting at `start`: looks ahead for its end. When none
// comes, downStart stays set and the source stays at its end, which ends
// the device's scan.
void ScanDeviceOutage(RecordSource& records, const std::string& device, const EventRecord& start,
                      const struct tm& templ, DeviceScan& scan, std::FILE* out) {
    int64_t position = 0;
    bool havePosition = records.GetPosition(position);
    if (!havePosition) std::fputs("Could not get position\n", out);
    scan.downStart = RecordStamp(start.date, start.time);

    EventRecord r;
    while (NextRecordOf(records, device, r)) {
        // A further DOWN also ends the outage. For DOWN 0900, DOWN 0910 and UP 0930 the first call
        // adds 10 minutes, the scan goes back, and the second call adds 20: two outages, 30
        // minutes together.
        if (r.name == "DOWN" || r.name == "UP" || r.name == "SVCUP" ||
            (r.name == "load" && !scan.downStart.empty())) {
            scan.total += StampSeconds(scan.downStart, RecordStamp(r.date, r.time), templ);
            scan.outages += 1;
            scan.downStart.clear();
            if (!havePosition || !records.SetPosition(position))
                std::fputs("Could not rewind\n", out);
            return;
        }
    }
}

// The service lines of one device, from its service list.
void PrintServiceLines(const std::string& serviceList, std::FILE* out) {
    struct Service {
        std::string key;
        int32_t count = 0;
        int64_t sum = 0;  // minutes
        bool open = false;
    };
    std::vector<Service> services;
    size_t at = 0;
    while (at < serviceList.size()) {
        size_t keyEnd = serviceList.find('\t', at);
        if (keyEnd == std::string::npos) break;
        size_t minutesEnd = serviceList.find('\t', keyEnd + 1);
        if (minutesEnd == std::string::npos) break;
        std::string key = serviceList.substr(at, keyEnd - at);
        int32_t minutes = platform::AtoL(serviceList.substr(keyEnd + 1, minutesEnd - keyEnd - 1));
        at = minutesEnd + 1;

        // Looked up afresh for each entry, because push_back may move the elements and leave an
        // older pointer dangling. Services print in the order of their first outage.
        Service* service = nullptr;
        for (Service& s : services)
            if (s.key == key) service = &s;
        if (!service) {
            Service added;
            added.key = key;
            services.push_back(added);
            service = &services.back();
        }
        if (minutes == -1) {
            service->open = true;
        } else {
            service->count += 1;
            service->sum += minutes;
        }
    }
    for (const Service& s : services) {
        const char* mark = s.open ? " *" : "  ";
        if (s.sum < 0) {
            std::fprintf(out, "%s%-45s  %4d            \n", mark, s.key.c_str(), s.count);
        } else {
            int32_t minutes = s.sum > std::numeric_limits<int32_t>::max()
                                  ? std::numeric_limits<int32_t>::max()
                                  : static_cast<int32_t>(s.sum);
            std::fprintf(out, "%s%-45s  %4d            %s\n", mark, s.key.c_str(), s.count,
                         DurationText(minutes).c_str());
        }
    }
}

// Scans one device's records and prints its service lines and total.
// False on overflow of the service list.
bool SummariseDevice(ReportRun& run, RecordSource& records, const std::string& device,
                     const struct tm& templ, std::FILE* out) {
    DeviceScan scan;
    records.Rewind();
    std::string piece;
    EventRecord r;
    while (records.ReadPiece(kSummaryPieceLimit, piece)) {
        // Outages start only on records of this exact name (or load records).
        std::string_view owner = RecordDevice(piece);
        // Exact here, while the look-ahead ignores letter case. Names differing only in case are
        // registered as separate devices, so an inexact test here would count one outage under
        // both.
        if (!owner.empty() && owner != device) continue;
        DropLineEnd(piece);
        if (!ParseRecord(piece, r)) continue;
        if (r.name == "SVCDOWN") {
            if (!ScanServiceOutage(run, records, device, r, templ, scan, out)) return false;
        } else if (r.name == "DOWN") {
            ScanDeviceOutage(records, device, r, templ, scan, out);
        }
    }

    PrintServiceLines(scan.serviceList, out);
    if (scan.outages > 0 || !scan.downStart.empty()) {
        // An outage left open is closed here at run.asOfStamp and starred. The widths keep the
        // count in line with the service lines: 22 + 31, 18 + 35 and, for keys up to 45
        // characters, 2 + 45 + 2 + 4 end at column 53.
        if (!scan.downStart.empty()) {
            scan.total += StampSeconds(scan.downStart, run.asOfStamp, templ);
            scan.outages += 1;
            std::fprintf(out, " *Device Downtime     %31d            %s\n", scan.outages,
                         DurationText(WholeMinutes(scan.total)).c_str());
        } else {
            std::fprintf(out, "  Device Downtime %35d            %s\n", scan.outages,
                         DurationText(WholeMinutes(scan.total)).c_str());
        }
    }
    return true;
}
// Adds up the missed polls of the records whose first field is exactly this device, in a pass of
// its own; counts of 3 and 5 give 8. Records without a count add nothing, and a sum too large
// stays at the int32_t maximum.
int32_t ScoreOfDevice(RecordSource& records, const std::string& device, size_t pieceLimit) {
    int32_t score = 0;
    records.Rewind();
    std::string piece;
    while (records.ReadPiece(pieceLimit, piece)) {
        size_t tab = piece.find('\t');
        if (tab == std::string::npos || piece.compare(0, tab, device) != 0) continue;
        std::optional<int32_t> polls = MissedPolls(piece.substr(tab + 1));
        if (polls) score = SaturatingAdd(score, *polls);
    }
    return score;
}

// Builds the list behind the headings: plain names, or "score!name" in score mode, from which
// PrintDeviceHeading gives the name back. Padding the score to four characters lets text order
// follow the number, as in "   7!a" before "  12!b". The list is a copy, so run.devices keeps its
// order.
std::vector<std::string> SortListOf(const ReportRun& run, RecordSource& records,
                                       size_t pieceLimit) {
    std::vector<std::string> sortList;
    if (ScoreMode(run)) {
        for (const std::string& device : run.devices) {
            int32_t score = ScoreOfDevice(records, device, pieceLimit);
            sortList.push_back(
                platform::Format("%4ld!%s", static_cast<long>(score), device.c_str()));
        }
    } else {
        sortList = run.devices;
    }
    reference::SortLines(sortList);
    return sortList;
}
}  // namespace

// Repeats whole passes until one makes no swap, so SwapIfOutOfOrder has to give 0 for equal
// neighbours or the loop would not end. Writing i + 1 < size() keeps an empty list from wrapping
// size() - 1 round.
void SortLines(std::vector<std::string>& array) {
    int swapped = 1;
    while (swapped == 1) {
        swapped = 0;
        for (size_t i = 0; i + 1 < array.size(); ++i) {
            swapped |= SwapIfOutOfOrder(array, i, sortAscending);
        }
    }
}

// Turns one log line into at most one record and keeps the period in run, which carries state from
// line to line, so lines must come in log order. A line reads date, time, map and rest, parted by
// tabs, and the map field picks the handler.
void NormaliseLine(ReportRun& run, std::string line) {
    CutAtNul(line);
    size_t end = line.find_first_of("\n\r");
    if (end != std::string::npos) line.resize(end);

    std::string rest = line;
    std::string field;
    // A piece without a tab after its date carries no date: it changes nothing.
    if (!TakeField(rest, field)) return;
    int32_t date = platform::AtoL(field);

    // The filter works only up to the first line it lets through. With start date 20240110, a line
    // of 20240109 is skipped, one of 20240110 switches the filter off, and a later one dated
    // 20240108 is then kept.
    if (run.startFilterActive && date < run.startDate) return;
    run.startFilterActive = false;
    if (run.firstRecordPending) {
        run.firstRecordPending = false;
        run.startDate = date;
    }
    if (run.startDate == 0) run.startDate = date;
    if (date > run.endDate) return;
    run.lastDate = date;

    // TakeField leaves field alone when it finds no tab, and without the clear the date would then
    // be read as the time.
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

// Keeps names in order of first appearance. The search puts a tab on both sides, so "srv" is not
// found in "\tsrv1\t"; this needs an index that begins with a tab. Once the index reaches its
// limit, new names go to devicesPastIndex, so both have to be asked.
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

// Normalising must be complete before this runs: the device list, the period and the four flags
// come from it. After the devices in sorted order, each section takes one more pass over the
// records.
void WriteDetailReport(const ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out) {
    std::fprintf(out, "%18s%s Event Detail Report\n%18sPeriod: %s to %s\n", " ",
                 run.reportTitle.c_str(), " ", DateText(run.startDate).c_str(),
                 DateText(run.lastDate).c_str());
    std::fprintf(out, "%18sReport Date: %s\n", " ", run.reportDateText.c_str());
    std::fputs("                                                           Downtime\n", out);
    std::fputs("Device                             Polls Missed     (days:hours:minutes)\n", out);

    bool scoreMode = ScoreMode(run);
    for (const std::string& entry : SortListOf(run, records, kDetailPieceLimit)) {
        std::string device = PrintDeviceHeading(entry, scoreMode, 36, out);
        ListDeviceEvents(records, device, templ, out);
    }

    if (run.sawServiceRestart) PrintSection(records, "\nNT Service Restart Events\n", "EXTERN", out);
    if (run.sawMapChange) PrintSection(records, "\nMap Changes\n", "CNG", out);
    if (run.sawAcknowledge) PrintSection(records, "\nAcknowledged Alerts\n", "ACK", out);
    if (run.sawAccessLockout)
        PrintSection(records, "\nAccess Table Lockout Events\n", "ACCESS", out);
}

// Returns 1 as soon as a device's service list overflows; what was printed so far stays in out,
// the closing note is left off, and the reason is in run.failureText.
int WriteSummaryReport(ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out) {
    std::fprintf(out, "%18s%s Downtime Summary\n%18sPeriod: %s to %s\n", " ",
                 run.reportTitle.c_str(), " ", DateText(run.startDate).c_str(),
                 DateText(run.lastDate).c_str());
    std::fprintf(out, "%18sReport Date: %s\n\n", " ", run.reportDateText.c_str());
    std::fprintf(out, "%-62sTotal Downtime\n", " ");
    bool scoreMode = ScoreMode(run);
    // Both headings end the word Outages at column 56: 6 + 28 + 13 + 9 with the polls column, 6 +
    // 42 + 8 without it.
    if (scoreMode) {
        std::fprintf(out, "Device%-28s Polls Missed  Outages     (days:hours:minutes)\n", "");
    } else {
        std::fprintf(out, "Device%-42s Outages     (days:hours:minutes)\n", "");
    }

    for (const std::string& entry : SortListOf(run, records, kSummaryPieceLimit)) {
        std::string device = PrintDeviceHeading(entry, scoreMode, 35, out);
        if (!SummariseDevice(run, records, device, templ, out)) return 1;
    }
    std::fprintf(out, "\n* indicates that the device or service was still down as of %s\n",
                 DateText(run.lastDate).c_str());
    return 0;
}

}  // namespace reference
