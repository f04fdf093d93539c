// The built receiver as a service, with this test as the service manager:
// it owns the notification socket, reads the states the service reports,
// and sends the stop, pause and continue signals.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "syslog/listener.h"
#include "syslog/receiver_test_support.h"
#include "syslog/service.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

// Plays the service manager for a receiver run as a child process and compares the notices it
// sends with what reaches the week's log file. The fixture binds its datagram socket before the
// process starts, and hands the path over in NOTIFY_SOCKET. After that the tests go in step: a
// signal, then the notice it causes, because notices queue up and an unread one would be taken for
// the answer to the next signal. The log belongs to another process, so its contents are polled
// for rather than expected at once.
constexpr const char* kStartPending1 = "STATUS=Start pending (check point 1)\nEXTEND_TIMEOUT_USEC=3000000\n";
constexpr const char* kStartPending2 = "STATUS=Start pending (check point 2)\nEXTEND_TIMEOUT_USEC=3000000\n";
constexpr const char* kRunning = "READY=1\nSTATUS=Running\n";
constexpr const char* kPaused = "STATUS=Paused\n";
constexpr const char* kStopPending =
    "STOPPING=1\nSTATUS=Stop pending (check point 1)\nEXTEND_TIMEOUT_USEC=3000000\n";

TEST(ServiceStatusNoticeTest, StatesAsNotifyMessages) {
    // The wait hint is in milliseconds and the notice in microseconds: 3000 becomes
    // EXTEND_TIMEOUT_USEC=3000000. With a hint of 0, as for running and paused, the line is left
    // out.
    EXPECT_EQ(ServiceStatusNotice(SERVICE_START_PENDING, 0, 1, 3000), kStartPending1);
    EXPECT_EQ(ServiceStatusNotice(SERVICE_RUNNING, 0, 0, 0), kRunning);
    EXPECT_EQ(ServiceStatusNotice(SERVICE_PAUSED, 0, 0, 0), kPaused);
    EXPECT_EQ(ServiceStatusNotice(SERVICE_STOP_PENDING, 0, 1, 3000), kStopPending);
    // The exit code goes out as ERRNO. 10048 is the Windows sockets code for an address already in
    // use, which the busy port test below meets in a real run.
    EXPECT_EQ(ServiceStatusNotice(SERVICE_STOPPED, 10048, 0, 0), "STATUS=Stopped\nERRNO=10048\n");
}

class ServiceTest : public testing::ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure()) return;
        notifyPath = testsupport::SandboxDir() + "/notify";
        manager = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, because strcpy also writes the terminating zero: with a sun_path of 108
        // bytes the path may have 107 characters.
        ASSERT_LT(notifyPath.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, notifyPath.c_str());
        ASSERT_EQ(::bind(manager, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(manager); }

    void StartService() {
        // Without arguments the entry finds no maintenance option and goes on to the service
        // dispatcher.
        service = std::make_unique<testing::ReceiverProcess>(std::vector<std::string>{},
                                                             std::vector<std::string>{"NOTIFY_SOCKET=" + notifyPath});
    }
    // The next message the service sends; empty after 20 s of silence.
    std::string NextNotice() {
        pollfd fd = {manager, POLLIN, 0};
        if (::poll(&fd, 1, 20000) != 1) return {};
        char buffer[4096];
        // On a datagram socket one recv takes exactly one message, so two notices sent quickly are
        // never joined.
        ssize_t n = ::recv(manager, buffer, sizeof buffer, 0);
        // An error gives the same empty text as a timeout, and the comparison with the expected
        // notice then fails.
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    std::string WeekFile() const {
        return testsupport::ReadFile(WeekLogFileName(logDir, platform::LocalTime(WeekStart(platform::Now()))));
    }
    // Datagrams wait in one queue in order, so once this text is in the file, those queued before
    // it have been handled too.
    void SendAndWaitLogged(const std::string& text) {
        testing::SendDatagram(port, text);
        ASSERT_TRUE(testing::WaitUntil([&] { return WeekFile().find(text) != std::string::npos; }));
    }
    // Uses up all three start notices, so that the next one read belongs to what the test does
    // afterwards.
    void StartUntilRunning() {
        StartService();
        EXPECT_EQ(NextNotice(), kStartPending1);
        EXPECT_EQ(NextNotice(), kStartPending2);
        EXPECT_EQ(NextNotice(), kRunning);
    }
    // Running is reported once the worker is started; its socket may come a
    // moment later. Probes until one is logged.
    void WaitUntilReceiving() {
        // A datagram sent before the socket is bound is lost, so the probe is sent again after
        // each 100 ms without result. Several probes may end up in the log, which is why
        // LoggedLines drops them.
        ASSERT_TRUE(testing::WaitUntil([&] {
            testing::SendDatagram(port, "probe");
            return testing::WaitUntil([&] { return WeekFile().find("probe") != std::string::npos; },
                                      std::chrono::milliseconds(100));
        }));
    }
    // The logged lines without stamps and probes.
    std::vector<std::string> LoggedLines() {
        std::vector<std::string> lines;
        for (const std::string& line : testing::UnstampedLines(WeekFile()))
            if (line != "127.0.0.1 - probe ") lines.push_back(line);
        return lines;
    }

    std::string notifyPath;
    int manager = -1;
    std::unique_ptr<testing::ReceiverProcess> service;
};

TEST_F(ServiceTest, StatesPauseAndContinueWithoutLossStop) {
    StartUntilRunning();
    WaitUntilReceiving();
    SendAndWaitLogged("before pause");

    ::kill(service->Pid(), SIGUSR1);
    EXPECT_EQ(NextNotice(), kPaused);
    ::kill(service->Pid(), SIGUSR1);  // pausing a paused service reports it paused again
    EXPECT_EQ(NextNotice(), kPaused);
    const int count = 200;
    for (int i = 0; i < count; ++i) testing::SendDatagram(port, "while paused " + std::to_string(i));
    // Gives a worker that was not held the time to write; without this wait the missing text would
    // prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WeekFile().find("while paused"), std::string::npos);

    ::kill(service->Pid(), SIGUSR2);
    EXPECT_EQ(NextNotice(), kRunning);
    ::kill(service->Pid(), SIGUSR2);  // continuing a running one changes nothing
    EXPECT_EQ(NextNotice(), kRunning);
    // Sent last, so its arrival means the 200 held lines are written and the whole list can be
    // compared: 1 + 200 + 1 lines, in order.
    SendAndWaitLogged("after pause");
    std::vector<std::string> expected = {"127.0.0.1 - before pause "};
    for (int i = 0; i < count; ++i) expected.push_back("127.0.0.1 - while paused " + std::to_string(i) + " ");
    expected.push_back("127.0.0.1 - after pause ");
    EXPECT_EQ(LoggedLines(), expected);

    ::kill(service->Pid(), SIGTERM);
    EXPECT_EQ(NextNotice(), kStopPending);
    EXPECT_EQ(NextNotice(), "STATUS=Stopped\nERRNO=0\n");
    EXPECT_EQ(service->Wait(), 0);
    EXPECT_EQ(service->Out(), "");  // the service's window has no view
}

TEST_F(ServiceTest, PauseInFloodHoldsLinesAndStopInFloodLeavesThemWhole) {
    StartUntilRunning();
    WaitUntilReceiving();
    std::string file = WeekLogFileName(logDir, platform::LocalTime(WeekStart(platform::Now())));
    // file_size throws for a missing file; by now WaitUntilReceiving has seen a probe in it.
    auto size = [&] { return std::filesystem::file_size(file); };
    const int count = testing::kSanitized ? 20000 : 60000;  // long lines: up to 57 MB
    // From here to the join only EXPECT is used: an ASSERT would return early and destroy a
    // joinable thread, which terminates the whole test program.
    std::thread first(testing::SendFlood, port, 'p', count);
    EXPECT_TRUE(testing::WaitUntil([&] { return size() > 1000000; }));
    ::kill(service->Pid(), SIGUSR1);
    EXPECT_EQ(NextNotice(), kPaused);
    // The batch in progress is written, then nothing until it continues.
    uintmax_t held = size();
    // exchange puts the new size into held and gives back the old one. With held at 5000000 and
    // the file now at 5200000 they differ and the wait goes on; a further look at 5200000 finds
    // them equal and ends it.
    EXPECT_TRUE(testing::WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        uintmax_t before = std::exchange(held, size());
        return before == held;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(size(), held);
    ::kill(service->Pid(), SIGUSR2);
    EXPECT_EQ(NextNotice(), kRunning);
    EXPECT_TRUE(testing::WaitUntil([&] { return size() > held; }));  // the queue's lines
    first.join();
    // Stopped while a second flood pours in: the process ends between two
    // writes.
    std::thread second(testing::SendFlood, port, 'q', count);
    EXPECT_TRUE(testing::WaitUntil([&] { return WeekFile().find("127.0.0.1 - q ") != std::string::npos; }));
    ::kill(service->Pid(), SIGTERM);
    EXPECT_EQ(NextNotice(), kStopPending);
    EXPECT_EQ(NextNotice(), "STATUS=Stopped\nERRNO=0\n");
    EXPECT_EQ(service->Wait(), 0);
    second.join();
    // UDP drops what the queue cannot take, so the number of lines is open; required are only
    // well-formed lines and some from each flood.
    auto lines = testing::CheckFloodLines(WeekFile(), {"127.0.0.1 - probe "});
    EXPECT_GT(lines['p'], 0);
    EXPECT_GT(lines['q'], 0);
}

TEST_F(ServiceTest, StopWhilePausedEndsWithWorkerSuspended) {
    StartUntilRunning();
    WaitUntilReceiving();
    SendAndWaitLogged("first");
    ::kill(service->Pid(), SIGUSR1);
    EXPECT_EQ(NextNotice(), kPaused);
    // Still in the socket's queue when the process ends. Were the worker let go on during the
    // stop, this text could show up in the log below.
    testing::SendDatagram(port, "never handled");
    ::kill(service->Pid(), SIGTERM);
    EXPECT_EQ(NextNotice(), kStopPending);
    EXPECT_EQ(NextNotice(), "STATUS=Stopped\nERRNO=0\n");
    EXPECT_EQ(service->Wait(), 0);
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{"127.0.0.1 - first "});
}

TEST_F(ServiceTest, ReceiverThatCannotStartStopsServiceWithSocketError) {
    // The zeroed address means all interfaces, so this socket takes the port before the receiver
    // tries to bind it.
    int busy = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    StartUntilRunning();
    // Running was reported before the socket failed, and no stop pending notice comes between,
    // since the service ends by its own error and not by SIGTERM.
    EXPECT_EQ(NextNotice(), "STATUS=Stopped\nERRNO=10048\n");
    // The entry returns 1 because an error was recorded, although the service itself had started.
    EXPECT_EQ(service->Wait(), 1);
    EXPECT_EQ(service->Err(), "QVNSyslog: Unable To Open Socket\n");
    EXPECT_EQ(testing::UnstampedLines(WeekFile()),
              std::vector<std::string>{" - QVNSyslog - Unable To Open Socket "});
    ::close(busy);
}

}  // namespace
}  // namespace qvnsyslog
