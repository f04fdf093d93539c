// Lowering a thread's priority changes that thread only, and stops at the
// lowest priority.
#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

int NiceOf(pid_t thread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread)); }

TEST(ThreadPriorityTest, LowersTheCallingThreadOnlyDownToTheLowest) {
    pid_t main = ::gettid();
    int before = NiceOf(main);
    int lowered = 0, lowest = 0;
    std::thread([&] {
        LowerThreadPriority(3);
        lowered = NiceOf(::gettid());
        LowerThreadPriority(100);
        lowest = NiceOf(::gettid());
    }).join();
    EXPECT_EQ(lowered, std::min(19, before + 3));
    EXPECT_EQ(lowest, 19);
    EXPECT_EQ(NiceOf(main), before);
}

}  // namespace
}  // namespace platform
