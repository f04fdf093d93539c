// Downtime summary report.
#include "eventrpt/summary_report.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "eventrpt/report_texts.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {
// The lengths are compared first, which keeps the index inside both texts.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

// One service list entry: key, tab, minutes (rounded, 0 for none), tab.
std::string ServiceEntry(const std::string& key, double seconds) {
    // Zero and negative lengths are both written as 0. Without this, an outage of -60 seconds
    // would be written as -1, which the reader of the list takes as the mark of an open outage.
    if (seconds <= 0) return platform::Format("%s%c0%c", key.c_str(), '\t', '\t');
    return platform::Format("%s%c%.0f%c", key.c_str(), '\t', seconds / 60, '\t');
}

// Appends an entry unless the list is full; false (with the failure noted)
// when it is.
bool AppendService(ReportRun& run, std::string& serviceList, const std::string& entry) {
    // The size is tested before the entry is added, so the entry that crosses the limit is still
    // kept and the next one fails.
    if (serviceList.size() >= kServiceListLimit) {
        AppendFailure(run, "Buffer overflow. Log file to large!");
        return false;
    }
    serviceList += entry;
    return true;
}

// The service lines of one device, from its service list.
void PrintServiceLines(const std::string& serviceList, std::FILE* out) {
    struct Service {
        std::string key;
        int32_t count = 0;
        int64_t sum = 0;  // minutes
        bool open = false;
    };
    // Kept in the order in which the keys first turn up, which gives the service lines the order
    // of their first outages.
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
            // The pointer holds until the next service is added, since that may move the vector's
            // contents, so it is looked up again for each entry.
            service = &services.back();
        }
        // An open outage has two entries, such as 59 and then -1 for the same key. The mark sets
        // the star and adds nothing, so the outage is counted once.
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
            // The sum is kept in 64 bits and cut to the largest 32-bit value here, because
            // DurationText takes 32 bits.
            int32_t minutes = s.sum > std::numeric_limits<int32_t>::max()
                                  ? std::numeric_limits<int32_t>::max()
                                  : static_cast<int32_t>(s.sum);
            std::fprintf(out, "%s%-45s  %4d            %s\n", mark, s.key.c_str(), s.count,
                         DurationText(minutes).c_str());
        }
    }
}
}  // namespace

// Device 0 and group 0 must exist before the first record. They stand for the devices not met yet:
// records without a device are applied to them, and a new group starts as a copy of that state.
SummaryReportPass::SummaryReportPass(ReportRun& run, const struct tm& templ)
    : run(run), clock(templ), scoreMode(ScoreMode(run)) {
    devices.emplace_back();
    groups.emplace_back();
}

// The result is negative when the end lies before the start; it is not cut to zero here.
double SummaryReportPass::Seconds(int32_t fromDate, int32_t fromTime, int32_t toDate,
                                  int32_t toTime) {
    return std::difftime(clock.Moment(toDate, toTime), clock.Moment(fromDate, fromTime));
}

// Gives back an index, because adding a device may move the others: a Device reference taken
// before this call must not be used after it.
uint32_t SummaryReportPass::CloneDevice(Group& group, uint32_t from) {
    uint32_t index = static_cast<uint32_t>(devices.size());
    devices.push_back(devices[from]);
    // Its service outages still waiting are waiting for it too.
    size_t waiting = group.waiting.size();
    // The bound is the count from before the loop, so the entries added here are not looked at in
    // turn.
    for (size_t i = 0; i < waiting; ++i)
        if (group.waiting[i].device == from) group.waiting.push_back({index, group.waiting[i].outage});
    return index;
}

SummaryReportPass::Group& SummaryReportPass::GroupOf(std::string_view device) {
    // The lookup text is a member, so its storage is used again from call to call. Names that
    // differ in letter case share one group.
    folded.assign(device);
    for (char& c : folded) c = platform::FoldCase(c);
    auto found = groupIndex.find(folded);
    if (found != groupIndex.end()) return groups[found->second];
    // A group first seen now has had the records without a device so far.
    Group group;
    group.waiting = groups[0].waiting;
    uint32_t unseen = static_cast<uint32_t>(devices.size());
    devices.push_back(devices[groups[0].unseen]);
    // The copied entries still point at the device of group 0. They must point at the copy, or
    // ending an outage in this group would change the state that later groups start from.
    for (Waiting& w : group.waiting) w.device = unseen;
    group.unseen = unseen;
    // The size is read before the group is added, which makes it the new group's index.
    groupIndex.emplace(folded, static_cast<uint32_t>(groups.size()));
    // This may move the groups, so references to them from earlier calls are no longer valid.
    groups.push_back(std::move(group));
    return groups.back();
}

// Within a group the names are told apart by exact spelling. A new spelling starts from the
// group's unseen device, which has had the endings seen so far and the outages started by records
// without a device.
uint32_t SummaryReportPass::DeviceOf(Group& group, std::string_view device) {
    for (const auto& name : group.names)
        if (name.first == device) return name.second;
    uint32_t index = CloneDevice(group, group.unseen);
    group.names.emplace_back(std::string(device), index);
    return index;
}

void SummaryReportPass::Start(Group& group, uint32_t index, const RecordFields& r) {
    Device& device = devices[index];
    if (device.overflows) return;
    if (r.name == "SVCDOWN") {
        // The floor is a size the printed list is sure to reach. With no DOWN open, none of these
        // outages can drop out later: a following DOWN notes the count of that moment and excludes
        // just what comes after it. Under an open DOWN this is not yet certain, so the outages are
        // still stored.
        if (!device.downOpen && device.listFloor >= kServiceListLimit) {
            // Every outage so far counts: the list is full before this one.
            device.overflows = true;
            // Swapping with an empty vector gives the memory back, which clear() would not have to
            // do.
            std::vector<Outage>().swap(device.services);
            std::vector<std::string>().swap(device.keys);
            // The device's waiting entries index the outages just dropped, so they have to go
            // before the next record tries to end one.
            size_t kept = 0;
            for (const Waiting& w : group.waiting)
                if (w.device != index) group.waiting[kept++] = w;
            group.waiting.resize(kept);
            return;
        }
        // The added space is part of the key and also reaches the printed line. The ending test
        // looks for the record's text inside the key, so the space does not stop a match.
        std::string key(r.fifth);
        key.push_back(' ');
        uint32_t keyIndex = 0;
        while (keyIndex < device.keys.size() && device.keys[keyIndex] != key) ++keyIndex;
        if (keyIndex == device.keys.size()) device.keys.push_back(key);
        Outage outage;
        outage.key = keyIndex;
        outage.startDate = r.date;
        outage.startTime = r.time;
        // The outage's index is the size before it is added, so this line has to come before the
        // next one.
        group.waiting.push_back({index, static_cast<uint32_t>(device.services.size())});
        device.services.push_back(outage);
        // An entry takes at least the key, two tabs and one digit. "HTTP " has 5 characters, so
        // its entry "HTTP \t0\t" has 8. Longer minutes and the mark of an open outage can only add
        // to this.
        device.listFloor += key.size() + 3;
    } else if (r.name == "DOWN") {
        device.downOpen = true;
        device.downDate = r.date;
        device.downTime = r.time;
        // The number of service outages begun before this DOWN. If it stays open to the end, Print
        // counts just these.
        device.startedAfterDown = device.services.size();
    }
}

// Ending and starting differ in reach. A record ends outages for all spellings in the group, but
// starts one just for `starter`, unless `allStart` is set and `starter` is ignored. Ending goes
// first, so a DOWN at 10:00 closes the one from 09:30 with 30 minutes and then opens its own; the
// other order would close the new outage at zero minutes.
void SummaryReportPass::Process(Group& group, const RecordFields& r, uint32_t starter,
                                bool allStart) {
    // First as the record that ends the outages waiting for one.
    if (r.name == "DOWN" || r.name == "UP" || r.name == "SVCUP" || r.name == "load") {
        auto end = [&](uint32_t index) {
            Device& device = devices[index];
            if (!device.downOpen) return;
            device.total += Seconds(device.downDate, device.downTime, r.date, r.time);
            device.outages += 1;
            device.downOpen = false;
        };
        // The unseen device is ended too, so a spelling met later does not inherit an outage that
        // is already over.
        end(group.unseen);
        for (const auto& name : group.names) end(name.second);
    }
    // Service outages accept load in any letter case, while device outages above need the exact
    // word.
    bool load = EqualsNoCase(r.name, "load");
    bool serviceWord = r.name.find("SVCDOWN") != std::string_view::npos ||
                       r.name.find("SVCUP") != std::string_view::npos;
    if ((load || serviceWord) && !group.waiting.empty()) {
        // The entries that stay are moved forward in place and keep their order. `kept` does not
        // pass `i`, so no entry is overwritten before it is read.
        size_t kept = 0;
        for (size_t i = 0; i < group.waiting.size(); ++i) {
            Waiting w = group.waiting[i];
            Device& device = devices[w.device];
            Outage& outage = device.services[w.outage];
            // The key has to contain the record's text, not equal it: "HTTP" matches "HTTP " and
            // would match "HTTPS " as well. An empty text matches every key.
            if (load || device.keys[outage.key].find(r.fifth) != std::string::npos) {
                outage.ended = true;
                outage.seconds = Seconds(outage.startDate, outage.startTime, r.date, r.time);
            } else {
                group.waiting[kept++] = w;
            }
        }
        group.waiting.resize(kept);
    }
    // Then as the start of an outage.
    if (r.name != "SVCDOWN" && r.name != "DOWN") return;
    if (!allStart) {
        Start(group, starter, r);
        return;
    }
    Start(group, group.unseen, r);
    for (size_t i = 0; i < group.names.size(); ++i) Start(group, group.names[i].second, r);
}

void SummaryReportPass::Record(std::string_view text) {
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return;  // lines without a tab are skipped
    std::string_view owner = text.substr(0, tab);
    // Scores are gathered before the kind is looked at, so a record that neither starts nor ends
    // an outage is passed on as well.
    if (scoreMode) scores.Add(owner, text.substr(tab + 1));
    RecordFields r;
    SplitRecord(text, r);
    if (!owner.empty()) {
        // A remembered name skips the folding and both lookups. What is remembered are indexes,
        // which stay right when the vectors grow; nothing is removed from either.
        if (const auto* recent = recentDevices.Find(owner)) {
            Process(groups[recent->first], r, recent->second, false);
            return;
        }
        Group& group = GroupOf(owner);
        uint32_t device = DeviceOf(group, owner);
        // The group's index is its distance from the first group. That holds here because no group
        // has been added since GroupOf returned the reference.
        recentDevices.Remember(owner,
                               {static_cast<uint32_t>(&group - groups.data()), device});
        Process(group, r, device, false);
        return;
    }
    // A record without a device belongs to every device.
    bool ends = r.name == "DOWN" || r.name == "UP" || r.name == "SVCUP" || r.name == "load" ||
                EqualsNoCase(r.name, "load") || r.name.find("SVCDOWN") != std::string_view::npos ||
                r.name.find("SVCUP") != std::string_view::npos;
    // The test above has to cover every kind that Process acts on. A kind added there and not here
    // would be lost for records without a device.
    if (!ends) return;
    // Group 0 is among them, which is how devices that first appear later come to know of this
    // record.
    for (Group& group : groups) Process(group, r, 0, true);
}

// A device without records of its own still has the outages of the records without a device: its
// group's unseen device answers for an unknown spelling, and that of group 0 for an unknown name.
const SummaryReportPass::Device& SummaryReportPass::FindDevice(const std::string& name) const {
    auto found = groupIndex.find(platform::FoldCase(name));
    if (found == groupIndex.end()) return devices[groups[0].unseen];
    const Group& group = groups[found->second];
    for (const auto& entry : group.names)
        if (entry.first == name) return devices[entry.second];
    return devices[group.unseen];
}

// Needs all records to have been passed to Record first. A full service list ends it with 1,
// leaving the page as far as it was written and the failure noted in the run.
int SummaryReportPass::Print(std::FILE* out) {
    std::fprintf(out, "%18s%s Downtime Summary\n%18sPeriod: %s to %s\n", " ",
                 run.reportTitle.c_str(), " ", DateText(run.startDate).c_str(),
                 DateText(run.lastDate).c_str());
    std::fprintf(out, "%18sReport Date: %s\n\n", " ", run.reportDateText.c_str());
    std::fprintf(out, "%-62sTotal Downtime\n", " ");
    if (scoreMode) {
        std::fprintf(out, "Device%-28s Polls Missed  Outages     (days:hours:minutes)\n", "");
    } else {
        std::fprintf(out, "Device%-42s Outages     (days:hours:minutes)\n", "");
    }

    time_t asOf = clock.MomentOf(run.asOfStamp);
    for (const std::string& entry : BuildSortList(run, scores)) {
        // The heading function returns the device's name for the lookup, because the sort entry
        // need not be the bare name.
        std::string name = PrintDeviceHeading(entry, scoreMode, 35, out);
        const Device& device = FindDevice(name);
        if (device.overflows) {
            AppendFailure(run, "Buffer overflow. Log file to large!");
            return 1;
        }
        // A device whose last DOWN never ended counts no service outage
        // that started after it.
        size_t counted = device.downOpen ? device.startedAfterDown : device.services.size();
        std::string serviceList;
        for (size_t i = 0; i < counted; ++i) {
            const Outage& outage = device.services[i];
            const std::string& key = device.keys[outage.key];
            // An outage that did not end is measured here, because its end is the as-of moment and
            // not a record.
            double seconds =
                outage.ended ? outage.seconds
                             : std::difftime(asOf, clock.Moment(outage.startDate, outage.startTime));
            if (!AppendService(run, serviceList, ServiceEntry(key, seconds))) return 1;
            // The mark follows the minutes as an entry of its own and can itself find the list
            // full.
            if (!outage.ended &&
                !AppendService(run, serviceList,
                               platform::Format("%s%c-1%c", key.c_str(), '\t', '\t')))
                return 1;
        }
        PrintServiceLines(serviceList, out);

        double total = device.total;
        int32_t outages = device.outages;
        // The open DOWN is not yet in the totals, which grow when an outage ends, so its time and
        // its count are added to local copies. A device with no outage at all gets no line.
        if (device.downOpen) {
            total += std::difftime(asOf, clock.Moment(device.downDate, device.downTime));
            outages += 1;
            std::fprintf(out, " *Device Downtime     %31d            %s\n", outages,
                         DurationText(WholeMinutes(total)).c_str());
        } else if (outages > 0) {
            std::fprintf(out, "  Device Downtime %35d            %s\n", outages,
                         DurationText(WholeMinutes(total)).c_str());
        }
    }
    std::fprintf(out, "\n* indicates that the device or service was still down as of %s\n",
                 DateText(run.lastDate).c_str());
    return 0;
}

// The records are read once and the state is kept for all devices together, so the number of
// devices does not multiply the reading.
int WriteSummaryReport(ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out) {
    SummaryReportPass pass(run, templ);
    records.Rewind();
    std::string piece;
    while (records.ReadPiece(kSummaryPieceLimit, piece)) {
        DropLineEnd(piece);
        pass.Record(piece);
    }
    return pass.Print(out);
}

int SummaryReport(ReportRun& run, std::FILE* out) {
    // One breakdown serves the whole report. Its seconds go into both ends of an outage and cancel
    // out in the difference.
    struct tm templ = platform::LocalTime(platform::Now());
    return ReadRecordFile(run, out, [&](RecordSource& records) {
        return WriteSummaryReport(run, records, templ, out);
    });
}
