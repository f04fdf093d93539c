// Event detail report.
#include "eventrpt/detail_report.h"

#include <string>

#include "eventrpt/line_format.h"
#include "eventrpt/report_texts.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {
// The word is matched against a record's first field, without regard to case; the heading is
// printed above the lines collected for it.
struct Section {
    const char* word;
    const char* heading;
};
// The order is shared with the section streams and with the seen flags in Print; change all three
// together.
const Section kSections[4] = {
    {"EXTERN", "\nNT Service Restart Events\n"},
    {"CNG", "\nMap Changes\n"},
    {"ACK", "\nAcknowledged Alerts\n"},
    {"ACCESS", "\nAccess Table Lockout Events\n"},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

// What a record without a device does to the groups: nothing, something
// only to groups with an open outage, or something to every group.
enum class SharedEffect { kNone, kOpenGroups, kAllGroups };

// Has to agree with Apply: a kind classed as kNone here must be one for which Apply would write
// nothing and change no outage. UP concerns every group because it prints a line with or without
// an open outage.
SharedEffect EffectOfShared(const RecordFields& r) {
    if (r.hasMoreText)
        return r.name == "SVCUP" || r.name == "SVCDOWN" || r.name == "Alert"
                   ? SharedEffect::kAllGroups
                   : SharedEffect::kNone;
    if (r.name == "SVCDOWN" || r.name == "DOWN" || r.name == "UP") return SharedEffect::kAllGroups;
    if (r.name == "SVCUP" || r.name == "load") return SharedEffect::kOpenGroups;
    return SharedEffect::kNone;
}
}  // namespace

DetailReportPass::DetailReportPass(const ReportRun& run, const struct tm& templ,
                                   size_t budgetBytes)
    : run(run), clock(templ), scoreMode(ScoreMode(run)), streams(budgetBytes) {
    // Group 0 stands for no device. It must be the first one added, as its stream and outage state
    // are the starting point for later groups.
    groups.emplace_back();
    groups[0].stream = streams.Add();
    for (uint32_t& section : sections) section = streams.Add();
}

// Looks up the exact spelling among recent names first, then the case-folded name in the index, so
// "Router1" and "ROUTER1" share one group. An unknown name gets a new group.
DetailReportPass::Group& DetailReportPass::GroupOf(std::string_view device) {
    if (const uint32_t* recent = recentGroups.Find(device)) return groups[*recent];
    folded.assign(device);
    for (char& c : folded) c = platform::FoldCase(c);
    auto found = groupIndex.find(folded);
    if (found != groupIndex.end()) {
        recentGroups.Remember(device, found->second);
        return groups[found->second];
    }
    recentGroups.Remember(device, static_cast<uint32_t>(groups.size()));
    // A group first seen now has had the records without a device so far.
    Group group = groups[0];
    // The copy keeps group 0's open outage, if there is one, but needs its own stream. Instead of
    // copying the shared text, it notes how long that text is now: with 300 bytes so far, Print
    // writes those 300 and then the group's own stream.
    group.stream = streams.Add();
    group.sharedPrefix = streams.Length(groups[0].stream);
    groupIndex.emplace(folded, static_cast<uint32_t>(groups.size()));
    groups.push_back(group);
    return groups.back();
}

// Unlike GroupOf this adds nothing; null means that no record named the device.
const DetailReportPass::Group* DetailReportPass::FindGroup(const std::string& device) const {
    auto found = groupIndex.find(platform::FoldCase(device));
    return found == groupIndex.end() ? nullptr : &groups[found->second];
}

void DetailReportPass::AppendStart(std::string& out, const RecordFields& r) {
    // The date's text is made again only when the date changes.
    if (!dateTextValid || r.date != dateOfText) {
        dateText.assign("  ");
        AppendNumber(dateText, r.date);
        dateText.push_back(' ');
        dateOfText = r.date;
        dateTextValid = true;
    }
    out.append(dateText);
    // Usual times are written digit by digit with leading zeros, so 930 becomes "0930 "; values
    // outside four digits take the general route below.
    if (r.time >= 0 && r.time <= 9999) {
        const char digits[5] = {static_cast<char>('0' + r.time / 1000),
                                static_cast<char>('0' + r.time / 100 % 10),
                                static_cast<char>('0' + r.time / 10 % 10),
                                static_cast<char>('0' + r.time % 10), ' '};
        out.append(digits, sizeof digits);
        return;
    }
    AppendTime4(out, r.time);
    out.push_back(' ');
}

// Writes what one record contributes to the group's stream and keeps the outage state. Records
// with more text return early, so a service record of that form neither opens nor ends an outage.
void DetailReportPass::Apply(Group& group, const RecordFields& r) {
    std::string& out = streams.Begin(group.stream);
    if (r.hasMoreText) {
        if (r.name == "SVCUP" || r.name == "SVCDOWN") {
            AppendStart(out, r);
            out.append(r.name);
            out.push_back(' ');
            if (r.moreText.find("missed") != std::string_view::npos) {
                // "%-18s%4ld\n"
                AppendLeft(out, r.fifth, 18);
                AppendRight(out, *MissedPolls(r.moreText), 4);
            } else {
                out.append(r.fifth);
                out.push_back(' ');
                out.append(r.moreText);
            }
            out.push_back('\n');
        } else if (r.name == "Alert") {
            std::string_view action = r.fifth.substr(0, r.fifth.find(' '));
            std::string_view message = r.moreText;
            // Keeps what follows the last colon, up to the first tab: "a: b: 12 ms" gives " 12
            // ms". Without a colon the message is kept from its start.
            size_t colon = message.rfind(':');
            if (colon != std::string_view::npos) message.remove_prefix(colon + 1);
            message = message.substr(0, message.find('\t'));
            AppendStart(out, r);
            out.append(r.name);
            out.push_back(' ');
            out.append(action);
            out.push_back(' ');
            out.append(message);
            out.push_back('\n');
        }
        streams.End();
        return;
    }

    // Tested before DOWN, so a record of "User" never opens an outage.
    if (r.device == "User") {
        AppendStart(out, r);
        out.append("User");
        out.append(r.name);
        out.push_back('\n');
    } else if (r.name == "SVCDOWN" || r.name == "DOWN") {
        AppendStart(out, r);
        out.append(r.name);
        out.push_back(' ');
        out.append(r.fifth);
        out.push_back('\n');
        // A second DOWN while one is open does not move the start.
        if (r.name == "DOWN" && !group.downOpen) {
            group.downOpen = true;
            group.downDate = r.date;
            group.downTime = r.time;
        }
    }

    if (group.downOpen && (r.name == "UP" || r.name == "SVCUP" || r.name == "load")) {
        // Both moments include the date, so an outage from 2350 to 0010 the next day counts as 20
        // minutes.
        int32_t minutes = WholeMinutes(std::difftime(clock.Moment(r.date, r.time),
                                                     clock.Moment(group.downDate, group.downTime)));
        group.downOpen = false;
        // An ended outage counts as at least one missed poll when the text gives no number; an UP
        // without an open outage shows 0 instead.
        int32_t polls = MissedPolls(r.fifth).value_or(1);
        AppendStart(out, r);
        if (r.name == "load") {
            // "%s %-10s %4ld             %s\n" with "UP (assumed)" and " "
            out.append("UP (assumed) ");
            AppendLeft(out, " ", 10);
        } else {
            // "%s %-20s %4ld             %s\n" with the name and " "
            out.append(r.name);
            out.push_back(' ');
            AppendLeft(out, " ", 20);
        }
        out.push_back(' ');
        AppendRight(out, polls, 4);
        out.append("             ");
        AppendDuration(out, minutes);
        out.push_back('\n');
    } else if (r.name == "UP") {
        // "%s %-21s%4ld \n" with the name and " "
        AppendStart(out, r);
        out.append(r.name);
        out.push_back(' ');
        AppendLeft(out, " ", 21);
        AppendRight(out, MissedPolls(r.fifth).value_or(0), 4);
        out.append(" \n");
    }
    streams.End();
}

void DetailReportPass::Record(std::string_view text) {
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return;  // lines without a tab are skipped
    std::string_view owner = text.substr(0, tab);
    std::string_view afterOwner = text.substr(tab + 1);
    // A match does not end the work: the record still goes on to the scores and to a group named
    // after its first field.
    for (int i = 0; i < 4; ++i) {
        if (!EqualsNoCase(owner, kSections[i].word)) continue;
        std::string& out = streams.Begin(sections[i]);
        out.append("  ");
        out.append(afterOwner);
        out.append(" \n");
        streams.End();
    }
    if (scoreMode) scores.Add(owner, afterOwner);

    RecordFields r;
    SplitRecord(text, r);
    if (!owner.empty()) {
        Apply(GroupOf(owner), r);
        return;
    }
    // A record without a device (a load record) belongs to every device.
    switch (EffectOfShared(r)) {
        case SharedEffect::kNone: return;
        case SharedEffect::kOpenGroups:
            for (Group& group : groups)
                if (group.downOpen) Apply(group, r);
            return;
        case SharedEffect::kAllGroups:
            // The loop includes group 0, which is how devices first seen later inherit this
            // record's text and outage state.
            for (Group& group : groups) Apply(group, r);
            return;
    }
}

// Returns false if any stream failed to print. Each streams.Print call stands before "&& printed"
// so that it still runs after an earlier failure.
bool DetailReportPass::Print(std::FILE* out) {
    std::fprintf(out, "%18s%s Event Detail Report\n%18sPeriod: %s to %s\n", " ",
                 run.reportTitle.c_str(), " ", DateText(run.startDate).c_str(),
                 DateText(run.lastDate).c_str());
    std::fprintf(out, "%18sReport Date: %s\n", " ", run.reportDateText.c_str());
    std::fputs("                                                           Downtime\n", out);
    std::fputs("Device                             Polls Missed     (days:hours:minutes)\n", out);

    bool printed = true;
    uint32_t shared = groups[0].stream;
    for (const std::string& entry : BuildSortList(run, scores)) {
        std::string device = PrintDeviceHeading(entry, scoreMode, 36, out);
        const Group* group = FindGroup(device);
        if (group) {
            // Shared text from before the device's first record comes first. Later shared records
            // were applied to the group itself, so printing more of the shared stream would repeat
            // them.
            printed = streams.Print(shared, 0, group->sharedPrefix, out) && printed;
            printed = streams.Print(group->stream, 0, streams.Length(group->stream), out) && printed;
        } else {
            // A listed device without records of its own gets all the shared text.
            printed = streams.Print(shared, 0, streams.Length(shared), out) && printed;
        }
    }

    // The run's flags decide whether a section appears, even if its stream is empty.
    const bool seen[4] = {run.sawServiceRestart, run.sawMapChange, run.sawAcknowledge,
                          run.sawAccessLockout};
    for (int i = 0; i < 4; ++i) {
        if (!seen[i]) continue;
        std::fputs(kSections[i].heading, out);
        printed = streams.Print(sections[i], 0, streams.Length(sections[i]), out) && printed;
    }
    return printed;
}

void WriteDetailReport(const ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out) {
    DetailReportPass pass(run, templ);
    // Starts from the first record whatever was read before, so the same source can serve several
    // reports.
    records.Rewind();
    std::string piece;
    while (records.ReadPiece(kDetailPieceLimit, piece)) {
        // The line end has to go first, as the record's text is copied into report lines that add
        // their own.
        DropLineEnd(piece);
        pass.Record(piece);
    }
    pass.Print(out);
}

int DetailReport(ReportRun& run, std::FILE* out) {
    struct tm templ = platform::LocalTime(platform::Now());
    return ReadRecordFile(run, out, [&](RecordSource& records) {
        WriteDetailReport(run, records, templ, out);
        return 0;
    });
}
