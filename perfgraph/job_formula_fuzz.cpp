// Fuzz target of a job's selection formula, from the window's texts to the
// rows the report engine keeps. The input is two condition bytes and
// NUL-separated texts: the map text, the device text, then pairs of a map
// and a device name, the rows to filter. The whole input after the first
// byte is also read as a stored formula (ParseSelectionFormula), which must
// leave conditions 0..4 and texts within their capacities.
//
// For the built formula (BuildSelectionClauses, CombineClauses):
// - the engine parses it, names no field but MAPNAME and DEVICE, and keeps
//   exactly the rows a plain reading of the conditions keeps (like with "?"
//   and "*", startswith, negated for 2 and 4; A-Z without case), so no name
//   can change the filter beyond the value it is;
// - ParseSelectionFormula reads back the conditions and the texts in their
//   stored order, for names without brackets or braces (the stored format
//   ends a value list at the first "]").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "perfgraph/selection_formula.h"
#include "reportengine/like_reference.h"
#include "reportengine/selection_formula.h"

using reportengine::ReferenceLike;
using reportengine::ReferenceStartsWith;

namespace {

// Ends the run, naming the line of the check that failed.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return items;
        start = end + 1;
    }
}

// Whether `name` passes a clause of `condition` over the comma-separated
// `text` (quotes already removed); true when there is no clause.
bool ReferencePasses(int condition, const std::string& text, const std::string& name) {
    if (text.empty() || condition < kSelectContains || condition > kSelectNotStartsWith) return true;
    bool any = false;
    for (const std::string& item : SplitOn(text, ',')) {
        const bool like = condition == kSelectContains || condition == kSelectNotContains;
        if (like ? ReferenceLike(item, name) : ReferenceStartsWith(name, item)) any = true;
    }
    const bool negated = condition == kSelectNotContains || condition == kSelectNotStartsWith;
    return negated ? !any : any;
}

// The items of a comma-separated text from the last to the first.
std::string Reversed(const std::string& text) {
    std::vector<std::string> items = SplitOn(text, ',');
    std::string out;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item != items.rbegin()) out += ',';
        out += *item;
    }
    return out;
}

bool HasBrackets(const std::string& text) { return text.find_first_of("[]{}") != std::string::npos; }

void CheckStoredFormula(const std::string& formula) {
    JobSettings job;
    ParseSelectionFormula(job, formula);
    Check(job.mapCondition >= kSelectAll && job.mapCondition <= kSelectNotStartsWith);
    Check(job.deviceCondition >= kSelectAll && job.deviceCondition <= kSelectNotStartsWith);
    Check(job.mapText.size() <= kMapTextCapacity && job.mapText.find('"') == std::string::npos);
    Check(job.deviceText.size() <= kDeviceTextCapacity && job.deviceText.find('"') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string whole(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckStoredFormula(whole);

    JobSettings job;
    job.mapCondition = data[0] % 6;
    job.deviceCondition = data[1] % 6;
    std::vector<std::string> parts = SplitOn(whole.substr(1), '\0');
    job.mapText = parts[0];
    job.deviceText = parts.size() > 1 ? parts[1] : std::string();
    std::string mapNames = job.mapText, deviceNames = job.deviceText;
    RemoveChar(mapNames, '"');
    RemoveChar(deviceNames, '"');
    const int mapCondition = job.mapCondition, deviceCondition = job.deviceCondition;

    BuildSelectionClauses(job);
    const std::string formula = CombineClauses(job);
    const auto hasClause = [](int condition, const std::string& names) {
        return !names.empty() && condition >= kSelectContains && condition <= kSelectNotStartsWith;
    };
    Check(job.mapClause.empty() == !hasClause(mapCondition, mapNames));
    Check(job.deviceClause.empty() == !hasClause(deviceCondition, deviceNames));

    reportengine::SelectionFormula engine;
    std::string error;
    Check(engine.Parse(formula, &error));
    for (const std::string& field : engine.Fields()) Check(field == "MAPNAME" || field == "DEVICE");
    Check(engine.Bind({"MAPNAME", "DEVICE"}, &error));
    for (size_t row = 2; row + 1 < parts.size() && row < 2 + 2 * 8; row += 2) {
        const std::string& map = parts[row];
        const std::string& device = parts[row + 1];
        const bool expected = ReferencePasses(mapCondition, mapNames, map) &&
                              ReferencePasses(deviceCondition, deviceNames, device);
        Check(engine.Matches({map, device}) == expected);
    }

    if (HasBrackets(mapNames) || HasBrackets(deviceNames)) return 0;
    JobSettings reread;
    ParseSelectionFormula(reread, formula);
    if (hasClause(mapCondition, mapNames)) {
        Check(reread.mapCondition == mapCondition);
        Check(reread.mapText == CutToCapacity(Reversed(mapNames), kMapTextCapacity));
    } else {
        Check(reread.mapCondition == kSelectAll && reread.mapText.empty());
    }
    if (hasClause(deviceCondition, deviceNames)) {
        Check(reread.deviceCondition == deviceCondition);
        Check(reread.deviceText == CutToCapacity(Reversed(deviceNames), kDeviceTextCapacity));
    } else {
        Check(reread.deviceCondition == kSelectAll && reread.deviceText.empty());
    }
    return 0;
}
