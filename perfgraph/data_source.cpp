// The data side of a report run: the merged statistics file, its
// description in "schema.ini", the line check of other data files, and
// the query text.
#include "perfgraph/data_source.h"

#include <fstream>

#include "platform/files.h"
#include "platform/text.h"
#include "statrpt/pattern.h"

const char kSchemaText[] =
    "ColNameHeader=False\nFormat=TabDelimited\nMaxScanRows=25\nCharacterSet=OEM\n"
    "Col1=DATE Char Width 8\nCol2=TIME Char Width 4\nCol3=MAPNAME Char Width 255\n"
    "Col4=DEVICE Char Width 255\nCol5=AVGRTT Float\nCol6=MAXRTT Float\nCol7=MINRTT Float\n"
    "Col8=MISSED Integer";

const char kLinePattern[] = "\\d{8}\\s\\d{4,6}\\s.*\\s\\d+\\s\\d+\\s\\d+\\s\\d+";

const char kSelectClause[] =
    "SELECT A.`DATE`, A.`TIME`, A.`MAPNAME`, A.`DEVICE`, A.`AVGRTT`, A.`MAXRTT`, A.`MINRTT`, "
    "A.`MISSED`";

namespace {

// The dates the merge accepts.
constexpr const char kFirstDate[] = "19800101";
constexpr const char kLastDate[] = "20380101";
constexpr int32_t kFirstDateValue = 19800101;
constexpr int32_t kLastDateValue = 20380101;

constexpr const char kStatPrefix[] = "ST";

// A date text brought into the merge's range; `shortText` replaces a text
// too short to be a date.
void ClampDate(std::string& date, const char* shortText) {
    if (date.size() < 8) date = shortText;
    const int32_t value = platform::AtoL(date);
    if (value > kLastDateValue) date = kLastDate;
    if (value < kFirstDateValue) date = kFirstDate;
}

// One line without its line end; false at the end of the file.
bool ReadLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Appends the section describing `name`; false when the file cannot be
// opened or written.
bool AppendSection(const std::string& schemaPath, const std::string& name) {
    std::ofstream schema(schemaPath, std::ios::app);
    if (!schema) return false;
    schema << '\n' << '[' << name << ']' << '\n' << kSchemaText;
    schema.close();
    return !schema.fail();
}

std::string DigitsOnly(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace

std::string MergedDataPath(const ProgramSettings& program) {
    return program.dataDir + "/" + kDefaultDataFile;
}

std::string SchemaPath(const ProgramSettings& program) { return program.dataDir + "/schema.ini"; }

bool PrepareDataFile(JobSettings& job, const ProgramSettings& program, LogFileSet& fileSet,
                     bool interactive) {
    ClampDate(job.rangeStart, kFirstDate);
    ClampDate(job.rangeEnd, kLastDate);

    interactiveErrors = interactive;
    const std::string merged = MergedDataPath(program);
    fileSet.MergeRange(merged.c_str(), kStatPrefix, program.logDir.c_str(), job.rangeStart.c_str(),
                       job.rangeEnd.c_str());
    // A merged file left short would make a report that leaves samples out.
    if (!fileSet.mergeFailure.empty()) return false;

    std::ifstream in(merged);
    if (!in) return false;
    std::string line;
    return ReadLine(in, line);
}

bool HasStatLineLayout(const std::string& line) {
    return PatternSearch(line.c_str(), kLinePattern, false, false) != nullptr;
}

bool RegisterDataFile(const ProgramSettings& program, const std::string& name, bool checkLine) {
    const std::string header = "[" + name + "]";
    const std::string schemaPath = SchemaPath(program);
    {
        std::ifstream schema(schemaPath);
        std::string line;
        while (schema && ReadLine(schema, line)) {
            if (line == header) return true;
        }
    }

    // The merged file is always there to be described, even before its
    // first merge.
    if (name == kDefaultDataFile && AppendSection(schemaPath, name)) return true;
    if (!checkLine) return false;

    std::ifstream data(name);
    if (!data) return false;
    std::string first;
    std::string second;
    if (!ReadLine(data, first)) return false;
    const std::string& line = ReadLine(data, second) ? second : first;
    if (!HasStatLineLayout(line)) return false;
    return AppendSection(schemaPath, name);
}

std::string OrderClause(bool ascending) {
    return ascending ? "ORDER BY A.`DEVICE` ASC, A.`DATE` ASC, A.`TIME` ASC"
                     : "ORDER BY A.`DEVICE` DESC, A.`DATE` DESC, A.`TIME` DESC";
}

std::string OrderClause(const std::string& sortMode) { return OrderClause(sortMode == kSortAscend); }

std::string FromClause(const std::string& dataFile) {
    std::string name;
    for (char c : dataFile) {
        if (c != '`') name += c;
    }
    return "FROM `" + name + "` A";
}

std::string WhereClause(const std::string& rangeStart, const std::string& rangeEnd) {
    const std::string start = DigitsOnly(rangeStart);
    const std::string end = DigitsOnly(rangeEnd);
    if (!start.empty() && !end.empty()) {
        return "WHERE A.`DATE` >= '" + start + "' and A.`DATE` <= '" + end + "'";
    }
    if (!start.empty()) return "WHERE A.`DATE` >= '" + start + "'";
    if (!end.empty()) return "Where A.`DATE` <= '" + end + "'";
    return {};
}

std::string BuildQuery(const JobSettings& job, const std::string& orderClause) {
    return std::string(kSelectClause) + " " + FromClause(job.dataFile) + " " +
           WhereClause(job.rangeStart, job.rangeEnd) + " " + orderClause;
}

std::string BuildQuery(const JobSettings& job) { return BuildQuery(job, OrderClause(job.sortMode)); }
