// The receiver-to-view hand-over.
#include "syslog/view_feed.h"

#include <utility>

namespace qvnsyslog {

void ViewFeed::Add(std::string text, size_t lines) {
    // An empty chunk would not count in `held`, so the limit would not hold back a pile of them.
    if (lines == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    chunks.push_back({std::move(text), lines, 0});
    held += lines;
    // The oldest give way: whole chunks first, then the start of the next.
    while (held > lineLimit) {
        // There is a front chunk here, since `held` above the limit means lines are left. With a
        // limit of 4, adding 2 and then 3 lines gives an excess of 1: the first chunk stays with
        // dropped = 1, and held is 4 again.
        Chunk& oldest = chunks.front();
        size_t left = oldest.lines - oldest.dropped;
        size_t excess = held - lineLimit;
        if (excess >= left) {
            skipped += left;
            held -= left;
            chunks.pop_front();
        } else {
            oldest.dropped += excess;
            skipped += excess;
            held -= excess;
        }
    }
}

ViewFeed::Taken ViewFeed::Take() {
    std::deque<Chunk> taken;
    Taken result;
    size_t lines = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(chunks);
        result.skipped = std::exchange(skipped, 0);
        lines = std::exchange(held, 0);
    }
    result.lines.reserve(lines);
    for (Chunk& chunk : taken) {
        // The text moves to its final place before views are taken of it. A deque does not
        // relocate its elements on push_back, so views into earlier texts, even short ones stored
        // inside the string object, stay valid.
        result.texts.push_back(std::move(chunk.text));
        std::string_view text = result.texts.back();
        size_t start = 0;
        for (size_t line = 0; line < chunk.lines; ++line) {
            size_t end = text.find("\r\n", start);
            if (end == std::string_view::npos) break;
            if (line >= chunk.dropped) result.lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
    }
    return result;
}

bool ViewFeed::Pending() {
    std::lock_guard<std::mutex> lock(mutex);
    return held > 0 || skipped > 0;
}

}  // namespace qvnsyslog
