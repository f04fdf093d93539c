// The check for a line still arriving at the end of a log file.
#include "monlog/append_in_progress.h"

#include <chrono>
#include <thread>

namespace {
// The smallest page size: a partly visible append ends on a multiple of it.
constexpr uint64_t kPageBytes = 4096;
constexpr int kPollMs = 1;
}  // namespace

bool AppendInProgress(uint64_t end, char lastByte, const std::function<int64_t()>& length) {
    if (lastByte == '\n') return false;
    auto grown = [&] {
        int64_t now = length();
        return now >= 0 && static_cast<uint64_t>(now) > end;
    };
    if (grown()) return true;
    if (end == 0 || end % kPageBytes != 0) return false;
    for (int waited = 0; waited < kAppendWaitMs; waited += kPollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (grown()) return true;
    }
    return false;
}
