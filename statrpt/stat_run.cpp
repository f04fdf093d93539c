// The run record's failure text and the reading of temporary records.
#include "statrpt/stat_run.h"

#include <cstdlib>
#include <cstring>

#include "platform/text.h"

// Supports the reader and the reports: collects failure text up to a fixed limit, cuts line ends,
// and turns a tab-separated line into a record whose average goes through ReadDecimal.
void AppendFailure(StatRun& run, const std::string& text) {
    if (run.failureText.size() >= kFailureTextLimit) return;
    // With 1000 characters present, only the first 23 of a new text fit.
    run.failureText += text.substr(0, kFailureTextLimit - run.failureText.size());
}

void CutLineEnd(std::string& line) {
    size_t lf = line.find('\n');
    if (lf != std::string::npos) line.erase(lf);
    size_t cr = line.find('\r');
    if (cr != std::string::npos) line.erase(cr);
}

bool ParseStatRecord(const std::string& line, StatRecord& record) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    // Callers reuse the record, so values of the previous line must not stay in missing fields.
    record = StatRecord{};
    record.device = line.substr(0, tab);
    // The fields after the device, each up to the next tab.
    std::string fields[6];
    size_t at = tab + 1;
    for (std::string& field : fields) {
        // After the last field `at` is one past the end, which stops the loop; a trailing tab
        // still gives an empty field.
        if (at > line.size()) break;
        size_t next = line.find('\t', at);
        if (next == std::string::npos) next = line.size();
        field = line.substr(at, next - at);
        at = next + 1;
    }
    record.date = platform::AtoL(fields[0]);
    record.time = platform::AtoL(fields[1]);
    record.avgRtt = ReadDecimal(fields[2].c_str());
    record.maxRtt = platform::AtoL(fields[3]);
    record.minRtt = platform::AtoL(fields[4]);
    record.missed = platform::AtoL(fields[5]);
    return true;
}

double ReadDecimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    // At least one digit before or after the point.
    if (p == digits || (p == digits + 1 && *digits == '.')) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        // The exponent counts only with a digit in it, so "12e+" reads as 12.
        if (*exponent >= '0' && *exponent <= '9') {
            p = exponent;
            while (*p >= '0' && *p <= '9') ++p;
        }
    }
    // strtod gets just the scanned characters; given "0x1f" whole it would read hexadecimal, but
    // here it sees "0".
    std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}
