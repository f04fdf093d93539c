// Date and duration texts of the event reports.
#include "eventrpt/report_texts.h"

#include "eventrpt/line_format.h"
#include "platform/text.h"

namespace {
const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
}  // namespace

std::string DateText(int32_t date) {
    // Printing the date as a number drops leading zeros, so the fixed positions below fit a date
    // of eight digits. 20010305 is cut into 2001, 03 and 05.
    std::string number = platform::Format("%ld", static_cast<long>(date));
    // The pieces are read from the written number, as the reports always
    // have: characters 1-4 the year, 5-6 the month, 7-8 the day.
    auto piece = [&](size_t from, size_t count) -> int32_t {
        // A number too short to have the piece gives 0 before anything past its end is read. For
        // 2001 the month piece starts at character 4, which equals the length, so the month is 0
        // and the plain number is returned.
        if (from >= number.size()) return 0;
        return platform::AtoLN(number.c_str() + from, count);
    };
    int32_t year = piece(0, 4);
    int32_t month = piece(4, 2);
    int32_t day = piece(6, 2);
    // This check also guards the table lookup below, which indexes with month - 1.
    if (month < 1 || month > 12) return number;
    return platform::Format("%s %2d, %d", kMonthNames[month - 1], static_cast<int>(day),
                            static_cast<int>(year));
}

std::string DurationText(int32_t minutes) {
    int32_t hours = minutes / 60;
    int32_t rest = minutes % 60;
    // The test is on the minutes, not the hours: -90 divides into -1 hour and -30 minutes, and
    // taking it here prints one signed number.
    if (minutes <= 59) return platform::Format("       %02d", static_cast<int>(minutes));
    if (hours <= 23)
        return platform::Format("    %02d:%02d", static_cast<int>(hours), static_cast<int>(rest));
    // 1544 minutes are 25 hours and 44 minutes, which gives 1 day, 1 hour and 44 minutes: "
    // 1:01:44".
    return platform::Format("%3d:%02d:%02d", static_cast<int>(hours / 24),
                            static_cast<int>(hours % 24), static_cast<int>(rest));
}

namespace {
// "%02d"
void AppendTwoDigits(std::string& text, int32_t value) {
    // A negative value gets no zero, because "%02d" counts the sign in its width: -5 is already
    // two characters.
    if (value >= 0 && value < 10) text.push_back('0');
    AppendNumber(text, value);
}
}  // namespace

void AppendDuration(std::string& text, int32_t minutes) {
    int32_t hours = minutes / 60;
    if (minutes <= 59) {
        text.append("       ");
        AppendTwoDigits(text, minutes);
        return;
    }
    if (hours <= 23) {
        text.append("    ");
    } else {
        AppendRight(text, hours / 24, 3);
        text.push_back(':');
        // The days must be written first, since this drops them from the hours. The shared tail
        // then writes hours and minutes for both longer forms.
        hours %= 24;
    }
    AppendTwoDigits(text, hours);
    text.push_back(':');
    AppendTwoDigits(text, minutes % 60);
}
