// The hand-over from receiver to view: what fits is taken in order, what
// gives way is counted, and nothing is lost or reordered between a
// receiving thread and a view taking at the same time.
#include "syslog/view_feed.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace qvnsyslog {
namespace {

// "<first>\r\n ... <first + count - 1>\r\n"
std::string Numbered(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += std::to_string(i) + "\r\n";
    return text;
}

// Copies the views into strings of their own, so that they can be compared with the expected
// lines.
std::vector<std::string> Strings(const std::vector<std::string_view>& lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
}

TEST(ViewFeedTest, NewestLinesUpToTheLimitAndTheCountOfTheRest) {
    struct Row {
        const char* name;
        std::vector<int> adds;  // lines per Add, numbered on from 0
        std::vector<std::string> lines;
        uint64_t skipped;
    } rows[] = {
        {"nothing", {}, {}, 0},
        {"under the limit", {1, 2}, {"0", "1", "2"}, 0},
        {"exactly the limit", {4}, {"0", "1", "2", "3"}, 0},
        {"start of a chunk gives way", {2, 3}, {"1", "2", "3", "4"}, 1},
        {"whole chunks give way", {1, 1, 1, 2, 3}, {"4", "5", "6", "7"}, 4},
        {"one chunk over the limit", {7}, {"3", "4", "5", "6"}, 3},
        {"empty adds", {0, 2, 0}, {"0", "1"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFeed feed(4);
        int next = 0;
        for (int count : row.adds) {
            feed.Add(Numbered(next, count), static_cast<size_t>(count));
            next += count;
        }
        EXPECT_EQ(feed.Pending(), !row.lines.empty());
        ViewFeed::Taken taken = feed.Take();
        EXPECT_EQ(Strings(taken.lines), row.lines);
        EXPECT_EQ(taken.skipped, row.skipped);
        EXPECT_FALSE(feed.Pending());
        ViewFeed::Taken again = feed.Take();
        EXPECT_TRUE(again.lines.empty());
        EXPECT_EQ(again.skipped, 0u);
    }
}

TEST(ViewFeedTest, ReceiverAndViewOnTwoThreadsLoseNothingUnaccounted) {
    // The limit is far below the 28000 lines sent, so the view may fall behind and lines may be
    // skipped; the checks below hold whether or not that happens.
    ViewFeed feed(500);
    const int chunks = 4000, perChunk = 7;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int c = 0; c < chunks; ++c) feed.Add(Numbered(c * perChunk, perChunk), perChunk);
        done = true;
    });
    uint64_t shown = 0, skipped = 0;
    long last = -1;
    bool ordered = true;
    for (bool finished = false; !finished;) {
        // `done` is read before Take, not after. When it is true here, all adds have finished and
        // this last Take gets what remains; read afterwards, it could end the loop while lines
        // added in between still lay in the feed.
        finished = done;
        ViewFeed::Taken taken = feed.Take();
        skipped += taken.skipped;
        for (std::string_view line : taken.lines) {
            long n = std::stol(std::string(line));
            // Gaps are allowed, as skipped lines leave them, but a number that repeats or goes
            // back means lines were doubled or reordered.
            ordered = ordered && n > last;
            last = n;
            ++shown;
        }
    }
    receiver.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, chunks * perChunk - 1);  // the newest always arrives
    EXPECT_EQ(shown + skipped, static_cast<uint64_t>(chunks * perChunk));
}

}  // namespace
}  // namespace qvnsyslog
