// The downtime summary: per device the number of outages and the time it
// was down in total, and the same for each of its services. An outage that
// no record ends is counted up to run.asOfStamp and marked with "*".
//
// Made in one pass over the records. An outage starts at a DOWN or SVCDOWN
// of the device's exact name (or of no device) and ends at the next record
// that ends it among the records of that name in any letter case (or of no
// device); every outage still waiting for its end is kept until that record
// comes. A device whose last DOWN never ends counts nothing that started
// after it, as a reading that stops there would.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "eventrpt/event_record.h"
#include "eventrpt/record_sink.h"
#include "eventrpt/record_source.h"
#include "eventrpt/report_run.h"
#include "eventrpt/stamp_clock.h"

// When a device's service list already holds this many characters, the
// next service outage fails the report ("Buffer overflow...").
inline constexpr size_t kServiceListLimit = 31900;

class SummaryReportPass : public RecordSink {
public:
    // `run` must outlive the pass; its options are read now, its period,
    // devices and as-of stamp when the page is printed. `templ` as for the
    // detail report.
    SummaryReportPass(ReportRun& run, const struct tm& templ);

    void Record(std::string_view record) override;

    // Prints the page to `out`. Returns 0, or 1 when a device's service
    // outages overflow its service list (message appended to
    // run.failureText; the page stops after that device's heading).
    int Print(std::FILE* out);

private:
    // One service outage of a device, in the order the outages started.
    struct Outage {
        uint32_t key = 0;  // in the device's keys
        int32_t startDate = 0;
        int32_t startTime = 0;
        bool ended = false;
        double seconds = 0;  // once ended
    };
    // One exact device name (or the stand-in for a name not seen yet).
    struct Device {
        int32_t outages = 0;
        double total = 0;  // seconds
        bool downOpen = false;
        int32_t downDate = 0;
        int32_t downTime = 0;
        size_t startedAfterDown = 0;  // outages from here started after the open DOWN
        std::vector<std::string> keys;  // service keys: the fifth field and a space
        std::vector<Outage> services;
        // The fewest characters the service list of `services` can hold (a
        // key, two tabs and a digit each). Once it reaches the list's limit
        // with no DOWN open, the next service outage overflows the list for
        // certain: the device's outages are no longer kept.
        size_t listFloor = 0;
        bool overflows = false;
    };
    struct Waiting {
        uint32_t device = 0;
        uint32_t outage = 0;
    };
    // Device names equal but for letter case; the first group stands for
    // the records without a device, which every group starts with.
    struct Group {
        uint32_t unseen = 0;  // a device of the group none of whose records came yet
        std::vector<std::pair<std::string, uint32_t>> names;  // exact name -> device
        std::vector<Waiting> waiting;  // service outages not ended yet
    };

    void Process(Group& group, const RecordFields& record, uint32_t starter, bool allStart);
    void Start(Group& group, uint32_t device, const RecordFields& record);
    uint32_t CloneDevice(Group& group, uint32_t from);
    Group& GroupOf(std::string_view device);
    uint32_t DeviceOf(Group& group, std::string_view device);
    const Device& FindDevice(const std::string& device) const;
    double Seconds(int32_t fromDate, int32_t fromTime, int32_t toDate, int32_t toTime);

    ReportRun& run;
    StampClock clock;
    bool scoreMode;
    DeviceScores scores;
    std::vector<Device> devices;
    std::vector<Group> groups;
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> groupIndex;
    std::string folded;  // scratch
    // exact name -> its group and device
    RecentNames<std::pair<uint32_t, uint32_t>> recentDevices;
};

// Prints the summary for the records of `records` to `out`; `templ` as for
// the detail report. Returns 0, or 1 when a device's service outages
// overflow the service list (message appended to run.failureText; what was
// printed stays printed).
int WriteSummaryReport(ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out);

// Reads the record file run.tempPath, prints the summary to `out` and
// deletes the file. Returns 0 when printed; 1 when the file cannot be read
// or the service list overflows (the file is then left in place).
int SummaryReport(ReportRun& run, std::FILE* out);
