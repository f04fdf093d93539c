// Event detail report.
#include "eventrpt/detail_report.h"

#include <string>

#include "eventrpt/event_record.h"
#include "eventrpt/report_texts.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {
long L(int32_t value) { return value; }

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

        if (!downStart.empty() && (r.name == "UP" || r.name == "SVCUP" || r.name == "load")) {
            int32_t minutes =
                WholeMinutes(StampSeconds(downStart, RecordStamp(r.date, r.time), templ));
            downStart.clear();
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
}  // namespace

void WriteDetailReport(const ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out) {
    std::fprintf(out, "%18s%s Event Detail Report\n%18sPeriod: %s to %s\n", " ",
                 run.reportTitle.c_str(), " ", DateText(run.startDate).c_str(),
                 DateText(run.lastDate).c_str());
    std::fprintf(out, "%18sReport Date: %s\n", " ", run.reportDateText.c_str());
    std::fputs("                                                           Downtime\n", out);
    std::fputs("Device                             Polls Missed     (days:hours:minutes)\n", out);

    bool scoreMode = ScoreMode(run);
    for (const std::string& entry : BuildSortList(run, records, kDetailPieceLimit)) {
        std::string device = PrintDeviceHeading(entry, scoreMode, 36, out);
        ListDeviceEvents(records, device, templ, out);
    }

    if (run.sawServiceRestart) PrintSection(records, "\nNT Service Restart Events\n", "EXTERN", out);
    if (run.sawMapChange) PrintSection(records, "\nMap Changes\n", "CNG", out);
    if (run.sawAcknowledge) PrintSection(records, "\nAcknowledged Alerts\n", "ACK", out);
    if (run.sawAccessLockout)
        PrintSection(records, "\nAccess Table Lockout Events\n", "ACCESS", out);
}

int DetailReport(ReportRun& run, std::FILE* out) {
    struct tm templ = platform::LocalTime(platform::Now());
    return ReadRecordFile(run, out, [&](RecordSource& records) {
        WriteDetailReport(run, records, templ, out);
        return 0;
    });
}
