// Tests of the report sort and of stamp splitting and conversion.
#include "monlog/report_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/test_environment.h"

namespace {

using Lines = std::vector<std::string>;

TEST(SortLinesTest, OrdersWithoutRegardToCaseAndKeepsEqualTextsInPlace) {
    struct Row {
        const char* name;
        bool ascending;
        Lines input;
        Lines expected;
    };
    const Row rows[] = {
        {"ascending", true, {"beta", "Alpha", "gamma"}, {"Alpha", "beta", "gamma"}},
        {"descending", false, {"beta", "Alpha", "gamma"}, {"gamma", "beta", "Alpha"}},
        {"empty", true, {}, {}},
        {"one", false, {"x"}, {"x"}},
        // Texts equal but for case keep the order they came in, both ways.
        {"equal ascending", true, {"router", "b", "Router", "ROUTER"},
         {"b", "router", "Router", "ROUTER"}},
        {"equal descending", false, {"router", "b", "Router", "ROUTER"},
         {"router", "Router", "ROUTER", "b"}},
        // A text that ends first is smaller.
        {"prefix", true, {"router10", "router1", "Router"}, {"Router", "router1", "router10"}},
        // Score lines: highest first, and equal scores by name in reverse.
        {"scores", false, {"   5!b", "  12!a", "   5!c"}, {"  12!a", "   5!c", "   5!b"}},
        // A five-digit score sorts above a four-digit one ('1' > ' ').
        {"wide score", true, {"10000!x", " 9999!y"}, {" 9999!y", "10000!x"}},
        // Bytes above 0x7f compare unsigned: after every ASCII letter.
        {"high bytes", true, {"\xe9t\xe9", "zeta"}, {"zeta", "\xe9t\xe9"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sortAscending = row.ascending;
        Lines lines = row.input;
        SortLines(lines);
        EXPECT_EQ(lines, row.expected);
    }
    sortAscending = true;
}

TEST(SortLinesTest, SwapIfOutOfOrderSaysWhetherItExchanged) {
    Lines lines = {"b", "a", "A"};
    EXPECT_EQ(SwapIfOutOfOrder(lines, 0, true), 1);
    EXPECT_EQ(lines, (Lines{"a", "b", "A"}));
    EXPECT_EQ(SwapIfOutOfOrder(lines, 0, true), 0);
    EXPECT_EQ(SwapIfOutOfOrder(lines, 0, false), 1);
    EXPECT_EQ(lines, (Lines{"b", "a", "A"}));
    EXPECT_EQ(SwapIfOutOfOrder(lines, 1, true), 0);   // equal texts
    EXPECT_EQ(SwapIfOutOfOrder(lines, 1, false), 0);
    EXPECT_EQ(SwapIfOutOfOrder(lines, 2, true), 0);   // no element after the last
}

TEST(SplitStampTest, ReadsEachPieceFromItsLeadingDigits) {
    struct Row {
        const char* stamp;
        StampFieldsRecord expected;
    };
    const Row rows[] = {
        {"200103050930", {2001, 3, 5, 9, 30}},
        {"199912312359", {1999, 12, 31, 23, 59}},
        {"2001030509301", {2001, 3, 5, 9, 30}},  // more characters are ignored
        {"abcd03x50930", {0, 3, 0, 9, 30}},       // non-numeric pieces give 0
        {"2001", {2001, 0, 0, 0, 0}},             // short text: missing pieces give 0
        {"", {0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stamp);
        SplitStamp(row.stamp);
        EXPECT_EQ(StampFields.year, row.expected.year);
        EXPECT_EQ(StampFields.month, row.expected.month);
        EXPECT_EQ(StampFields.day, row.expected.day);
        EXPECT_EQ(StampFields.hour, row.expected.hour);
        EXPECT_EQ(StampFields.minute, row.expected.minute);
    }
}

TEST(StampToTimeTest, GivesTheLocalMomentWithTheTemplatesSeconds) {
    struct Row {
        const char* zone;
        const char* stamp;
        time_t expected;  // with the template's 17 seconds
    };
    const Row rows[] = {
        {"UTC", "200103050930", 983784600 + 17},
        {"UTC", "200103050960", 983784600 + 17 + 30 * 60},      // minute 60: next hour
        {"UTC", "200103052400", 983784600 + 17 + 870 * 60},     // hour 24: next day 00:00
        {"America/New_York", "200104010100", 986104800 + 17},   // before the spring change
        {"America/New_York", "200104010400", 986112000 + 17},   // after it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.stamp);
        testsupport::SetTimeZone(row.zone);
        struct tm templ {};
        templ.tm_year = 120;
        templ.tm_mon = 6;
        templ.tm_mday = 1;
        templ.tm_sec = 17;
        templ.tm_isdst = 1;  // the template's own flag is not kept
        EXPECT_EQ(StampToTime(row.stamp, templ), row.expected);
    }
    testsupport::SetTimeZone("UTC");
}

TEST(StampToTimeTest, DurationsAreDifferencesOfTwoStamps) {
    struct tm templ {};
    templ.tm_sec = 42;
    // An outage from 09:30 to 10:15, and one over midnight.
    EXPECT_EQ(difftime(StampToTime("200103051015", templ), StampToTime("200103050930", templ)),
              45 * 60);
    EXPECT_EQ(difftime(StampToTime("200103060100", templ), StampToTime("200103052300", templ)),
              120 * 60);
    // Three local hours across the spring change are two hours long.
    testsupport::SetTimeZone("America/New_York");
    EXPECT_EQ(difftime(StampToTime("200104010400", templ), StampToTime("200104010100", templ)),
              2 * 3600);
    testsupport::SetTimeZone("UTC");
}

}  // namespace
