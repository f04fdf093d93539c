// Selection formulas: what they select, and what does not parse.
#include "reportengine/selection_formula.h"

#include <gtest/gtest.h>

namespace reportengine {
namespace {

// The rows in the cases below list their texts in this order, because Bind turns each field name
// into an index into this list.
const std::vector<std::string> kColumns = {"DATE", "MAPNAME", "DEVICE"};

// Runs each formula through Parse, Bind and Matches. The two cases with "a", "b" and "m" use the
// same row to pin the binding order: a or (b and m) selects it by its device alone, while (a or b)
// and m rejects it because the map is "x".
TEST(SelectionFormulaTest, SelectsRows) {
    struct Case {
        const char* formula;
        std::vector<std::string> row;  // DATE, MAPNAME, DEVICE
        bool selected;
    } cases[] = {
        {"", {"20011105", "Main.qvm", "srv1"}, true},
        {"{_.MAPNAME} like [\"*Main.qvm\"]", {"", "Sub\\Main.qvm", "x"}, true},
        {"{_.MAPNAME} like [\"*Main.qvm\"]", {"", "Main.qvmx", "x"}, false},
        {"{_.MAPNAME} like [\"main.QVM\"]", {"", "Main.qvm", "x"}, true},  // case of A-Z ignored
        {"{_.DEVICE} like [\"srv?\"]", {"", "", "srv1"}, true},
        {"{_.DEVICE} like [\"srv?\"]", {"", "", "srv10"}, false},
        {"{_.DEVICE} like [\"srv2\",\"srv1\"]", {"", "", "srv1"}, true},
        {"{_.DEVICE} startswith [\"srv2\",\"srv1\"]", {"", "", "srv10"}, true},
        {"not({_.DEVICE} startswith [\"srv2\",\"srv1\"])", {"", "", "srv10"}, false},
        {"not({_.DEVICE} startswith [\"srv2\",\"srv1\"])", {"", "", "router"}, true},
        {"{_.MAPNAME} like [\"*Main.qvm\"] and not({_.DEVICE} startswith [\"srv2\",\"srv1\"])",
         {"", "Main.qvm", "router"}, true},
        {"{_.MAPNAME} like [\"*Main.qvm\"] and not({_.DEVICE} startswith [\"srv2\",\"srv1\"])",
         {"", "Main.qvm", "srv2"}, false},
        {"{_.DEVICE} = \"a\" or {_.DEVICE} = \"b\" and {_.MAPNAME} = \"m\"", {"", "x", "a"}, true},
        {"({_.DEVICE} = \"a\" or {_.DEVICE} = \"b\") and {_.MAPNAME} = \"m\"", {"", "x", "a"}, false},
        {"{_.DEVICE} <> 'it''s'", {"", "", "it's"}, false},
        {"{_.MAPNAME} like [\" b\",\"a\"]", {"", " b", ""}, true},  // blanks kept
        {"{_.MAPNAME} like [\"\"]", {"", "", ""}, true},            // empty item
        {"{_.DEVICE} like [\"'; DROP TABLE x; --\"]", {"", "", "'; DROP TABLE x; --"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        SelectionFormula formula;
        std::string error;
        // A fatal check, because a formula that failed to parse selects every row and would make
        // the cases expecting true pass for the wrong reason.
        ASSERT_TRUE(formula.Parse(c.formula, &error)) << error;
        ASSERT_TRUE(formula.Bind(kColumns, &error)) << error;
        EXPECT_EQ(formula.Matches(c.row), c.selected);
    }
}

// Each text breaks one rule of the grammar. Besides the refusal, the test wants a message, and a
// formula that can still be used without Bind.
TEST(SelectionFormulaTest, RefusesWhatDoesNotParse) {
    const char* cases[] = {
        "{_.DEVICE} like [\"a\"",          // list not closed
        "{_.DEVICE like [\"a\"]",          // field not closed
        "{_.DEVICE} like [\"a]",           // text not closed
        "{_.DEVICE} contains [\"a\"]",     // unknown operator
        "{_.DEVICE} like [a]",             // unquoted value
        "not({_.DEVICE} like [\"a\"]",     // parenthesis not closed
        "{_.DEVICE} like [\"a\"] and",     // dangling and
        "{_.DEVICE} like [\"a\"] xyz",     // trailing text
        "{_.DEV;ICE} like [\"a\"]",        // bad field name
        "like [\"a\"]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        SelectionFormula formula;
        std::string error;
        EXPECT_FALSE(formula.Parse(text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(formula.Matches({"", "", ""}));  // a failed parse selects everything
    }
}

// Nesting is bounded, so a hostile formula ends in a message instead of
// running the parser out of stack; the limit itself still parses.
TEST(SelectionFormulaTest, NestingStopsAtItsLimit) {
    const std::string compare = "{_.DEVICE} = 'a'";
    // Builds a comparison under the given number of wrappers: two levels give "not not {_.DEVICE}
    // = 'a'" or "(({_.DEVICE} = 'a'))". A "not" needs no closing text, so only parentheses are
    // closed.
    auto nested = [&](int levels, bool viaNot) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += viaNot ? "not " : "(";
        text += compare;
        if (!viaNot) text += std::string(static_cast<size_t>(levels), ')');
        return text;
    };
    // Both forms of nesting pass through the same depth counter, so they must stop at the same
    // level.
    for (bool viaNot : {false, true}) {
        SCOPED_TRACE(viaNot ? "not" : "parentheses");
        SelectionFormula formula;
        std::string error;
        // The comparison itself is one level.
        EXPECT_TRUE(formula.Parse(nested(kMaxNesting - 1, viaNot), &error)) << error;
        EXPECT_FALSE(formula.Parse(nested(kMaxNesting, viaNot), &error));
        // Far past the limit the parser gives up at the same depth as one level past it, so the
        // length of the text does not add recursion.
        EXPECT_FALSE(formula.Parse(nested(100000, viaNot), &error));
        // Compares the 25 characters of the message itself, since the position that follows
        // depends on the text.
        EXPECT_EQ(error.substr(0, 25), "formula nested too deeply");
    }
}

// Parse accepts any well-formed name, as it does not know the columns; only Bind can refuse one.
// The message shows the stored name, without its table.
TEST(SelectionFormulaTest, BindRefusesUnknownField) {
    SelectionFormula formula;
    std::string error;
    ASSERT_TRUE(formula.Parse("{_.ROUTER} like [\"a\"]", &error));
    EXPECT_FALSE(formula.Bind(kColumns, &error));
    EXPECT_EQ(error, "unknown field {ROUTER}");
}

// The pair for a*b*c checks order as well as presence: in axxcyyb the b is found only at the end,
// which leaves the c of the pattern unmatched. The case **a checks that neighbouring stars act as
// one.
TEST(SelectionFormulaTest, LikeWildcards) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*", "", true},       {"*", "abc", true},      {"a*c", "abbbc", true},
        {"a*c", "abcd", false}, {"?", "", false},       {"a?c", "abc", true},
        {"*b*", "abc", true},  {"**a", "ba", true},     {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxcyyb", false}, {"*.qvm", "x.QVM", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(LikeMatch(c.pattern, c.text), c.match);
    }
}

}  // namespace
}  // namespace reportengine
