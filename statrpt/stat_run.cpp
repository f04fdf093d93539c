// The run record's failure text and the reading of temporary records.
#include "statrpt/stat_run.h"

#include <cstdlib>
#include <cstring>

#include "platform/text.h"

void AppendFailure(StatRun& run, const std::string& text) {
    if (run.failureText.size() >= kFailureTextLimit) return;
    run.failureText += text.substr(0, kFailureTextLimit - run.failureText.size());
}

bool ReadLinePiece(std::FILE* file, std::string& piece) {
    char buffer[kLinePieceLimit + 1];
    if (!std::fgets(buffer, sizeof buffer, file)) return false;
    piece.assign(buffer);
    return true;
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
    record = StatRecord{};
    record.device = line.substr(0, tab);
    // The fields after the device, each up to the next tab.
    std::string fields[6];
    size_t at = tab + 1;
    for (std::string& field : fields) {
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

void ForEachDeviceRecord(std::FILE* temp, const std::string& device,
                         const std::function<void(const StatRecord&)>& each) {
    std::rewind(temp);
    std::string line;
    StatRecord record;
    while (ReadLinePiece(temp, line)) {
        CutLineEnd(line);
        if (!ParseStatRecord(line, record) || !platform::EqualsNoCase(record.device, device)) continue;
        each(record);
    }
}

int ReadTempFile(StatRun& run, std::FILE* notices, const std::function<void(std::FILE* temp)>& write) {
    std::FILE* temp = std::fopen(run.tempPath.c_str(), "r");
    if (!temp) {
        AppendFailure(run, platform::Format("Failed to read %s\n", run.tempPath.c_str()));
        return 1;
    }
    write(temp);
    std::fclose(temp);
    if (std::remove(run.tempPath.c_str()) != 0) std::fprintf(notices, "Could not delete %s\n", run.tempPath.c_str());
    return 0;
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
        if (*exponent >= '0' && *exponent <= '9') {
            p = exponent;
            while (*p >= '0' && *p <= '9') ++p;
        }
    }
    std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}
