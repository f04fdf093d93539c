// Fuzz target of the argument grammar: the input is four bytes of a moment
// (seconds since 1970, little-endian, for the -D options) and an argument
// text. The parsed job must hold its fields' limits; its ARGS text
// (FormatArguments) must parse without a message into the same values of
// every field that text holds, and give the same text again; and the query
// built from the job must keep the data file name inside its quotes and the
// dates as digits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "perfgraph/arguments.h"
#include "perfgraph/data_source.h"

namespace {

// Ends the run, naming the line of the check that failed.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

bool HoldsLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A value the parser stored: within its capacity, on one line, never
// holding the option separator.
void CheckValue(const std::string& value, size_t capacity) {
    Check(value.size() <= capacity);
    Check(!HoldsLineEnd(value));
    Check(value.find(" -") == std::string::npos);
}

bool DigitsOnly(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

// The query is "<select> FROM `<name>` A <where> <order>": the name has no
// backquote, the where clause compares DATE with quoted digits only.
void CheckQuery(const JobSettings& job) {
    const std::string query = BuildQuery(job);
    const std::string head = std::string(kSelectClause) + " FROM `";
    Check(query.compare(0, head.size(), head) == 0);
    const size_t nameEnd = query.find('`', head.size());
    Check(nameEnd != std::string::npos);
    std::string name = job.dataFile;
    std::erase(name, '`');
    Check(query.substr(head.size(), nameEnd - head.size()) == name);
    std::string rest = query.substr(nameEnd);
    const std::string order = " " + OrderClause(job.sortMode);
    Check(rest.size() >= order.size() && rest.compare(rest.size() - order.size(), order.size(), order) == 0);
    rest = rest.substr(0, rest.size() - order.size());
    Check(rest.compare(0, 4, "` A ") == 0);
    const std::string where = rest.substr(4);
    // Every quoted text of the where clause is a run of digits; without
    // them the clause is one of its three fixed forms.
    std::string shape;
    size_t at = 0;
    for (;;) {
        const size_t open = where.find('\'', at);
        if (open == std::string::npos) {
            shape += where.substr(at);
            break;
        }
        const size_t close = where.find('\'', open + 1);
        Check(close != std::string::npos);
        Check(DigitsOnly(where.substr(open + 1, close - open - 1)));
        shape += where.substr(at, open + 1 - at) + '\'';
        at = close + 1;
    }
    Check(shape.empty() || shape == "WHERE A.`DATE` >= '' and A.`DATE` <= ''" || shape == "WHERE A.`DATE` >= ''" ||
          shape == "Where A.`DATE` <= ''");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const time_t now = static_cast<time_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                           static_cast<uint32_t>(data[2]) << 16 |
                                           static_cast<uint32_t>(data[3]) << 24);
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

    JobSettings first;
    ParseArguments(first, text, now);
    CheckValue(first.dataFile, kDataFileCapacity);
    CheckValue(first.reportFile, kReportFileCapacity);
    CheckValue(first.sortMode, kSortModeCapacity);
    CheckValue(first.rangeStart, kRangeDateCapacity);
    CheckValue(first.rangeEnd, kRangeDateCapacity);
    CheckValue(first.mapText, kMapTextCapacity);
    CheckValue(first.deviceText, kDeviceTextCapacity);
    Check(first.dateOption >= kDateAll && first.dateOption <= kDateCustom);
    Check(first.zoomIndex >= 0 && first.zoomIndex <= 7);
    CheckQuery(first);

    const std::string args = FormatArguments(first);
    Check(!HoldsLineEnd(args));
    JobSettings second;
    ParseArguments(second, args, now);
    Check(second.argumentMessage.empty());
    Check(second.dataFile == first.dataFile);
    Check(second.sortMode == first.sortMode);
    Check(second.reportFile == first.reportFile);
    Check(second.stampName == first.stampName);
    // A format below 1 is not written: the job shows the report, at its zoom.
    Check(second.exportFormat == (first.exportFormat > 0 ? first.exportFormat : 0));
    if (first.exportFormat <= 0) {
        Check(second.zoomPercent == first.zoomPercent);
        Check(second.zoomIndex == first.zoomIndex);
    }
    // A custom period without either date is written as no period at all,
    // which the run reads the same way (all dates).
    const bool noDates = first.dateOption == kDateCustom && first.rangeStart.empty() && first.rangeEnd.empty();
    Check(second.dateOption == (noDates ? kDateAll : first.dateOption));
    if (second.dateOption != kDateAll) {
        Check(second.rangeStart == first.rangeStart);
        Check(second.rangeEnd == first.rangeEnd);
    }
    if (second.dateOption >= kDateToday && second.dateOption <= kDateLastMonth) {
        Check(second.runStamp == first.runStamp);
    }
    // The written text is a fixed point.
    Check(FormatArguments(second) == args);
    return 0;
}
