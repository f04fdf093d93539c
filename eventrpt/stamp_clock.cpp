// Record stamps to calendar times, by arithmetic confirmed by localtime.
#include "eventrpt/stamp_clock.h"

#include "eventrpt/event_record.h"
#include "monlog/report_utilities.h"
#include "platform/local_time.h"

namespace {
// Stamps come in time order: a few days of minutes are enough.
constexpr size_t kClockSlots = 1 << 13;

uint64_t StampKey(int32_t date, int32_t time) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(date)) << 32) |
           static_cast<uint32_t>(time);
}

// The moment of a stamp text as StampSeconds reads it: a stamp shorter than
// twelve characters is padded so that no read runs past its end.
time_t PaddedStampTime(std::string stamp, const struct tm& templ) {
    if (stamp.size() < 12) stamp.append(12 - stamp.size(), ' ');
    return StampToTime(stamp.c_str(), templ);
}

// The local fields of a breakdown as one count of seconds, the way mktime
// compares a breakdown with the one it asks for.
int64_t LocalSeconds(const struct tm& fields) {
    return DaysFromCivil(int64_t{fields.tm_year} + 1900, fields.tm_mon + 1, fields.tm_mday) *
               86400 +
           int64_t{fields.tm_hour} * 3600 + int64_t{fields.tm_min} * 60 + fields.tm_sec;
}
}  // namespace

int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day) {
    // Years counted from March, so that the leap day ends a year.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

StampClock::StampClock(const struct tm& templ) : templ(templ), offset(templ.tm_gmtoff) {}

bool StampClock::Reckon(int32_t date, int32_t time, time_t& moment) {
    // The stamp text "%ld%04ld" splits into these fields only for a date of
    // eight digits and a time of four; a month out of its range, and a
    // leap second in the template, are mktime's to normalise.
    if (date < 10000000 || date > 99999999 || time < 0 || time > 9999) return false;
    int32_t month = date / 100 % 100;
    if (month < 1 || month > 12 || templ.tm_sec < 0 || templ.tm_sec > 59) return false;
    int64_t wanted = DaysFromCivil(date / 10000, month, date % 100) * 86400 +
                     int64_t{time / 100} * 3600 + int64_t{time % 100} * 60 + templ.tm_sec;
    // The moment whose local time is the one wanted: first with the offset
    // of the last one, then with the offset found there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        time_t guess = static_cast<time_t>(wanted - offset);
        struct tm local = platform::LocalTime(guess);
        if (LocalSeconds(local) == wanted) {
            moment = guess;
            return true;
        }
        if (local.tm_gmtoff == offset) return false;
        offset = local.tm_gmtoff;
    }
    return false;
}

time_t StampClock::Moment(int32_t date, int32_t time) {
    uint64_t key = StampKey(date, time);
    if (slots.empty()) slots.resize(kClockSlots);
    Slot& slot = slots[(key * 0x9E3779B97F4A7C15ull) >> 51];
    if (slot.key != key) {
        slot.key = key;
        if (!Reckon(date, time, slot.moment))
            slot.moment = PaddedStampTime(RecordStamp(date, time), templ);
    }
    return slot.moment;
}

time_t StampClock::MomentOf(const std::string& stamp) const {
    return PaddedStampTime(stamp, templ);
}
