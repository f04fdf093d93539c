// Record fields, polls, stamps and the device order of the event reports.
#include "eventrpt/event_record.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "monlog/report_utilities.h"
#include "platform/text.h"

namespace {
// The text from `at` up to the next tab (or the end); `at` moves past that
// tab, or to npos at the end. Returns whether a tab followed.
bool NextField(std::string_view text, size_t& at, std::string& field) {
    if (at == std::string_view::npos || at > text.size()) {
        field.clear();
        return false;
    }
    size_t tab = text.find('\t', at);
    if (tab == std::string_view::npos) {
        field.assign(text.substr(at));
        at = std::string_view::npos;
        return false;
    }
    field.assign(text.substr(at, tab - at));
    at = tab + 1;
    return true;
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}
}  // namespace

bool ParseRecord(const std::string& text, EventRecord& record) {
    record.hasMoreText = false;
    record.moreText.clear();
    if (text.find('\t') == std::string::npos) return false;
    size_t at = 0;
    NextField(text, at, record.device);
    std::string number;
    NextField(text, at, number);
    record.date = platform::AtoL(number);
    NextField(text, at, number);
    record.time = platform::AtoL(number);
    NextField(text, at, record.name);
    record.hasMoreText = NextField(text, at, record.fifth);
    if (record.hasMoreText) record.moreText.assign(text, at, std::string::npos);
    return true;
}

std::string_view RecordDevice(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\t'));
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::FoldCase(a[i]) != platform::FoldCase(b[i])) return false;
    return true;
}

std::optional<int32_t> MissedPolls(const std::string& text) {
    size_t word = text.find("missed");
    if (word == std::string::npos) return std::nullopt;
    size_t space = text.find(' ', word);
    if (space == std::string::npos) return 0;
    return platform::AtoL(text.c_str() + space + 1);
}

std::string RecordStamp(int32_t date, int32_t time) {
    return platform::Format("%ld%04ld", static_cast<long>(date), static_cast<long>(time));
}

double StampSeconds(const std::string& fromStamp, const std::string& toStamp,
                    const struct tm& templ) {
    // Stamps are always twelve or more characters when the reports build
    // them; pad a shorter one so that no read runs past its end.
    auto moment = [&](std::string stamp) {
        if (stamp.size() < 12) stamp.append(12 - stamp.size(), ' ');
        return StampToTime(stamp.c_str(), templ);
    };
    return std::difftime(moment(toStamp), moment(fromStamp));
}

int32_t WholeMinutes(double seconds) {
    double minutes = std::trunc(seconds / 60);
    if (!(minutes < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (!(minutes > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(minutes);
}

bool ScoreMode(const ReportRun& run) { return run.sortMode.find("score") != std::string::npos; }

int32_t DeviceScore(RecordSource& records, const std::string& device, size_t pieceLimit) {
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

std::vector<std::string> BuildSortList(const ReportRun& run, RecordSource& records,
                                       size_t pieceLimit) {
    std::vector<std::string> sortList;
    if (ScoreMode(run)) {
        std::vector<std::string> scoreList;
        for (const std::string& device : run.devices) {
            int32_t score = DeviceScore(records, device, pieceLimit);
            scoreList.push_back(
                platform::Format("%4ld!%s", static_cast<long>(score), device.c_str()));
        }
        sortList = scoreList;
    } else {
        sortList = run.devices;
    }
    SortLines(sortList);
    return sortList;
}

void SplitSortEntry(const std::string& entry, bool scoreMode, std::string& device,
                    std::string& scoreText) {
    scoreText.clear();
    device = entry;
    if (!scoreMode) return;
    size_t mark = entry.find('!');
    if (mark == std::string::npos) return;
    scoreText = entry.substr(0, mark);
    device = entry.substr(mark + 1);
}

std::string PrintDeviceHeading(const std::string& entry, bool scoreMode, int nameWidth,
                               std::FILE* out) {
    std::string device;
    std::string scoreText;
    SplitSortEntry(entry, scoreMode, device, scoreText);
    if (scoreMode) {
        std::fprintf(out, "\n%-*s    %s\n", nameWidth, device.c_str(), scoreText.c_str());
    } else {
        std::fprintf(out, "\n%s\n", device.c_str());
    }
    return device;
}
