// A log line's first fields against a plain reading of them (cut the text
// at its line end, take each field up to the next tab), over generated
// pieces whose tabs and line ends fall anywhere in and around the blocks
// the splitter reads.
#include "eventrpt/log_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {
struct Plain {
    bool dated = false;
    std::string date, time, map, rest;
};

// Takes the text before the first tab of `rest` into `field` and moves past
// the tab; without a tab nothing changes.
bool Take(std::string& rest, std::string& field) {
    size_t tab = rest.find('\t');
    if (tab == std::string::npos) return false;
    field = rest.substr(0, std::min<size_t>(tab, kLogFieldLimit));
    rest.erase(0, tab + 1);
    return true;
}

Plain PlainSplit(const std::string& piece) {
    Plain plain;
    std::string rest = piece.substr(0, piece.find_first_of(std::string("\0\n\r", 3)));
    if (!Take(rest, plain.date)) return plain;
    plain.dated = true;
    Take(rest, plain.time);
    Take(rest, plain.map);
    plain.rest = rest;
    return plain;
}
}  // namespace

TEST(LogLineTest, FieldsOfTypicalAndDamagedLines) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view piece;
        bool dated;
        std::string_view date, time, map, rest;
    } rows[] = {
        {"20010305\t093000\tMain.qvm\tDOWN\tr1\tip\tNo response\n"sv, true, "20010305",
         "093000", "Main.qvm", "DOWN\tr1\tip\tNo response"},
        // A field without a tab after it stays empty and leaves the rest.
        {"20010305\t093000\tMain.qvm\n"sv, true, "20010305", "093000", "", "Main.qvm"},
        {"20010305\t0930"sv, true, "20010305", "", "", "0930"},
        {"20010305"sv, false, "", "", "", ""},
        // The text ends at a carriage return or a NUL byte, tabs after it do not count.
        {"20010305\r\t0930\tMain\tx\n"sv, false, "", "", "", ""},
        {"2001\t0930\tMa\0in\tDOWN\n"sv, true, "2001", "0930", "", "Ma"},
        {"20010305\t093000\tSite2.qvm\tACK\tThe console acknowledged\r\n"sv, true, "20010305",
         "093000", "Site2.qvm", "ACK\tThe console acknowledged"},
        {"\t\t\t"sv, true, "", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.piece));
        LogLine line;
        ASSERT_EQ(SplitLogLine(row.piece, line), row.dated);
        if (!row.dated) continue;
        EXPECT_EQ(line.date, row.date);
        EXPECT_EQ(line.time, row.time);
        EXPECT_EQ(line.map, row.map);
        EXPECT_EQ(LineRest(line), row.rest);
    }
}

TEST(LogLineTest, FieldsLongerThanTheirLimitAreCut) {
    std::string map(300, 'm');
    std::string piece = "20010305\t0930\t" + map + "\tDOWN\n";
    LogLine line;
    ASSERT_TRUE(SplitLogLine(piece, line));
    EXPECT_EQ(line.map, map.substr(0, kLogFieldLimit));
    EXPECT_EQ(LineRest(line), "DOWN");
}

TEST(LogLineTest, SameAsAPlainReadingOnGeneratedPieces) {
    std::mt19937 random(12);
    const char kBytes[] = "a1a1a1\t\t\t\0\n\r";
    for (int round = 0; round < 40000; ++round) {
        std::string piece(random() % 90, 'a');
        for (char& c : piece) c = kBytes[random() % (sizeof kBytes - 1)];
        // Now and then a field longer than its limit.
        if (random() % 20 == 0) piece.insert(random() % (piece.size() + 1), 300, 'm');
        SCOPED_TRACE(testing::Message() << "round " << round);
        Plain plain = PlainSplit(piece);
        LogLine line;
        ASSERT_EQ(SplitLogLine(piece, line), plain.dated);
        if (!plain.dated) continue;
        ASSERT_EQ(line.date, plain.date);
        ASSERT_EQ(line.time, plain.time);
        ASSERT_EQ(line.map, plain.map);
        ASSERT_EQ(LineRest(line), plain.rest);
    }
}
