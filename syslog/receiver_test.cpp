// The built receiver on a real port, without a display (terminal view):
// lines from logger, a flood, a terminal nobody reads, and the week and day
// changes of its clock, moved by libfaketime.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "syslog/listener.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

class ReceiverTest : public testing::ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        if (HasFatalFailure()) return;
        clockFile = testsupport::SandboxDir() + "/clock";
    }
    void SetClock(const std::string& when) { testsupport::WriteFile(clockFile, when + "\n"); }
    std::string Log(const std::string& name) const { return testsupport::ReadFile(logDir + "/" + name); }
    // Starts the receiver and waits until it takes datagrams: once its port
    // is bound, one probe, which its terminal shows.
    void Start(const std::vector<std::string>& env = {}) {
        receiver = std::make_unique<testing::ReceiverProcess>(std::vector<std::string>{}, env);
        ASSERT_TRUE(testing::WaitUntil([&] { return testing::PortBound(port); })) << receiver->Err();
        testing::SendDatagram(port, "probe");
        ASSERT_TRUE(testing::WaitUntil([&] { return receiver->Out().find("probe") != std::string::npos; }))
            << receiver->Err();
    }
    // Sends and waits until the terminal shows it.
    void SendAndWait(const std::string& text) {
        testing::SendDatagram(port, text);
        ASSERT_TRUE(testing::WaitUntil([&] { return receiver->Out().find(text) != std::string::npos; }));
    }
    std::string clockFile;
    std::unique_ptr<testing::ReceiverProcess> receiver;
};

TEST_F(ReceiverTest, LoggerLinesByteForByte) {
    Start();
    for (const char* text : {"hello world", "second message"}) {
        auto r = testsupport::Run({"/usr/bin/logger", "-n", "127.0.0.1", "-P", std::to_string(port), "-d",
                                   "--rfc5424=notq,notime,nohost", "-t", "demo", text});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(testing::WaitUntil([&] { return receiver->Out().find(text) != std::string::npos; }));
    }
    EXPECT_EQ(receiver->Stop(SIGTERM), 128 + SIGTERM);
    std::filesystem::directory_iterator files(logDir);
    std::string file = testsupport::ReadFile(files->path().string());
    EXPECT_EQ(testing::UnstampedLines(file),
              (std::vector<std::string>{"127.0.0.1 - probe ", "127.0.0.1 - <13>1 - - demo - - - hello world ",
                                        "127.0.0.1 - <13>1 - - demo - - - second message "}));
    // The terminal shows the same lines with their stamps, one per line.
    std::string out = receiver->Out();
    std::string fileAsTerminal = file;
    for (size_t at; (at = fileAsTerminal.find("\r\n")) != std::string::npos;) fileAsTerminal.replace(at, 2, "\n");
    EXPECT_EQ(out.substr(out.size() - fileAsTerminal.size()), fileAsTerminal);
}

TEST_F(ReceiverTest, TerminalShowsControlCharactersEscaped) {
    Start();
    testing::SendDatagram(port, "red \x1b[31m bell \x07 tab\tend");
    ASSERT_TRUE(testing::WaitUntil([&] { return receiver->Out().find("end \n") != std::string::npos; }));
    EXPECT_NE(receiver->Out().find("127.0.0.1 - red \\x1b[31m bell \\x07 tab\tend \n"), std::string::npos);
    std::filesystem::directory_iterator files(logDir);
    EXPECT_NE(testsupport::ReadFile(files->path().string()).find("red \x1b[31m bell \x07 tab\tend \r\n"),
              std::string::npos);
}

TEST_F(ReceiverTest, FloodLosesNoLine) {
    Start();
    const int count = 5000;
    for (int i = 0; i < count; ++i) testing::SendDatagram(port, "flood " + std::to_string(i));
    SendAndWait("flood done");
    std::filesystem::directory_iterator files(logDir);
    auto lines = testing::UnstampedLines(testsupport::ReadFile(files->path().string()));
    ASSERT_EQ(lines.size(), static_cast<size_t>(count + 2));
    for (int i = 0; i < count; ++i) ASSERT_EQ(lines[i + 1], "127.0.0.1 - flood " + std::to_string(i) + " ");
}

TEST_F(ReceiverTest, BlockedTerminalSkipsLinesButNotTheFile) {
    // Standard output is a pipe nobody reads until the end: the terminal
    // view soon waits on it, the receiver must not.
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    receiver = std::make_unique<testing::ReceiverProcess>(std::vector<std::string>{},
                                                          std::vector<std::string>{}, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string file = WeekLogFileName(logDir, platform::LocalTime(WeekStart(platform::Now())));
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::PortBound(port); })) << receiver->Err();
    testing::SendDatagram(port, "probe");
    ASSERT_TRUE(testing::WaitUntil([&] { return testsupport::ReadFile(file).find("probe") != std::string::npos; }));
    // Fixed-size lines, so the file's size tells how many are in; the sender
    // keeps at most a few thousand ahead of it (a small receive queue).
    const int count = 30000;
    const size_t lineSize = std::string("yyyymmdd\tHHMMSS\t127.0.0.1 - flood 00000 \r\n").size();
    auto written = [&] {
        std::string bytes = testsupport::ReadFile(file);
        size_t probes = bytes.rfind("probe \r\n");
        size_t start = probes == std::string::npos ? 0 : probes + 8;
        return static_cast<int>((bytes.size() - start) / lineSize);
    };
    char text[32];
    for (int i = 0; i < count; ++i) {
        if (i % 500 == 0) {
            ASSERT_TRUE(testing::WaitUntil([&] { return i - written() < 2000; }));
        }
        std::snprintf(text, sizeof text, "flood %05d", i);
        testing::SendDatagram(port, text);
    }
    ASSERT_TRUE(testing::WaitUntil([&] { return written() == count; })) << written();

    // Now read the terminal: the lines it shows, in order, and notices of
    // the skipped ones, which together make up every line of the file.
    std::vector<std::string> fileLines = testing::UnstampedLines(testsupport::ReadFile(file));
    std::string shown;
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(testing::WaitUntil([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
        return shown.find("flood 29999 \n") != std::string::npos;
    }));
    ::close(pipeFds[0]);
    size_t skipped = 0, notices = 0, next = 0;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
        unsigned long long n = 0;
        if (std::sscanf(line.c_str(), "*** %llu lines not shown here (the log file has them)", &n) == 1) {
            skipped += n;
            ++notices;
            continue;
        }
        ASSERT_GE(line.size(), 16u) << line;
        while (next < fileLines.size() && fileLines[next] != line.substr(16)) ++next;
        ASSERT_LT(next, fileLines.size()) << "shown out of order or not in the file: " << line;
        ++next;
    }
    EXPECT_GE(notices, 1u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n') - notices + skipped, fileLines.size());
}

TEST_F(ReceiverTest, WeekChangesAtSundayMidnight) {
    SetClock("2001-03-10 23:59:59");
    Start(testing::FakeClockEnvironment(clockFile));
    SendAndWait("last of the week");
    SetClock("2001-03-11 00:00:00");
    SendAndWait("first of the next");
    EXPECT_EQ(Log("SL-2001-03-04.tab"),
              "20010310\t235959\t127.0.0.1 - probe \r\n20010310\t235959\t127.0.0.1 - last of the week \r\n");
    EXPECT_EQ(Log("SL-2001-03-11.tab"), "20010311\t000000\t127.0.0.1 - first of the next \r\n");
}

TEST_F(ReceiverTest, DayChangeReopensSameFileAndNewPathTakesEffect) {
    SetClock("2001-03-06 23:59:59");  // a Tuesday
    Start(testing::FakeClockEnvironment(clockFile));
    SendAndWait("tuesday");
    std::string other = testsupport::SandboxDir() + "/other";
    std::filesystem::create_directories(other);
    // A new folder set while running is used from the next opening of a file.
    auto r = testsupport::Run({testsupport::BinPath("QVNSyslog"), "-setpath=" + other}, {},
                              {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SendAndWait("still tuesday");
    SetClock("2001-03-07 00:00:01");
    SendAndWait("wednesday");
    EXPECT_EQ(testing::UnstampedLines(Log("SL-2001-03-04.tab")),
              (std::vector<std::string>{"127.0.0.1 - probe ", "127.0.0.1 - tuesday ", "127.0.0.1 - still tuesday "}));
    EXPECT_EQ(testsupport::ReadFile(other + "/SL-2001-03-04.tab"),
              "20010307\t000001\t127.0.0.1 - wednesday \r\n");
}

TEST_F(ReceiverTest, SameFileReopenedOnDayChangeKeepsOrder) {
    SetClock("2001-03-06 23:59:59");
    Start(testing::FakeClockEnvironment(clockFile));
    SendAndWait("a");
    SetClock("2001-03-07 00:00:00");
    SendAndWait("b");
    SendAndWait("c");
    EXPECT_EQ(testing::UnstampedLines(Log("SL-2001-03-04.tab")),
              (std::vector<std::string>{"127.0.0.1 - probe ", "127.0.0.1 - a ", "127.0.0.1 - b ", "127.0.0.1 - c "}));
}

TEST_F(ReceiverTest, SpringForwardNamesEarlyDaysAfterSaturday) {
    // Clocks went forward early on Sunday 1 April 2001. A file opened in the
    // first hour of a later day of that week counts whole 86,400-second days
    // back to Saturday 23:xx, and keeps that name until the next day.
    SetClock("2001-04-01 12:00:00");
    auto env = testing::FakeClockEnvironment(clockFile);
    env.push_back("TZ=America/New_York");
    Start(env);
    SetClock("2001-04-02 00:30:00");
    SendAndWait("monday early");
    SetClock("2001-04-02 23:00:00");
    SendAndWait("monday late");
    SetClock("2001-04-04 01:30:00");
    SendAndWait("wednesday");
    EXPECT_EQ(testing::UnstampedLines(Log("SL-2001-04-01.tab")),
              (std::vector<std::string>{"127.0.0.1 - probe ", "127.0.0.1 - wednesday "}));
    EXPECT_EQ(Log("SL-2001-03-31.tab"),
              "20010402\t003000\t127.0.0.1 - monday early \r\n"
              "20010402\t230000\t127.0.0.1 - monday late \r\n");
}

}  // namespace
}  // namespace qvnsyslog
