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
    // Once the text is used up, further calls keep giving empty fields, so ParseRecord can ask for
    // all its fields without checking each result. A position equal to the size is let through: it
    // means the text ended in a tab, and the last field is empty.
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
    // Two 32-bit values cannot overflow a 64-bit sum, so the limits can be tested afterwards:
    // 2147483647 + 1 stays 2147483647.
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}
}  // namespace

bool ParseRecord(const std::string& text, EventRecord& record) {
    // Reset first because callers may reuse one record. When there is no tab, the remaining fields
    // keep their old values, so they must not be read after false.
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
    // For "sw, 20010305, 1100, SVCUP, Web" followed by two tabs and "missed 3", `fifth` is "Web "
    // and this text is a tab plus "missed 3". It can also be empty while hasMoreText is true, when
    // the record ends right after that tab.
    if (record.hasMoreText) record.moreText.assign(text, at, std::string::npos);
    return true;
}

std::string_view RecordDevice(const std::string& text) {
    // The view points into `text`, so the string must outlive it; a temporary argument would leave
    // it dangling.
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
    // Nothing and 0 differ for DeviceScores::Add: nothing skips the record, while 0 still creates
    // an entry for the device.
    if (word == std::string::npos) return std::nullopt;
    size_t space = text.find(' ', word);
    if (space == std::string::npos) return 0;
    return platform::AtoL(text.c_str() + space + 1);
}

std::string RecordStamp(int32_t date, int32_t time) {
    // The padding restores the zeros lost when the time was read as a number: 20010305 and 930
    // give "200103050930". Without it the stamp would be a digit short and its hour misread.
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

// Truncation makes 119 seconds 1 minute and -119 seconds -1. The limits are tested before the
// cast, since converting a double outside the 32-bit range is undefined; the negated comparison
// also sends NaN to the maximum.
int32_t WholeMinutes(double seconds) {
    double minutes = std::trunc(seconds / 60);
    if (!(minutes < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (!(minutes > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(minutes);
}

bool ScoreMode(const ReportRun& run) { return run.sortMode.find("score") != std::string::npos; }

// Must split exactly as ParseRecord does. On false the record is left untouched.
bool SplitRecord(std::string_view text, RecordFields& record) {
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos) return false;
    record.device = text.substr(0, tab);
    size_t at = tab + 1;
    // The next field from `at` up to a tab or the end; at becomes npos at
    // the end, as NextField leaves it.
    auto next = [&](std::string_view& field) {
        if (at == std::string_view::npos || at > text.size()) {
            field = {};
            return false;
        }
        size_t end = text.find('\t', at);
        if (end == std::string_view::npos) {
            field = text.substr(at);
            at = std::string_view::npos;
            return false;
        }
        field = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string_view number;
    next(number);
    record.date = LeadingNumber(number);
    next(number);
    record.time = LeadingNumber(number);
    next(record.name);
    record.hasMoreText = next(record.fifth);
    // Without more text `at` is npos, and substr from there would throw, so the empty view is
    // chosen instead.
    record.moreText = record.hasMoreText ? text.substr(at) : std::string_view();
    return true;
}

std::optional<int32_t> MissedPolls(std::string_view text) {
    size_t word = text.find("missed");
    if (word == std::string_view::npos) return std::nullopt;
    size_t space = text.find(' ', word);
    if (space == std::string_view::npos) return 0;
    // The length is passed along because a view need not end in a NUL; it is 0 when the space is
    // the last character.
    return platform::AtoLN(text.data() + space + 1, text.size() - space - 1);
}

namespace {
uint64_t HashName(std::string_view name) {
    uint64_t hash = 14695981039346656037ull;
    // The cast keeps bytes above 127 from being sign-extended, so the hash does not depend on
    // whether char is signed.
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}
}  // namespace

void DeviceScores::Add(std::string_view device, std::string_view afterDevice) {
    std::optional<int32_t> polls = MissedPolls(afterDevice);
    if (!polls) return;
    // Created on the first record that names polls and never resized, since a name's bucket
    // depends on the number of buckets.
    if (buckets.empty()) buckets.resize(4096);
    std::vector<uint32_t>& bucket = buckets[HashName(device) % buckets.size()];
    // Different names can share a bucket, so the full name decides. Indexes are stored because
    // they stay valid when `scores` grows and moves its entries.
    for (uint32_t index : bucket) {
        if (scores[index].first == device) {
            scores[index].second = SaturatingAdd(scores[index].second, *polls);
            return;
        }
    }
    bucket.push_back(static_cast<uint32_t>(scores.size()));
    scores.emplace_back(std::string(device), SaturatingAdd(0, *polls));
}

int32_t DeviceScores::Of(const std::string& device) const {
    // Also prevents a remainder by zero below when no record has named polls.
    if (buckets.empty()) return 0;
    for (uint32_t index : buckets[HashName(device) % buckets.size()])
        if (scores[index].first == device) return scores[index].second;
    return 0;
}

std::vector<std::string> BuildSortList(const ReportRun& run, const DeviceScores& scores) {
    std::vector<std::string> sortList;
    // Padding to four columns makes text order agree with number order for scores from 0 to 9999:
    // "   9!r1" comes before "  12!r2". Devices without polls are listed with 0.
    if (ScoreMode(run)) {
        for (const std::string& device : run.devices)
            sortList.push_back(
                platform::Format("%4ld!%s", static_cast<long>(scores.Of(device)), device.c_str()));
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
    // The first mark ends the score, so a name may contain marks of its own: "  12!a!b" gives "
    // 12" and "a!b".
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
        // The score text still has its leading spaces, which keeps scores of up to four digits
        // right-aligned under each other.
        std::fprintf(out, "\n%-*s    %s\n", nameWidth, device.c_str(), scoreText.c_str());
    } else {
        std::fprintf(out, "\n%s\n", device.c_str());
    }
    return device;
}
