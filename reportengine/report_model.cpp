// Summarising statistics rows per device and group key.
#include "reportengine/report_model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/text.h"

namespace reportengine {
namespace {

// Turns statistics rows into measures per device and group key. ReportBuilder::Add finds or
// creates the row's device and group and feeds that group's MeasureAccumulator; Finish then works
// out the requested measures and hands the document over. KeyOf and LabelOf form a pair: a label
// is made from its key when the key is first seen, so both must agree on the key forms. Finish
// moves the document out of the builder, so it has to follow the last Add.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

// The group key of one row: yyyymmdd, weekday 0-6, month 01-12 or hour
// 00-23 ("9", "99" when the row's date or time does not say).
void KeyOf(Grouping group, const StatRow& row, std::string* key) {
    // Finish sorts these keys as text, which is why months and hours are padded to two digits; the
    // unknown keys "9" and "99" then sort after the known ones.
    switch (group) {
    case Grouping::kDay:
        *key = row.date;
        return;
    case Grouping::kWeekday: {
        int day = WeekdayOf(row.date);
        *key = day < 0 ? "9" : std::to_string(day);
        return;
    }
    case Grouping::kMonth: {
        int month = row.date.size() >= 6 ? platform::AtoLN(row.date.c_str() + 4, 2) : 0;
        bool valid = month >= 1 && month <= 12;
        *key = valid ? platform::Format("%02d", month) : "99";
        return;
    }
    case Grouping::kHour: {
        // TIME is HHMM, or HHMMSS when it has more than four digits.
        int32_t value = platform::AtoL(row.time);
        // "0915" gives 915 / 100 = 9, and "120000" gives 120000 / 10000 = 12.
        int hour = row.time.size() > 4 ? value / 10000 : value / 100;
        if (hour < 0 || hour > 23) hour = 99;
        *key = platform::Format("%02d", hour);
        return;
    }
    }
}

// The label of a group key: "2001/11/05", "Monday", "November", "18:00".
std::string LabelOf(Grouping group, const std::string& key) {
    switch (group) {
    case Grouping::kDay: return NumericDateText(key);
    case Grouping::kWeekday: return key == "9" ? "?" : kWeekdays[platform::AtoL(key)];
    // Month keys start at 01 and the array at 0, so "11" picks index 10, November. The unknown key
    // must be caught before the lookup, or it would index past the array.
    case Grouping::kMonth: return key == "99" ? "?" : kMonths[platform::AtoL(key) - 1];
    case Grouping::kHour: return key == "99" ? "?" : key + ":00";
    }
    return key;
}

}  // namespace

void MeasureAccumulator::Add(const StatRow& row) {
    // The first sample sets both extremes; a minimum compared with the field's initial 0 would
    // stay at 0 for positive figures.
    if (samples == 0) {
        maxRtt = row.maxRtt;
        minRtt = row.minRtt;
    } else {
        maxRtt = std::max(maxRtt, row.maxRtt);
        minRtt = std::min(minRtt, row.minRtt);
    }
    ++samples;
    sumAvg += row.avgRtt;
    sumSquares += row.avgRtt * row.avgRtt;
    sumMissed += row.missed;
}

double MeasureAccumulator::Value(Measure measure) const {
    if (samples == 0) return 0;
    double n = static_cast<double>(samples);
    switch (measure) {
    case Measure::kAvg: return sumAvg / n;
    case Measure::kMax: return maxRtt;
    case Measure::kMin: return minRtt;
    case Measure::kStdDev: {
        if (samples < 2) return 0;
        // Works from the running sums, so no samples are kept. For 10, 20 and 30: (1400 - 60 * 60
        // / 3) / 2 = 100, a deviation of 10.
        double variance = (sumSquares - sumAvg * sumAvg / n) / (n - 1);
        // Rounding can leave a slightly negative variance for nearly equal samples; that yields 0
        // where the square root would give NaN.
        return variance > 0 ? std::sqrt(variance) : 0;
    }
    case Measure::kMissed: return sumMissed / n;
    case Measure::kSamples: return n;
    case Measure::kAvailability: return std::clamp(100.0 - sumMissed / n, 0.0, 100.0);
    }
    return 0;
}

std::string FormatMeasure(Measure measure, double value) {
    switch (measure) {
    case Measure::kAvg: return platform::Format("%.1f", value);
    case Measure::kMax:
    case Measure::kMin:
    case Measure::kSamples: return platform::Format("%.0f", value);
    case Measure::kStdDev:
    case Measure::kMissed:
    case Measure::kAvailability: return platform::Format("%.2f", value);
    }
    return {};
}

int WeekdayOf(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8) return -1;
    for (char c : yyyymmdd)
        if (c < '0' || c > '9') return -1;
    int y = platform::AtoLN(yyyymmdd.c_str(), 4);
    int m = platform::AtoLN(yyyymmdd.c_str() + 4, 2);
    int d = platform::AtoLN(yyyymmdd.c_str() + 6, 2);
    if (m < 1 || m > 12 || d < 1 || d > 31) return -1;
    // Days from civil (proleptic Gregorian); 1970-01-01 was a Thursday.
    y -= m <= 2;
    // Rounds down for negative years too: January of year 0000 has y = -1 here, which belongs to
    // era -1, not 0.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    // Days since 1 March, so that a leap day falls at the end of the counted year. For 5 November:
    // (153 * 8 + 2) / 5 + 4 = 249.
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long days = static_cast<long>(era) * 146097 + doe - 719468;
    // Day 0 must come out as 4, Thursday. 2001-11-05 is day 11631, and 11635 % 7 = 1, Monday.
    // Dates before 1970 can leave a negative remainder, which the next line lifts by 7.
    long weekday = (days + 4) % 7;
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

std::string NumericDateText(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8) return yyyymmdd;
    return yyyymmdd.substr(0, 4) + "/" + yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(6, 2);
}

struct ReportBuilder::Group {
    std::string label;
    MeasureAccumulator sums;
};

// Group has to be complete before this point, since the map holds it by value. Map nodes do not
// move on insertion, so ReportBuilder::lastGroup stays valid while further keys are added.
struct ReportBuilder::Device {
    std::vector<std::string> order;   // keys in first-seen order
    std::map<std::string, Group> groups;
};

ReportBuilder::ReportBuilder(const ReportDefinition& definition, const std::string& title) {
    document.definition = definition;
    document.title = title;
}

// Defined here because destroying the unique_ptrs needs the complete Device, which the header only
// declares.
ReportBuilder::~ReportBuilder() = default;

void ReportBuilder::Add(const StatRow& row) {
    // Rows come sorted more often than not: the device and group of the row
    // before are kept at hand.
    if (!lastDevice || row.device != lastDeviceName) {
        auto [it, inserted] = devices.try_emplace(row.device);
        if (inserted) {
            it->second = std::make_unique<Device>();
            deviceOrder.push_back(row.device);
        }
        lastDevice = it->second.get();
        lastDeviceName = row.device;
        // The new device may start with the same key as the last one; without this reset its row
        // would be added to the previous device's group.
        lastGroup = nullptr;
    }
    Device& device = *lastDevice;
    // Day grouping uses the row's date directly and so avoids a copy into scratchKey for each row.
    const std::string* key = &row.date;
    if (document.definition.group != Grouping::kDay) {
        KeyOf(document.definition.group, row, &scratchKey);
        key = &scratchKey;
    }
    if (!lastGroup || *key != lastKey) {
        auto [g, newKey] = device.groups.try_emplace(*key);
        if (newKey) {
            g->second.label = LabelOf(document.definition.group, *key);
            device.order.push_back(*key);
        }
        lastGroup = &g->second;
        lastKey = *key;
    }
    lastGroup->sums.Add(row);
    ++document.rowCount;
}

ReportDocument ReportBuilder::Finish() {
    const ReportDefinition& definition = document.definition;
    // The loop below frees the devices these pointers refer to.
    lastDevice = nullptr;
    lastGroup = nullptr;
    for (const std::string& name : deviceOrder) {
        // Each device's sums are let go once its lines are made, so the sums
        // and the lines are not both held whole.
        std::unique_ptr<Device> owned = std::move(devices[name]);
        devices.erase(name);
        Device& device = *owned;
        DeviceSection section;
        section.device = name;
        std::vector<std::string> keys = device.order;
        // Days stay in first-seen order, so the query decides whether they run up or down.
        if (definition.group != Grouping::kDay) std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            const Group& group = device.groups[key];
            GroupLine line;
            line.key = key;
            line.label = group.label;
            for (Measure m : definition.measures) line.values.push_back(group.sums.Value(m));
            for (Measure m : definition.chartMeasures)
                line.chartValues.push_back(group.sums.Value(m));
            section.lines.push_back(std::move(line));
        }
        document.devices.push_back(std::move(section));
    }
    deviceOrder.clear();
    // A member is not moved implicitly on return; without std::move the whole document would be
    // copied.
    return std::move(document);
}

ReportDocument BuildReport(const ReportDefinition& definition, const std::string& title,
                           const std::vector<StatRow>& rows) {
    ReportBuilder builder(definition, title);
    for (const StatRow& row : rows) builder.Add(row);
    return builder.Finish();
}

}  // namespace reportengine
