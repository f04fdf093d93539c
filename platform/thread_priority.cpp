// Thread priority over per-thread nice values (Linux schedules each thread
// with a niceness of its own).
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

void LowerThreadPriority(int steps) {
    constexpr int kLowest = 19;
    id_t thread = static_cast<id_t>(::gettid());
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, thread);
    if (nice == -1 && errno != 0) return;
    ::setpriority(PRIO_PROCESS, thread, std::min(kLowest, nice + steps));
}

}  // namespace platform
