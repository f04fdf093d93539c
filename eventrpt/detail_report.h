// The event detail report: per device, its downs, ups with the polls missed
// and the outage's length, service events and alerts; then the monitor-wide
// sections (service restarts, map changes, acknowledgements, lockouts).
//
// Made in one pass over the records: each group of device names that are
// equal but for letter case gets its event lines as the records come (a
// record without a device belongs to every group, including those first
// seen later), and the page is printed at the end in the order of the
// device list.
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
#include "eventrpt/report_streams.h"
#include "eventrpt/stamp_clock.h"

// Event lines a detail report keeps in memory, in bytes (and as much again
// while they are sorted by device on their way to the temporary file).
inline constexpr size_t kDetailMemoryBudget = 16 << 20;

class DetailReportPass : public RecordSink {
public:
    // `run` must outlive the pass; its options are read now, its period,
    // devices and flags when the page is printed. `templ` is the local-time
    // breakdown every stamp is turned into a time with.
    // `budgetBytes`: event lines kept in memory before they go to a
    // temporary file.
    DetailReportPass(const ReportRun& run, const struct tm& templ,
                     size_t budgetBytes = kDetailMemoryBudget);

    void Record(std::string_view record) override;
    // True when event lines could not be kept (their temporary file failed).
    bool Failed() const override { return streams.Failed(); }

    // Prints the page to `out`. False when event lines kept in the
    // temporary file cannot be read back.
    bool Print(std::FILE* out);

private:
    // One group of device names equal but for letter case, or (the first)
    // the records without a device that every group starts with.
    struct Group {
        bool downOpen = false;  // an outage is open since downDate/downTime
        int32_t downDate = 0;
        int32_t downTime = 0;
        uint32_t stream = 0;        // its event lines
        uint64_t sharedPrefix = 0;  // lines of the first group printed before them
    };
    // The event lines one record adds to a group.
    void Apply(Group& group, const RecordFields& record);
    // Appends "  %ld %04ld ", the start of every event line.
    void AppendStart(std::string& out, const RecordFields& record);
    Group& GroupOf(std::string_view device);
    // The group of a device name of the list; null when none of its
    // records came.
    const Group* FindGroup(const std::string& device) const;

    const ReportRun& run;
    StampClock clock;
    bool scoreMode;
    DeviceScores scores;
    ReportStreams streams;
    std::vector<Group> groups;
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> groupIndex;
    uint32_t sections[4];  // EXTERN, CNG, ACK, ACCESS lines
    std::string folded;    // scratch
    std::string dateText;  // "  yyyymmdd " of dateOfText
    int32_t dateOfText = 0;
    bool dateTextValid = false;
    RecentNames<uint32_t> recentGroups;  // exact name -> group
};

// Prints the report for the records of `records` to `out`. `templ` is the
// local-time breakdown taken at the report's start; every stamp is turned
// into a time with it.
void WriteDetailReport(const ReportRun& run, RecordSource& records, const struct tm& templ,
                       std::FILE* out);

// Reads the record file run.tempPath, prints the report to `out` and
// deletes the file. Returns 0 when printed, 1 when the file cannot be read
// (reason appended to run.failureText; the file is left in place).
int DetailReport(ReportRun& run, std::FILE* out);
