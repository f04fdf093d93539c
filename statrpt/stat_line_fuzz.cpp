// Fuzz target of the statistics line filter: the input is an options byte
// (period and report), the map pattern, a NUL byte, the device pattern, a
// NUL byte and a statistics log. The log is cut into pieces as the reader
// cuts it; each piece goes through StatLineFilter and through the first
// filter (stat_reference.h), which must agree on the result, on whether the
// line is kept and its record, and on the run's period and device list. A
// kept line must point into its piece, and its export text must fit its
// room; the kept lines go into the tally as the reader hands them on, and
// through a tally pipe in its smallest batches (its thread running) into a
// second tally, which must end the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "statrpt/stat_log_reader.h"
#include "statrpt/stat_reference.h"
#include "statrpt/stat_tally.h"
#include "statrpt/tally_pipe.h"

namespace {

void Fail(const char* what, const std::string& piece) {
    std::fprintf(stderr, "%s, piece \"%s\"\n", what, piece.c_str());
    std::abort();
}

// The next piece of `log` from `at`: up to and including the next line
// feed, at most kLinePieceLimit bytes, as the reader takes it.
std::string NextPiece(const std::string& log, size_t& at) {
    size_t end = log.find('\n', at);
    end = end == std::string::npos ? log.size() : end + 1;
    if (end - at > kLinePieceLimit) end = at + kLinePieceLimit;
    std::string piece = log.substr(at, end - at);
    at = end;
    return piece;
}

// Everything a tally prints for a group in its report; `read` false when
// its temporary file could not be read back.
std::string GroupText(StatTally& tally, uint32_t group, bool& read) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) std::abort();
    switch (tally.Kind()) {
    case StatReportKind::daily: read = tally.WriteDailyLines(group, out); break;
    case StatReportKind::weekday: std::fputs(tally.WeekdayLines(group).c_str(), out); break;
    case StatReportKind::exportLines: read = tally.WriteExportLines(group, out); break;
    case StatReportKind::none: break;
    }
    std::fclose(out);
    std::string written(text, size);
    std::free(text);
    return written;
}

std::string TakeUpToNul(const std::string& text, size_t& at) {
    size_t nul = text.find('\0', at);
    if (nul == std::string::npos) nul = text.size();
    std::string part = text.substr(at, nul - at);
    at = nul < text.size() ? nul + 1 : nul;
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t bits = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t at = 0;
    StatRun run;
    run.mapPattern = TakeUpToNul(input, at).substr(0, kPatternLimit);
    run.devicePattern = TakeUpToNul(input, at).substr(0, kPatternLimit);
    const std::string log = input.substr(at);
    static const int32_t kStarts[] = {0, 20010303, 20010305, 19700101};
    static const int32_t kEnds[] = {kOpenEndDate, 20010305, 20010309, 0};
    run.startDate = kStarts[bits & 3];
    run.endDate = kEnds[(bits >> 2) & 3];
    run.startCheckPending = run.startDate != 0;
    run.firstRecordPending = true;
    StatRun first = run;

    static const StatReportKind kKinds[] = {StatReportKind::none, StatReportKind::daily,
                                            StatReportKind::weekday, StatReportKind::exportLines};
    StatTally tally(kKinds[(bits >> 4) & 3], (bits & 64) ? 256 : StatTally::kDefaultMemory);
    std::FILE* temp = std::tmpfile();
    if (!temp) std::abort();
    tally.UseFile(temp);
    StatLineFilter filter(run);
    std::unique_ptr<char[]> exportText(new char[kLargestRecord]);
    StatTally piped(tally.Kind(), (bits & 64) ? 256 : StatTally::kDefaultMemory);
    std::FILE* pipedTemp = std::tmpfile();
    if (!pipedTemp) std::abort();
    piped.UseFile(pipedTemp);
    TallyPipe pipe(piped, 1);

    // The export lines each kept line must come back as, by device number.
    std::vector<std::pair<uint32_t, std::string>> exported;

    size_t from = 0;
    while (from < log.size()) {
        const std::string piece = NextPiece(log, from);
        KeptLine line;
        bool kept = false;
        const int result = filter.FilterStatLine(piece.data(), piece.size(), line, kept);
        std::string record;
        const int firstResult = reference::FilterStatLine(first, piece.substr(0, piece.find('\0')), record);
        if (result != firstResult) Fail("results differ", piece);
        if (result == 1) break;  // the run ends at a full device list
        if (kept != !record.empty()) Fail("kept differs", piece);
        if (kept) {
            const char* begin = piece.data();
            const char* end = begin + piece.size();
            if (line.name < begin || line.name + line.nameSize > end || line.nameSize > kNameLimit ||
                line.rest < begin || line.rest + line.restSize > end)
                Fail("kept line outside its piece", piece);
            if (RecordText(line) != record) Fail("records differ", piece);
            const size_t exportSize = ExportText(line, exportText.get());
            if (exportSize > kLargestRecord) Fail("export text too long", piece);
            if (tally.Kind() == StatReportKind::exportLines)
                exported.emplace_back(line.device, std::string(exportText.get(), exportSize));
            tally.Add(line);
            pipe.Add(line);
        }
        if (run.startDate != first.startDate || run.lastDate != first.lastDate ||
            run.deviceList != first.deviceList || run.deviceNames != first.deviceNames ||
            run.startCheckPending != first.startCheckPending)
            Fail("run states differ", piece);
    }
    if (run.failureText != first.failureText) Fail("failure texts differ", log);
    pipe.Finish();
    if (piped.DeviceCount() != tally.DeviceCount()) Fail("piped tally differs", log);

    // The tally gives each group's lines back in log order, whether it
    // kept them in memory or in the temporary file; the piped tally gives
    // the same, for every report.
    if (tally.WriteFailed() || piped.WriteFailed()) return 0;
    std::vector<std::string> expected(tally.DeviceCount());
    for (const auto& [device, text] : exported) expected[tally.GroupOfDevice(device)] += text;
    for (uint32_t device = 0; device < tally.DeviceCount(); ++device) {
        const uint32_t group = tally.GroupOfDevice(device);
        if (piped.GroupOfDevice(device) != group) Fail("piped groups differ", log);
        bool read = true;
        const std::string written = GroupText(tally, group, read);
        bool pipedRead = true;
        if (GroupText(piped, group, pipedRead) != written || pipedRead != read) Fail("piped tally differs", log);
        if (tally.Kind() == StatReportKind::exportLines && (!read || written != expected[group]))
            Fail("export lines differ", log);
    }
    return 0;
}
