// Quoted value lists, clauses, and reading a stored formula back.
#include "perfgraph/selection_formula.h"

#include <gtest/gtest.h>

#include "perfgraph/job_settings_test_util.h"

namespace {

// Checks the formula code from its smallest helper up to a full save, load and save. Table-driven
// cases pin the exact text of lists and clauses, since a stored formula is read back by searching
// for that same text. The parser tests start from a job that already holds values, which shows
// what a parse resets and what it leaves alone. The last test joins both directions and follows
// the order of the items.
TEST(RemoveCharTest, RemovesEveryOccurrence) {
    std::string text = "\"a\",\"b\"\"";
    RemoveChar(text, '"');
    EXPECT_EQ(text, "a,b");
    RemoveChar(text, 'x');
    EXPECT_EQ(text, "a,b");
}

// Each comma separates two items, even if one is empty, so "," gives two empty strings. An empty
// text gives no list at all rather than one empty item.
TEST(QuoteListTest, ItemsFromLastToFirst) {
    const struct {
        const char* text;
        const char* list;
    } cases[] = {
        {"a", R"("a")"},
        {"a,b,c", R"("c","b","a")"},
        {"a, b", R"(" b","a")"},
        {"*Main.qvm", R"("*Main.qvm")"},
        {"a,,b", R"("b","","a")"},
        {",", R"("","")"},
        {"a,", R"("","a")"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the rows share one expectation.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuoteList(c.text), c.list);
    }
}

// Conditions 0, 5 and -1 fall to the default branch. The row with an empty list has a valid
// condition and is refused before the switch.
TEST(BuildClauseTest, EveryCondition) {
    const struct {
        int condition;
        const char* list;
        const char* field;
        const char* clause;
    } cases[] = {
        {0, R"("a")", kMapField, ""},
        {1, R"("a")", kMapField, R"({_.MAPNAME} like ["a"])"},
        {2, R"("a")", kMapField, R"(not({_.MAPNAME} like ["a"]))"},
        {3, R"("a")", kMapField, R"({_.MAPNAME} startswith ["a"])"},
        {4, R"("a")", kMapField, R"(not({_.MAPNAME} startswith ["a"]))"},
        {5, R"("a")", kMapField, ""},
        {-1, R"("a")", kMapField, ""},
        {1, "", kMapField, ""},
        {1, R"("b","a")", kDeviceField, R"({_.DEVICE} like ["b","a"])"},
        {2, R"("a")", kDeviceField, R"(not({_.DEVICE} like ["a"]))"},
        {3, R"("a")", kDeviceField, R"({_.DEVICE} startswith ["a"])"},
        {4, R"("a")", kDeviceField, R"(not({_.DEVICE} startswith ["a"]))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.condition << " " << c.list << " " << c.field);
        EXPECT_EQ(BuildClause(c.condition, c.list, c.field), c.clause);
    }
}

// Single letters are enough, because joining looks at whether a clause is empty and not at its
// content.
TEST(CombineClausesTest, JoinsWhatIsThere) {
    EXPECT_EQ(CombineClauses("m", "d"), "m and d");
    EXPECT_EQ(CombineClauses("m", ""), "m");
    EXPECT_EQ(CombineClauses("", "d"), "d");
    EXPECT_EQ(CombineClauses("", ""), "");
}

TEST(BuildSelectionClausesTest, QuotesTextsAndBuildsClauses) {
    JobSettings job;
    // Loses its quotes to become a, b and is then split into "a" and " b"; the blank stays with
    // its item through the reversal.
    job.mapText = "\"a\", b";
    job.mapCondition = kSelectNotContains;
    job.deviceText = "srv1,srv2";
    job.deviceCondition = kSelectAll;  // a text without a condition gives no clause
    BuildSelectionClauses(job);
    EXPECT_EQ(job.mapText, R"(" b","a")");
    EXPECT_EQ(job.mapClause, R"(not({_.MAPNAME} like [" b","a"]))");
    // The text is quoted and reversed although condition 0 leaves the clause empty.
    EXPECT_EQ(job.deviceText, R"("srv2","srv1")");
    EXPECT_EQ(job.deviceClause, "");
    EXPECT_EQ(CombineClauses(job), job.mapClause);
}

// One formula and the four job values expected after parsing it.
struct FormulaCase {
    const char* formula;
    int mapCondition;
    const char* mapText;
    int deviceCondition;
    const char* deviceText;
};

// The malformed rows show how far a parse gets. Without a closing brace or bracket it stops before
// touching that field, yet a map clause read earlier stays. With "=" as the operator the text is
// still taken while the condition stays 0. An unknown field is skipped and the next clause is
// read.
TEST(ParseSelectionFormulaTest, Formulas) {
    // Texts not set by a clause keep "old map" and "old device".
    const FormulaCase cases[] = {
        {"", 0, "old map", 0, "old device"},
        {R"({_.MAPNAME} like ["*Main.qvm"] and not({_.DEVICE} startswith ["srv2","srv1"]))", 1,
         "*Main.qvm", 4, "srv2,srv1"},
        {R"(not({_.MAPNAME} like [" b","a"]))", 2, " b,a", 0, "old device"},
        {R"({_.MAPNAME} startswith ["Core"])", 3, "Core", 0, "old device"},
        {R"(not({_.MAPNAME} startswith ["Core"]))", 4, "Core", 0, "old device"},
        {R"({_.DEVICE} like ["gw*"])", 0, "old map", 1, "gw*"},
        {R"(not({_.DEVICE} like ["gw*"]))", 0, "old map", 2, "gw*"},
        {R"({_.DEVICE} startswith ["r"])", 0, "old map", 3, "r"},
        // A "not(" for one field does not negate the other.
        {R"({_.MAPNAME} like ["m"] and not({_.DEVICE} like ["d"]))", 1, "m", 2, "d"},
        {R"(not({_.MAPNAME} like ["m"]) and {_.DEVICE} like ["d"])", 2, "m", 1, "d"},
        // Not in the written format.
        {"no clause at all", 0, "old map", 0, "old device"},
        {R"({_.MAPNAME like ["m"])", 0, "old map", 0, "old device"},
        {R"({_.MAPNAME} like "m")", 0, "old map", 0, "old device"},
        {R"({_.MAPNAME} like ["m")", 0, "old map", 0, "old device"},
        {R"({_.MAPNAME} = ["m"])", 0, "m", 0, "old device"},
        {R"({_.OTHER} like ["x"] and {_.DEVICE} like ["d"])", 0, "old map", 1, "d"},
        {R"({_.MAPNAME} like ["m"] and {_.DEVICE} like ["d")", 1, "m", 0, "old device"},
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.formula);
        JobSettings job;
        job.mapText = "old map";
        job.deviceText = "old device";
        // Both conditions start non-zero, so an expected 0 proves that the parse reset them.
        job.mapCondition = kSelectStartsWith;
        job.deviceCondition = kSelectContains;
        ParseSelectionFormula(job, c.formula);
        EXPECT_EQ(job.mapCondition, c.mapCondition);
        EXPECT_EQ(job.mapText, c.mapText);
        EXPECT_EQ(job.deviceCondition, c.deviceCondition);
        EXPECT_EQ(job.deviceText, c.deviceText);
    }
}

// The 400 letters exceed the capacity. The cut applies to the list after it has been taken out of
// the formula, so the operator is still recognized.
TEST(ParseSelectionFormulaTest, LongListIsCutToTheTextCapacity) {
    JobSettings job;
    ParseSelectionFormula(job, "{_.MAPNAME} like [\"" + std::string(400, 'm') + "\"]");
    EXPECT_EQ(job.mapText, std::string(kMapTextCapacity, 'm'));
    EXPECT_EQ(job.mapCondition, kSelectContains);
}

// Saving reverses the items; reading keeps the stored order; saving again
// restores the first order.
TEST(SelectionFormulaRoundTripTest, ReversedListsComeBack) {
    JobSettings job;
    job.mapText = "a, b";
    job.mapCondition = kSelectNotContains;
    BuildSelectionClauses(job);
    const std::string formula = CombineClauses(job);
    EXPECT_EQ(formula, R"(not({_.MAPNAME} like [" b","a"]))");

    // A fresh job, so that what it holds afterwards comes from the formula alone.
    JobSettings loaded;
    ParseSelectionFormula(loaded, formula);
    EXPECT_EQ(loaded.mapText, " b,a");
    EXPECT_EQ(loaded.mapCondition, kSelectNotContains);

    // The loaded text " b,a" splits into " b" and "a", and the second reversal puts "a" first
    // again.
    BuildSelectionClauses(loaded);
    EXPECT_EQ(loaded.mapText, R"("a"," b")");
    EXPECT_EQ(CombineClauses(loaded), R"(not({_.MAPNAME} like ["a"," b"]))");
}

}  // namespace
