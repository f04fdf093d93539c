// Fuzz target of the engine's selection formulas. The input is a formula,
// then NUL-separated texts: a row's values for the formula's fields in
// turn. A formula that does not parse leaves a message and selects every
// row. One that parses names fields of letters, digits and "_" only (the
// run looks them up among the query's columns; the formula never reaches
// the SQL text), binds to exactly those columns and fails to bind without
// one, and answers like its negation's opposite and like itself or-ed with
// itself (unless the wrapping passes the nesting limit). The first value is
// also matched as a "like" pattern against the second, against the plain
// reading of the operator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reportengine/like_reference.h"
#include "reportengine/selection_formula.h"

namespace {

// Ends the run, naming the line of the check that failed.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

using reportengine::SelectionFormula;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string text = input.substr(0, split);
    std::vector<std::string> values;
    for (size_t at = split; at != std::string::npos && values.size() < 16;) {
        const size_t end = input.find('\0', at + 1);
        values.push_back(input.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        at = end;
    }
    if (values.size() >= 2)
        Check(reportengine::LikeMatch(values[0], values[1]) == reportengine::ReferenceLike(values[0], values[1]));

    SelectionFormula formula;
    std::string error;
    if (!formula.Parse(text, &error)) {
        Check(!error.empty());
        Check(formula.Fields().empty());
        Check(formula.Matches(values));
        return 0;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        Check(formula.Fields().empty() && formula.Matches(values));
        return 0;
    }
    // The columns are the distinct fields in order of first use; the row
    // gives them the values in turn.
    std::vector<std::string> columns;
    for (const std::string& field : formula.Fields()) {
        Check(!field.empty() && field.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
                                    std::string::npos);
        bool seen = false;
        for (const std::string& column : columns) seen = seen || column == field;
        if (!seen) columns.push_back(field);
    }
    if (!columns.empty()) {
        std::vector<std::string> fewer(columns.begin() + 1, columns.end());
        SelectionFormula unbound;
        Check(unbound.Parse(text, &error));
        Check(!unbound.Bind(fewer, &error));
    }
    Check(formula.Bind(columns, &error));
    std::vector<std::string> row(columns.size());
    for (size_t i = 0; i < row.size() && i < values.size(); ++i) row[i] = values[i];
    const bool selected = formula.Matches(row);

    // Wrapped once more, a formula at the nesting limit goes past it.
    const auto wrapped = [&](SelectionFormula& formula, const std::string& wrapper) {
        if (formula.Parse(wrapper, &error)) return formula.Bind(columns, &error);
        Check(error.compare(0, 25, "formula nested too deeply") == 0);
        return false;
    };
    SelectionFormula negated, twice;
    if (wrapped(negated, "not(" + text + " )")) Check(negated.Matches(row) == !selected);
    if (wrapped(twice, "(" + text + " ) or (" + text + " )")) Check(twice.Matches(row) == selected);
    return 0;
}
