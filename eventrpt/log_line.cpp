// The first fields of an event log line, in one pass over its start.
#include "eventrpt/log_line.h"

#include "eventrpt/text_block.h"

namespace {
std::string_view Cut(std::string_view text) {
    return text.size() > kLogFieldLimit ? text.substr(0, kLogFieldLimit) : text;
}

// Bits of the bytes of `block` that end a line's text.
uint32_t LineEnds(const TextBlock& block) { return block.Matches('\0', '\n', '\r'); }


// Fills `line` from the offsets of the tabs found before `end`.
void Fill(std::string_view piece, const size_t* tabs, size_t found, size_t end, bool ended,
          LogLine& line) {
    line.date = Cut(piece.substr(0, tabs[0]));
    line.time = {};
    line.map = {};
    size_t restStart = tabs[0] + 1;
    if (found >= 2) {
        line.time = Cut(piece.substr(restStart, tabs[1] - restStart));
        restStart = tabs[1] + 1;
    }
    if (found >= 3) {
        line.map = Cut(piece.substr(restStart, tabs[2] - restStart));
        restStart = tabs[2] + 1;
    }
    line.rest = piece.substr(restStart, end - restStart);
    line.open = !ended;
}
}  // namespace

bool SplitLogLine(std::string_view piece, LogLine& line) {
    size_t tabs[3];
    if (piece.size() >= 2 * TextBlock::kSize) {
        // Most lines have their three tabs in the first 32 bytes, and no
        // line end there.
        TextBlock low(piece, 0);
        TextBlock high(piece, TextBlock::kSize);
        uint32_t stops = LineEnds(low) | LineEnds(high) << 16;
        uint32_t tabBits = low.Matches('\t') | high.Matches('\t') << 16;
        if (stops == 0 && tabBits) {
            tabs[0] = static_cast<size_t>(__builtin_ctz(tabBits));
            tabBits &= tabBits - 1;
            if (tabBits) {
                tabs[1] = static_cast<size_t>(__builtin_ctz(tabBits));
                tabBits &= tabBits - 1;
                if (tabBits) {
                    tabs[2] = static_cast<size_t>(__builtin_ctz(tabBits));
                    // Fields within 32 bytes need no cutting.
                    line.date = piece.substr(0, tabs[0]);
                    line.time = piece.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
                    line.map = piece.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1);
                    line.rest = piece.substr(tabs[2] + 1);
                    line.open = true;
                    return true;
                }
            }
        }
    }

    // The first three tabs, and the line's end if it comes before the block
    // that holds the third tab has been looked at.
    size_t found = 0;
    size_t end = piece.size();
    bool ended = false;
    for (size_t at = 0; at < piece.size(); at += TextBlock::kSize) {
        TextBlock block(piece, at);
        uint32_t stops = LineEnds(block);
        uint32_t tabBits = block.Matches('\t');
        if (stops) {
            unsigned first = static_cast<unsigned>(__builtin_ctz(stops));
            tabBits &= (1u << first) - 1;
            end = at + first;
            ended = true;
        }
        for (; tabBits && found < 3; tabBits &= tabBits - 1)
            tabs[found++] = at + static_cast<size_t>(__builtin_ctz(tabBits));
        if (ended || found == 3) break;
    }
    if (found == 0) return false;
    Fill(piece, tabs, found, end, ended, line);
    return true;
}

std::string_view TextBeforeLineEnd(std::string_view text) {
    for (size_t at = 0; at < text.size(); at += TextBlock::kSize) {
        uint32_t stops = LineEnds(TextBlock(text, at));
        if (stops) return text.substr(0, at + static_cast<size_t>(__builtin_ctz(stops)));
    }
    return text;
}
