// Building the selection formula from the map and device conditions, and
// reading the conditions back from a stored formula.
#include "perfgraph/selection_formula.h"

#include <algorithm>
#include <vector>

// Translates between comma-separated name lists and the clauses of a selection formula. On a save,
// BuildSelectionClauses passes each text through QuotedClause, which strips quotes, rebuilds the
// list with QuoteList and wraps it with BuildClause; CombineClauses then joins the two results.
// ParseSelectionFormula goes the other way, taking one braced field and one bracketed list at a
// time. Building reverses the items and parsing does not, so a list changes direction with each
// load and save.
void RemoveChar(std::string& text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

std::string QuoteList(const std::string& text) {
    if (text.empty()) return {};
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last item comma is npos, and the oversized count makes substr stop at the end of
        // the text. After a trailing comma, start equals the size, which substr accepts, giving an
        // empty item: "a," yields two.
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::string list;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item != items.rbegin()) list += ',';
        list += '"' + *item + '"';
    }
    return list;
}

std::string BuildClause(int condition, const std::string& quotedList, const char* field) {
    if (quotedList.empty()) return {};
    const std::string like = std::string("{") + field + "} like [" + quotedList + "]";
    const std::string startsWith = std::string("{") + field + "} startswith [" + quotedList + "]";
    switch (condition) {
    case kSelectContains:
        return like;
    case kSelectNotContains:
        return "not(" + like + ")";
    case kSelectStartsWith:
        return startsWith;
    case kSelectNotStartsWith:
        return "not(" + startsWith + ")";
    default:
        return {};
    }
}

std::string CombineClauses(const std::string& mapClause, const std::string& deviceClause) {
    if (!mapClause.empty() && !deviceClause.empty()) return mapClause + " and " + deviceClause;
    return mapClause.empty() ? deviceClause : mapClause;
}

std::string CombineClauses(const JobSettings& job) {
    return CombineClauses(job.mapClause, job.deviceClause);
}

namespace {

// Rewrites the caller's text as the quoted list, even if the condition then gives no clause.
// Stripping the old quotes first keeps a second build from nesting them: "b","a" becomes b,a and
// then "a","b".
std::string QuotedClause(std::string& text, int condition, const char* field) {
    if (text.empty()) return {};
    RemoveChar(text, '"');
    text = QuoteList(text);
    return BuildClause(condition, text, field);
}

// The condition a clause's operator text stands for; 0 when it names none.
int ConditionOf(const std::string& op, bool negated) {
    if (op.find("like") != std::string::npos) {
        return negated ? kSelectNotContains : kSelectContains;
    }
    if (op.find("startswith") != std::string::npos) {
        return negated ? kSelectNotStartsWith : kSelectStartsWith;
    }
    return kSelectAll;
}

}  // namespace

void BuildSelectionClauses(JobSettings& job) {
    job.mapClause = QuotedClause(job.mapText, job.mapCondition, kMapField);
    job.deviceClause = QuotedClause(job.deviceText, job.deviceCondition, kDeviceField);
}

void ParseSelectionFormula(JobSettings& job, const std::string& formula) {
    // Reset ahead of the empty check, so that an empty formula also clears conditions left from an
    // earlier job.
    job.mapCondition = kSelectAll;
    job.deviceCondition = kSelectAll;
    if (formula.empty()) return;
    // The "not(" stands before the brace and so never reaches the operator text cut out below. It
    // is looked up together with the field name, which keeps a negated device clause from negating
    // the map clause.
    const bool negateMap = formula.find("not({_.MAPNAME") != std::string::npos;
    const bool negateDevice = formula.find("not({_.DEVICE") != std::string::npos;

    size_t at = 0;
    for (;;) {
        const size_t open = formula.find('{', at);
        if (open == std::string::npos) return;
        const size_t close = formula.find('}', open + 1);
        if (close == std::string::npos) return;
        const std::string field = formula.substr(open + 1, close - open - 1);
        const size_t listOpen = formula.find('[', close + 1);
        if (listOpen == std::string::npos) return;
        const size_t listClose = formula.find(']', listOpen + 1);
        if (listClose == std::string::npos) return;
        // For {_.MAPNAME} like ["m"] this is " like ", blanks included, which is why ConditionOf
        // searches instead of comparing.
        const std::string op = formula.substr(close + 1, listOpen - close - 1);
        std::string list = formula.substr(listOpen + 1, listClose - listOpen - 1);
        // Resuming after the closing bracket keeps a '{' inside a quoted name from being taken for
        // the next field.
        at = listClose + 1;

        RemoveChar(list, '"');
        if (field.find(kMapField) != std::string::npos) {
            // Quotes are already gone here, so the capacity is spent on names and commas alone.
            job.mapText = CutToCapacity(list, kMapTextCapacity);
            job.mapCondition = ConditionOf(op, negateMap);
        } else if (field.find(kDeviceField) != std::string::npos) {
            job.deviceText = CutToCapacity(list, kDeviceTextCapacity);
            job.deviceCondition = ConditionOf(op, negateDevice);
        }
    }
}
