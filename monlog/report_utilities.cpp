// The report programs' shared sort and stamp routines.
#include "monlog/report_utilities.h"

#include <algorithm>
#include <cstring>

#include "platform/local_time.h"
#include "platform/text.h"

bool sortAscending = true;
StampFieldsRecord StampFields;

void SortLines(std::vector<std::string>& array) {
    // Adjacent exchanges of texts that are out of order never move equal
    // texts past each other, so a stable sort by the same comparison gives
    // the same order, in n log n instead of n squared comparisons.
    bool ascending = sortAscending;
    std::stable_sort(array.begin(), array.end(),
                     [ascending](const std::string& a, const std::string& b) {
                         int order = platform::CompareNoCase(a, b);
                         return ascending ? order < 0 : order > 0;
                     });
}

int SwapIfOutOfOrder(std::vector<std::string>& array, size_t i, bool ascending) {
    if (i + 1 >= array.size()) return 0;
    int order = platform::CompareNoCase(array[i], array[i + 1]);
    if (ascending ? order > 0 : order < 0) {
        array[i].swap(array[i + 1]);
        return 1;
    }
    return 0;
}

namespace {

// The number from the leading digits of `count` characters at `offset`;
// 0 for a piece beyond the text's end.
int32_t StampPiece(const char* text, size_t length, size_t offset, size_t count) {
    if (offset >= length) return 0;
    return platform::AtoLN(text + offset, count);
}

// The pieces of a stamp text.
StampFieldsRecord StampFieldsOf(const char* text) {
    if (!text) text = "";
    size_t length = std::strlen(text);
    StampFieldsRecord fields;
    fields.year = StampPiece(text, length, 0, 4);
    fields.month = StampPiece(text, length, 4, 2);
    fields.day = StampPiece(text, length, 6, 2);
    fields.hour = StampPiece(text, length, 8, 2);
    fields.minute = StampPiece(text, length, 10, 2);
    return fields;
}

}  // namespace

void SplitStamp(const char* text) { StampFields = StampFieldsOf(text); }

struct tm StampBreakdown(const char* text, const struct tm& templ) {
    const StampFieldsRecord stamp = StampFieldsOf(text);
    struct tm fields = templ;
    fields.tm_year = stamp.year - 1900;
    fields.tm_mon = stamp.month - 1;
    fields.tm_mday = stamp.day;
    fields.tm_hour = stamp.hour;
    fields.tm_min = stamp.minute;
    fields.tm_isdst = -1;
    return fields;
}

time_t StampToTime(const char* text, const struct tm& templ) {
    struct tm fields = StampBreakdown(text, templ);
    return platform::MakeLocalTime(fields);
}
