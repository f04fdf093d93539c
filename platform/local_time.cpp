// Local time helpers over the process's TZ, and the asctime text with a
// zero-padded day of month.
#include "platform/local_time.h"

#include <cstdio>

namespace platform {

struct tm LocalTime(time_t t) {
    struct tm fields{};
    if (!localtime_r(&t, &fields)) fields = {};
    return fields;
}

time_t MakeLocalTime(struct tm& fields) { return mktime(&fields); }

std::string AscTimeText(const struct tm& fields) {
    static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Out-of-range fields print as "???" rather than reading past the tables.
    const char* day = (fields.tm_wday >= 0 && fields.tm_wday < 7) ? kDays[fields.tm_wday] : "???";
    const char* month = (fields.tm_mon >= 0 && fields.tm_mon < 12) ? kMonths[fields.tm_mon] : "???";
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", day, month, fields.tm_mday,
                  fields.tm_hour, fields.tm_min, fields.tm_sec, fields.tm_year + 1900);
    return text;
}

std::string FormatTime(const char* format, const struct tm& fields) {
    if (!format || !*format) return {};
    std::string text(64, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        size_t n = strftime(text.data(), text.size(), format, &fields);
        if (n > 0) {
            text.resize(n);
            return text;
        }
        text.resize(text.size() * 4);
    }
    return {};  // the format gives an empty text
}

time_t Now() { return time(nullptr); }

}  // namespace platform
