// What both event reports need from the record file: a record split into
// its fields, the polls named after "missed", and the order of the devices
// (by name, or by the polls they missed).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "eventrpt/record_source.h"
#include "eventrpt/report_run.h"
#include "platform/text.h"

// One record as the reports see it. Missing fields are empty (numbers 0).
struct EventRecord {
    std::string device;     // empty for a load record: it belongs to every device
    int32_t date = 0;       // yyyymmdd
    int32_t time = 0;       // HHMM
    std::string name;       // DOWN, UP, load, SVCDOWN, SVCUP, Alert, ...
    std::string fifth;      // up to the next tab or the end
    bool hasMoreText = false;
    std::string moreText;   // everything after the tab that follows `fifth`
};

// Splits a record read back (line end already dropped). False when it has
// no tab: the reports skip such lines.
bool ParseRecord(const std::string& text, EventRecord& record);

// The first field of a record (the whole text when it has no tab).
std::string_view RecordDevice(const std::string& text);

// Equal after folding A-Z to a-z.
bool SameNameNoCase(std::string_view a, std::string_view b);

// The polls named in `text`: the number (leading digits) after the first
// space that follows the start of the word "missed". Nothing when the word
// is absent; 0 when no space follows it.
std::optional<int32_t> MissedPolls(const std::string& text);

// The stamp yyyymmddHHMM of a date and a time ("%ld%04ld").
std::string RecordStamp(int32_t date, int32_t time);

// Seconds from `fromStamp` to `toStamp`, both made local times with
// `templ` (the breakdown the report took at its start).
double StampSeconds(const std::string& fromStamp, const std::string& toStamp,
                    const struct tm& templ);

// Whole minutes of `seconds`, truncated toward zero and kept within the
// signed 32-bit range.
int32_t WholeMinutes(double seconds);

// True when the run sorts by score ("score" in the sort mode).
bool ScoreMode(const ReportRun& run);

// One record's fields as views into its text, as ParseRecord splits them;
// valid while the text is.
struct RecordFields {
    std::string_view device;
    int32_t date = 0;
    int32_t time = 0;
    std::string_view name;
    std::string_view fifth;
    bool hasMoreText = false;
    std::string_view moreText;
};

// ParseRecord without copies. False when the text has no tab.
bool SplitRecord(std::string_view text, RecordFields& record);

// platform::AtoLN over a view, with a short cut for the usual field of
// nothing but up to nine digits.
inline int32_t LeadingNumber(std::string_view text) {
    if (!text.empty() && text.size() <= 9) {
        int32_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return platform::AtoLN(text.data(), text.size());
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return platform::AtoLN(text.data(), text.size());
}

// MissedPolls over a view (the number is read up to the view's end).
std::optional<int32_t> MissedPolls(std::string_view text);

// Sums, per exact device name, the polls missed that its records name
// (the score of the score order); saturates at the 32-bit limits.
class DeviceScores {
public:
    // Adds the polls named in a record of `device` (its text after the
    // first tab).
    void Add(std::string_view device, std::string_view afterDevice);
    // The score of `device`, 0 when none of its records named polls.
    int32_t Of(const std::string& device) const;

private:
    std::vector<std::pair<std::string, int32_t>> scores;
    std::vector<std::vector<uint32_t>> buckets;  // hash of the name -> indexes
};

// Remembers the answers of a lookup by exact device name in a small table,
// so that the name of the record before is found again without folding
// and hashing it in full. `Value` is what the lookup answered.
template <typename Value>
class RecentNames {
public:
    // The remembered answer for `name`, or null.
    const Value* Find(std::string_view name) const {
        if (slots.empty()) return nullptr;
        const Slot& slot = slots[Hash(name)];
        return slot.used && slot.name == name ? &slot.value : nullptr;
    }
    void Remember(std::string_view name, const Value& value) {
        if (slots.empty()) slots.resize(kSlots);
        Slot& slot = slots[Hash(name)];
        slot.used = true;
        slot.name.assign(name);
        slot.value = value;
    }

private:
    static constexpr size_t kSlots = 4096;
    struct Slot {
        bool used = false;
        std::string name;
        Value value{};
    };
    static size_t Hash(std::string_view name) {
        uint64_t hash = 14695981039346656037ull;
        for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<size_t>(hash ^ (hash >> 29)) & (kSlots - 1);
    }
    std::vector<Slot> slots;
};

// The sorted entries the reports walk: score lines "%4ld!%s" in score mode
// (scores from `scores`), the device names otherwise; sorted by SortLines
// in the direction of sortAscending.
std::vector<std::string> BuildSortList(const ReportRun& run, const DeviceScores& scores);

// Splits an entry of the sort list into its device name and, in score
// mode, the score text before the exclamation mark.
void SplitSortEntry(const std::string& entry, bool scoreMode, std::string& device,
                    std::string& scoreText);

// Prints the heading of a sort-list entry's device to `out` and returns the
// device name: a blank line, then the name; in score mode the name is
// left-aligned in `nameWidth` columns (36 in the detail report, 35 in the
// summary) and followed by four spaces and the score text.
std::string PrintDeviceHeading(const std::string& entry, bool scoreMode, int nameWidth,
                               std::FILE* out);
