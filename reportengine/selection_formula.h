// Record selection formulas: the small language in which a report run says
// which rows it keeps, for example
//
//   {_.MAPNAME} like ["*Main.qvm"] and not({_.DEVICE} startswith ["srv2","srv1"])
//
// Operands are fields in braces ({table.FIELD}, the part after the last dot
// names the column), quoted texts ("..." or '...', a doubled quote inside
// stands for one) and bracketed lists of texts. Operators: like (wildcards
// "?" one character, "*" any run), startswith, = and <>; a list matches when
// any of its items does. not(...), and, or and parentheses combine them,
// "and" binding tighter than "or". Keywords and text comparisons ignore the
// letter case of A-Z. Parentheses and "not" nest at most kMaxNesting deep.
// The formula is evaluated here, never handed to SQL.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace reportengine {

struct FormulaNode;

// Levels of parentheses and "not" a formula may nest; the written formulas
// use two.
constexpr int kMaxNesting = 100;

// A parsed formula. An empty formula selects every row.
class SelectionFormula {
public:
    SelectionFormula();
    ~SelectionFormula();
    SelectionFormula(SelectionFormula&&) noexcept;
    SelectionFormula& operator=(SelectionFormula&&) noexcept;

    // Parses `text`. On failure returns false and leaves a message in
    // *error, and the formula keeps selecting everything.
    bool Parse(const std::string& text, std::string* error);

    // The column names the formula refers to (upper case, without table).
    std::vector<std::string> Fields() const;

    // Binds field names to positions in the rows that Matches will see:
    // `columns` are the row's column names. False (with *error) when the
    // formula names a column that is not there.
    bool Bind(const std::vector<std::string>& columns, std::string* error);

    // True when the row (texts in the bound column order) is selected.
    bool Matches(const std::vector<std::string>& row) const;

private:
    std::unique_ptr<FormulaNode> root;
};

// The "like" wildcard match on whole texts, A-Z compared without case.
bool LikeMatch(const std::string& pattern, const std::string& text);

}  // namespace reportengine
