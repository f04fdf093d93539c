// Downtime summary report.
#include "eventrpt/summary_report.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "eventrpt/event_record.h"
#include "eventrpt/report_texts.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {
// Reads the next record that belongs to `device` (any letter case) or to
// every device; false at the end.
bool NextRecordOf(RecordSource& records, const std::string& device, EventRecord& r) {
    std::string piece;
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
    if (seconds <= 0) return platform::Format("%s%c0%c", key.c_str(), '\t', '\t');
    return platform::Format("%s%c%.0f%c", key.c_str(), '\t', seconds / 60, '\t');
}

// Appends an entry unless the list is full; false (with the failure noted)
// when it is.
bool AppendService(ReportRun& run, DeviceScan& scan, const std::string& entry) {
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
    std::string key = start.fifth + " ";
    std::string startStamp = RecordStamp(start.date, start.time);

    EventRecord r;
    bool ended = false;
    while (NextRecordOf(records, device, r)) {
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
    if (!ended) {
        double seconds = StampSeconds(startStamp, run.asOfStamp, templ);
        if (!AppendService(run, scan, ServiceEntry(key, seconds))) return false;
        if (!AppendService(run, scan, platform::Format("%s%c-1%c", key.c_str(), '\t', '\t')))
            return false;
    }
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
}  // namespace

int WriteSummaryReport(ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out) {
    std::fprintf(out, "%18s%s Downtime Summary\n%18sPeriod: %s to %s\n", " ",
                 run.reportTitle.c_str(), " ", DateText(run.startDate).c_str(),
                 DateText(run.lastDate).c_str());
    std::fprintf(out, "%18sReport Date: %s\n\n", " ", run.reportDateText.c_str());
    std::fprintf(out, "%-62sTotal Downtime\n", " ");
    bool scoreMode = ScoreMode(run);
    if (scoreMode) {
        std::fprintf(out, "Device%-28s Polls Missed  Outages     (days:hours:minutes)\n", "");
    } else {
        std::fprintf(out, "Device%-42s Outages     (days:hours:minutes)\n", "");
    }

    for (const std::string& entry : BuildSortList(run, records, kSummaryPieceLimit)) {
        std::string device = PrintDeviceHeading(entry, scoreMode, 35, out);
        if (!SummariseDevice(run, records, device, templ, out)) return 1;
    }
    std::fprintf(out, "\n* indicates that the device or service was still down as of %s\n",
                 DateText(run.lastDate).c_str());
    return 0;
}

int SummaryReport(ReportRun& run, std::FILE* out) {
    struct tm templ = platform::LocalTime(platform::Now());
    return ReadRecordFile(run, out, [&](RecordSource& records) {
        return WriteSummaryReport(run, records, templ, out);
    });
}
