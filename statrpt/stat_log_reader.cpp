// The statistics log reader: date filter, name patterns, temporary records
// and the device list.
#include "statrpt/stat_log_reader.h"

#include <cstdio>

#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "platform/text.h"
#include "statrpt/pattern.h"

namespace {

// A new device is refused once the list holds this many characters. The
// list was sized for 16000; a long last name may take it up to 16155,
// which the growable text holds safely.
constexpr size_t kDeviceListFull = 15900;
constexpr char kOverflowText[] = "Buffer overflow. Stat log file to large!";

// Splits off the next field of `line` from `at`: the text up to the next
// tab, and `at` moves past that tab. Without a tab the field is empty when
// `emptyWithoutTab`, else the rest of the line; `at` then moves to the end.
std::string NextField(const std::string& line, size_t& at, bool emptyWithoutTab) {
    size_t tab = line.find('\t', at);
    std::string field;
    if (tab == std::string::npos) {
        if (!emptyWithoutTab) field = line.substr(at);
        at = line.size();
    } else {
        field = line.substr(at, tab - at);
        at = tab + 1;
    }
    return field;
}

}  // namespace

int FilterStatLine(StatRun& run, const std::string& piece, std::string& record) {
    record.clear();
    std::string line = piece;
    CutLineEnd(line);
    if (line.find('\t') == std::string::npos) return 0;

    size_t at = 0;
    const int32_t date = platform::AtoL(NextField(line, at, false));

    if (run.startCheckPending) {
        if (date < run.startDate) return 0;
        run.startCheckPending = false;
    }
    if (run.firstRecordPending) {
        run.firstRecordPending = false;
        run.startDate = date;
    }
    if (run.startDate == 0) run.startDate = date;
    if (date > run.endDate) return 0;
    run.lastDate = date;

    const std::string timeField = NextField(line, at, false);
    const int32_t time = platform::AtoLN(timeField.c_str(), 4);

    const std::string mapName = NextField(line, at, true).substr(0, kNameLimit);
    if (!PatternSearch(mapName.c_str(), run.mapPattern.c_str(), false, true)) return 0;

    const std::string device = NextField(line, at, true).substr(0, kNameLimit);
    if (run.devicePattern.empty()) run.devicePattern.assign(1, '.');
    if (!PatternSearch(device.c_str(), run.devicePattern.c_str(), false, true)) return 0;

    record = platform::Format("%s%c%ld%c%ld%c%s\n", device.c_str(), '\t', static_cast<long>(date),
                              '\t', static_cast<long>(time), '\t', line.c_str() + at);

    if (run.deviceList.find("\t" + device + "\t") != std::string::npos) return 0;
    if (run.deviceList.size() >= kDeviceListFull) {
        AppendFailure(run, kOverflowText);
        return 1;
    }
    run.deviceNames.push_back(device);
    run.deviceList += device + "\t";
    return 0;
}

int ReadStatLog(StatRun& run, const std::string& path) {
    std::FILE* log = std::fopen(path.c_str(), "r");
    if (!log) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    run.tempPath = platform::CreateTempFile(platform::TempDirectory(), "qvn");
    std::FILE* temp = run.tempPath.empty() ? nullptr : std::fopen(run.tempPath.c_str(), "w");
    if (!temp) {
        std::fclose(log);
        AppendFailure(run, platform::Format("Failed to write temp file %s\n", run.tempPath.c_str()));
        return 1;
    }

    std::string piece;
    std::string record;
    int result = 0;
    while (ReadLinePiece(log, piece)) {
        int filtered = FilterStatLine(run, piece, record);
        if (!record.empty()) std::fputs(record.c_str(), temp);
        if (filtered == 1) {
            result = 1;
            break;
        }
    }
    // A record that did not reach the disk would vanish from the report
    // without a word: a failed write fails the run.
    bool written = !std::ferror(temp);
    written = std::fclose(temp) == 0 && written;
    std::fclose(log);
    if (result == 1) return 1;
    if (!written) {
        AppendFailure(run, platform::Format("Failed to write temp file %s\n", run.tempPath.c_str()));
        return 1;
    }

    SortLines(run.deviceNames);
    if (run.deviceList == "\t") {
        AppendFailure(run, platform::Format(" Log contains no statistics for this map! %s\n",
                                            run.title.c_str()));
        return 1;
    }
    return 0;
}
