// The built receiver (terminal view) under faults: floods from two senders,
// a stop signal in the middle of a flood (also to the window, on the
// offscreen platform), its log folder removed and made again, a full disk (a small tmpfs) and a read-only settings hive. Every
// line the file keeps must be whole; a loss goes to the system log once
// (QVN_EVENT_LOG catches it here).
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/event_log.h"
#include "platform/local_time.h"
#include "syslog/listener.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

// A file system mounted for one test and unmounted however the test ends.
class Mount {
public:
    // mount(2) with these arguments; Error() is its errno, 0 when mounted.
    Mount(const std::string& source, const std::string& target, const char* type, unsigned long flags,
          const char* data = nullptr)
        : target(target), flags(flags) {
        std::filesystem::create_directories(target);
        if (::mount(source.c_str(), target.c_str(), type, flags, data) != 0) error = errno;
    }
    // A remount changes a mount made before, whose own object unmounts it.
    ~Mount() {
        if (!error && !(flags & MS_REMOUNT)) ::umount2(target.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    int Error() const { return error; }

private:
    std::string target;
    unsigned long flags;
    int error = 0;
};

class ReceiverFaultTest : public testing::ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        if (HasFatalFailure()) return;
        // The sandbox is shared by the tests of one process.
        std::filesystem::remove_all(logDir);
        std::filesystem::create_directories(logDir);
        eventFile = testsupport::SandboxDir() + "/events.log";
        std::filesystem::remove(eventFile);
    }
    void TearDown() override {
        receiver.reset();
        if (devNull >= 0) ::close(devNull);
    }
    // Starts the receiver (its terminal into a file, or nowhere when
    // `quiet`; with `window`, its window on the offscreen platform) and
    // waits until it has logged a probe into `folder`.
    void Start(const std::string& folder, bool quiet = false, bool window = false) {
        if (quiet && devNull < 0) devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        std::vector<std::string> env = {std::string(platform::kEventLogFileVariable) + "=" + eventFile};
        if (window) env.insert(env.end(), {"DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"});
        receiver = std::make_unique<testing::ReceiverProcess>(std::vector<std::string>{}, env,
                                                              quiet ? devNull : -1);
        ASSERT_TRUE(testing::WaitUntil([&] { return testing::PortBound(port); })) << receiver->Err();
        SendUntilLogged(folder, "probe");
    }
    std::string WeekFile(const std::string& folder) const {
        return WeekLogFileName(folder, platform::LocalTime(WeekStart(platform::Now())));
    }
    // Sends `text` again every 100 ms (a flood may have filled the queue)
    // until the week's file in `folder` has it.
    void SendUntilLogged(const std::string& folder, const std::string& text) {
        ASSERT_TRUE(testing::WaitUntil([&] {
            testing::SendDatagram(port, text);
            return testing::WaitUntil(
                [&] { return testsupport::ReadFile(WeekFile(folder)).find(" - " + text + " \r\n") != std::string::npos; },
                std::chrono::milliseconds(100));
        }, std::chrono::seconds(60))) << text;
    }
    // Sends and waits until the terminal shows it (the file may not get it).
    void SendUntilShown(const std::string& text) {
        testing::SendDatagram(port, text);
        ASSERT_TRUE(testing::WaitUntil([&] { return receiver->Out().find(" - " + text + " \n") != std::string::npos; }))
            << text;
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> lines;
        std::string bytes = testsupport::ReadFile(eventFile);
        for (size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(bytes.substr(start, end - start));
        return lines;
    }

    std::string eventFile;
    int devNull = -1;
    std::unique_ptr<testing::ReceiverProcess> receiver;
};

TEST_F(ReceiverFaultTest, TwoSendersFloodLeavesOnlyWholeLinesInOrder) {
    // A million datagrams in all; a tenth of that under the sanitizers,
    // which make the receiver several times slower.
    const int perSender = testing::kSanitized ? 50000 : 500000;
    Start(logDir, true);
    std::thread first(testing::SendFlood, port, 'A', perSender);
    std::thread second(testing::SendFlood, port, 'B', perSender);
    first.join();
    second.join();
    SendUntilLogged(logDir, "flood done");
    std::string file = testsupport::ReadFile(WeekFile(logDir));
    EXPECT_EQ(receiver->Stop(SIGTERM), 128 + SIGTERM);  // still running: no crash
    auto count = testing::CheckFloodLines(file, {"127.0.0.1 - probe ", "127.0.0.1 - flood done "});
    // Some of each sender's datagrams got through (the rest the queue lost).
    EXPECT_GT(count['A'], 0);
    EXPECT_GT(count['B'], 0);
    EXPECT_LE(count['A'] + count['B'], 2 * perSender);
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(ReceiverFaultTest, StopSignalInFloodLeavesOnlyWholeLines) {
    // Each round stops the receiver while a flood of long lines pours in;
    // the signal ends it between two writes, never inside one.
    const int perRound = testing::kSanitized ? 20000 : 60000;  // up to 57 MB
    struct Round { int signal; bool window; } rounds[] = {
        {SIGTERM, false}, {SIGINT, false}, {SIGTERM, false}, {SIGTERM, true}, {SIGINT, true},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(::testing::Message() << "signal " << round.signal << (round.window ? " window" : " terminal"));
        std::filesystem::remove(WeekFile(logDir));
        Start(logDir, true, round.window);
        std::thread sender(testing::SendFlood, port, 's', perRound);
        // Stop it once it is well into the flood.
        EXPECT_TRUE(testing::WaitUntil([&] { return std::filesystem::file_size(WeekFile(logDir)) > 4000000; }));
        EXPECT_EQ(receiver->Stop(round.signal), 128 + round.signal);
        sender.join();
        testing::CheckFloodLines(testsupport::ReadFile(WeekFile(logDir)), {"127.0.0.1 - probe "});
    }
}

TEST_F(ReceiverFaultTest, RemovedFolderMadeAgainGetsTheNextLine) {
    Start(logDir);
    SendUntilShown("before");
    std::filesystem::remove_all(logDir);
    SendUntilShown("while gone");  // nowhere to go: the view has it, no file
    EXPECT_FALSE(std::filesystem::exists(logDir));
    std::filesystem::create_directories(logDir);
    SendUntilShown("after");
    // The next line went into a new file in the new folder, not on into the
    // removed one.
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile(logDir))),
              std::vector<std::string>{"127.0.0.1 - after "});
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0], "Quorvane Syslog: Quorvane Syslog error: 2 - Write log file " + WeekFile(logDir) +
                               " (lines are lost until it can be written)");
}

TEST_F(ReceiverFaultTest, FullDiskKeepsWholeLinesReportsOnceAndResumes) {
    std::string folder = testsupport::SandboxDir() + "/full";
    Mount disk("qvn-full", folder, "tmpfs", 0, "size=64k");
    if (disk.Error()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.Error());
    testing::WriteSettingsHive(std::to_string(port), folder);
    Start(folder);
    // Fill what is left of the disk; the week's file keeps the rest of its
    // last page.
    std::string filler = folder + "/filler";
    {
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        std::string block(4096, 'f');
        for (int i = 0; i < 64 && ::write(fd, block.data(), block.size()) > 0; ++i) {
        }
        for (int i = 0; i < 4096 && ::write(fd, "f", 1) > 0; ++i) {
        }
        ::close(fd);
    }
    // Lines of 100 bytes, in bursts: the first page boundary cuts one.
    std::vector<std::string> sent;
    for (int burst = 0; burst < 12; ++burst) {
        for (int i = 0; i < 10; ++i) {
            char text[96];
            std::snprintf(text, sizeof text, "%04d %s", burst * 10 + i, std::string(60, 'x').c_str());
            sent.push_back(text);
            testing::SendDatagram(port, text);
        }
        ASSERT_TRUE(testing::WaitUntil([&] { return receiver->Out().find(sent.back()) != std::string::npos; }));
    }
    std::string file = testsupport::ReadFile(WeekFile(folder));
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n") << "half a line at the end";
    std::vector<std::string> kept = testing::UnstampedLines(file);
    ASSERT_GE(kept.size(), 1u);
    EXPECT_LT(kept.size(), sent.size() + 1) << "the disk was not full";
    for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], "127.0.0.1 - " + sent[i - 1] + " ");
    // One event for the whole loss, not one per line.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0], "Quorvane Syslog: Quorvane Syslog error: 112 - Write log file " + WeekFile(folder) +
                               " (lines are lost until it can be written)");

    // Space again: the next line is written, right after the last whole one.
    std::filesystem::remove(filler);
    SendUntilShown("space again");
    file = testsupport::ReadFile(WeekFile(folder));
    std::vector<std::string> after = testing::UnstampedLines(file);
    ASSERT_EQ(after.size(), kept.size() + 1);
    EXPECT_EQ(after.back(), "127.0.0.1 - space again ");
    EXPECT_EQ(Events().size(), 1u);
    receiver.reset();  // nothing of it may hold the mount
}

TEST_F(ReceiverFaultTest, ReadOnlyHiveStillReceivesAndRefusesNewPath) {
    std::string registry = std::getenv("QVN_REGISTRY");
    std::string hive = testsupport::ReadFile(registry + "/system.reg");
    Mount bind(registry, registry, nullptr, MS_BIND);
    if (bind.Error()) GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(bind.Error());
    Mount readOnly("none", registry, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY);
    if (readOnly.Error()) GTEST_SKIP() << "cannot make a mount read-only here: " << std::strerror(readOnly.Error());
    ASSERT_NE(::access((registry + "/system.reg").c_str(), W_OK), 0) << "the hive is still writable";

    Start(logDir);
    SendUntilLogged(logDir, "read-only hive");
    auto r = testsupport::Run({testsupport::BinPath("QVNSyslog"), "-setpath=" + testsupport::SandboxDir()}, {},
                              {"DISPLAY=", "WAYLAND_DISPLAY=", "NOTIFY_SOCKET="});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "SYSLOG: Unable To Store LogPath:\nAccess is denied.\n");
    EXPECT_EQ(testsupport::ReadFile(registry + "/system.reg"), hive);
    SendUntilLogged(logDir, "still here");
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile(logDir))),
              (std::vector<std::string>{"127.0.0.1 - probe ", "127.0.0.1 - read-only hive ",
                                        "127.0.0.1 - still here "}));
}

}  // namespace
}  // namespace qvnsyslog
