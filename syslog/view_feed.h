// The hand-over of received lines from the receiver to a view that runs on
// another thread (the window's or the terminal's). The receiver adds each
// batch of lines under a short lock and never waits for the view; the view
// takes what has gathered when it refreshes. The feed holds at most a fixed
// number of lines: when the view falls behind, the oldest give way and are
// counted, so a view that cannot keep up skips lines but never slows the
// receiver (the log file has every line).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qvnsyslog {

// How often a view takes what has gathered: about 30 times a second.
constexpr std::chrono::milliseconds kViewRefreshInterval{33};
// Lines a view keeps (the window) or may fall behind by (the terminal).
constexpr size_t kViewLineLimit = 10000;
// Levels of niceness by which a view's thread runs below the receiving
// thread: when both want the processor, the receiver gets about nine
// tenths of it.
constexpr int kViewPriorityDrop = 10;

class ViewFeed {
public:
    // What a view takes at a refresh: the lines added since the last take
    // that still fit, oldest first, and how many were left out before them.
    // The lines point into `texts`: move a Taken, never copy it.
    struct Taken {
        std::vector<std::string_view> lines;  // point into `texts`
        uint64_t skipped = 0;
        std::deque<std::string> texts;
    };

    explicit ViewFeed(size_t lineLimit) : lineLimit(lineLimit) {}

    // Adds `lines` lines, oldest first, each ending in CR LF (a line holds
    // no CR or LF of its own). The text is kept as it is, in one piece.
    void Add(std::string text, size_t lines);
    // Everything gathered since the last take; the feed is empty afterwards.
    Taken Take();
    // True when Take would give lines or a skip count.
    bool Pending();

private:
    struct Chunk {
        std::string text;
        size_t lines = 0;
        size_t dropped = 0;  // lines at its start that gave way
    };
    const size_t lineLimit;
    std::mutex mutex;
    std::deque<Chunk> chunks;
    size_t held = 0;         // lines in chunks, dropped ones not counted
    uint64_t skipped = 0;    // lines that gave way since the last take
};

}  // namespace qvnsyslog
