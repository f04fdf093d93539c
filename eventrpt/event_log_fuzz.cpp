// Fuzz target of the event log's reading: the input is an event log, its
// first byte choosing the run's options (report, sort order, period, the
// detail report's memory budget). Every piece of the log is split into its
// first fields and checked against a plain reading of them; then the log
// is normalised and reported both ways, the first one and the one-pass one
// (report_comparison.h), which must agree on the page, the device list,
// the period and the flags, and the record file must be the first way's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "eventrpt/detail_report.h"
#include "eventrpt/event_log.h"
#include "eventrpt/log_line.h"
#include "eventrpt/memory_output.h"
#include "eventrpt/record_source.h"
#include "eventrpt/report_comparison.h"
#include "monlog/report_utilities.h"
#include "platform/local_time.h"

namespace {

std::string logPath;

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// The field before the first tab of `rest`, cut to its limit, and `rest`
// moved past the tab; false (nothing moved) when there is no tab.
bool TakeField(std::string_view& rest, std::string_view& field) {
    size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) return false;
    field = rest.substr(0, tab < kLogFieldLimit ? tab : kLogFieldLimit);
    rest.remove_prefix(tab + 1);
    return true;
}

// SplitLogLine against the plain reading its header describes.
void CheckSplit(std::string_view piece) {
    std::string_view rest = piece.substr(0, piece.find_first_of(std::string_view("\0\n\r", 3)));
    std::string_view date, time, map;
    bool dated = TakeField(rest, date);
    if (dated) {
        TakeField(rest, time);
        TakeField(rest, map);
    }
    LogLine line;
    bool split = SplitLogLine(piece, line);
    if (split != dated) Fail("SplitLogLine", "dated");
    if (!split) return;
    if (line.date != date || line.time != time || line.map != map || LineRest(line) != rest)
        Fail("SplitLogLine", std::string(piece));
}

// The run as the driver leaves it before normalising, from one byte.
ReportRun Options(uint8_t bits) {
    static const char* const kSorts[] = {"", "descend", "score", "Score"};
    return ComparisonRun(kSorts[bits & 3], (bits & 4) ? 20010303 + (bits >> 5) % 5 : 0,
                         (bits & 8) ? 20010305 + (bits >> 5) % 6 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/event_log_fuzz.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    logPath = std::string(folder) + "/events.log";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t bits = data[0];
    const std::string log(reinterpret_cast<const char*>(data) + 1, size - 1);

    StringRecordSource pieces(log);
    std::string piece;
    while (pieces.ReadPiece(kLogPieceLimit, piece)) CheckSplit(piece);

    std::FILE* file = std::fopen(logPath.c_str(), "wb");
    if (!file || std::fwrite(log.data(), 1, log.size(), file) != log.size() || std::fclose(file) != 0)
        Fail("write", logPath);

    ReportRun options = Options(bits);
    sortAscending = options.sortMode.find("descend") == std::string::npos &&
                    options.sortMode.find("score") == std::string::npos;
    const char* report = (bits & 16) ? "detail" : "summary";
    const size_t budget = (bits & 128) ? 64 : kDetailMemoryBudget;
    static const struct tm templ = platform::LocalTime(984146700);
    ReportOutcome slow = ReferenceOutcome(options, log, report, templ);
    ReportOutcome fast = OnePassOutcome(options, logPath, report, templ, budget);
    std::string difference = OutcomeDifference(slow, fast);
    if (!difference.empty()) Fail("the two ways differ in", difference);

    // The record file of the export: the first way's records.
    ReportRun run = options;
    int normalised = NormaliseLog(run, logPath);
    if (normalised != slow.normalised) Fail("NormaliseLog", "result");
    if (normalised == 0) {
        MemoryOutput exported;
        if (ExportRecords(run, exported.File()) != 0) Fail("ExportRecords", "result");
        if (exported.Text() != slow.records) Fail("ExportRecords", "records differ");
    } else if (!run.tempPath.empty()) {
        std::remove(run.tempPath.c_str());
    }
    sortAscending = true;
    return 0;
}
