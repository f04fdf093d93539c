// The listener in-process: line formats, week start and file names, and
// real datagrams on loopback through OnSyslogSocket into the week's file
// and a view.
#include "syslog/listener.h"

#include <sys/socket.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "platform/message_box.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

struct tm At(int year, int month, int day, int hour, int minute, int second) {
    struct tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

TEST(LineFormatTest, StampSenderTextAndTrailingSpace) {
    struct tm t = At(2001, 3, 7, 9, 5, 2);
    platform::SenderAddress sender;
    uint8_t octets[4] = {10, 0, 0, 7};
    std::copy(octets, octets + 4, sender.octets);
    struct Row { const char* text; const char* line; } rows[] = {
        {"<13>link up", "20010307\t090502\t10.0.0.7 - <13>link up "},
        {"", "20010307\t090502\t10.0.0.7 -  "},
        {"a\r\nb", "20010307\t090502\t10.0.0.7 - a  b "},
        {"a\n\rb\rc\n", "20010307\t090502\t10.0.0.7 - a  b c  "},
        {"\x1b[2J\xff\xfe", "20010307\t090502\t10.0.0.7 - \x1b[2J\xff\xfe "},  // kept as bytes
        {"%s %n %d", "20010307\t090502\t10.0.0.7 - %s %n %d "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FormatReceivedLine(t, sender, FlattenLineBreaks(row.text)), row.line);
    }
    uint8_t high[4] = {192, 168, 200, 255};
    std::copy(high, high + 4, sender.octets);
    EXPECT_EQ(FormatReceivedLine(At(1999, 12, 31, 23, 59, 59), sender, "x"),
              "19991231\t235959\t192.168.200.255 - x ");
    EXPECT_EQ(FormatLocalLine(t, "QVNSyslog - Unable To Open Socket"),
              "20010307\t090502\t - QVNSyslog - Unable To Open Socket ");
}

TEST(WeekStartTest, FileIsNamedAfterTheWeeksSunday) {
    struct Row {
        const char* zone;
        struct tm at;
        const char* file;
    } rows[] = {
        {"UTC", At(2001, 3, 4, 0, 0, 0), "/logs/SL-2001-03-04.tab"},      // Sunday keeps its own week
        {"UTC", At(2001, 3, 7, 9, 5, 2), "/logs/SL-2001-03-04.tab"},      // Wednesday
        {"UTC", At(2001, 3, 10, 23, 59, 59), "/logs/SL-2001-03-04.tab"},  // Saturday's last second
        {"UTC", At(2001, 3, 11, 0, 0, 0), "/logs/SL-2001-03-11.tab"},     // next Sunday
        {"UTC", At(2001, 1, 2, 12, 0, 0), "/logs/SL-2000-12-31.tab"},     // across the year
        // Clock put forward on Sunday 1 April 2001: whole days from Monday
        // 00:30 land on Saturday 23:30.
        {"America/New_York", At(2001, 4, 2, 0, 30, 0), "/logs/SL-2001-03-31.tab"},
        {"America/New_York", At(2001, 4, 2, 1, 0, 0), "/logs/SL-2001-04-01.tab"},
        {"America/New_York", At(2001, 4, 7, 0, 59, 59), "/logs/SL-2001-03-31.tab"},
        // Clock put back on Sunday 28 October 2001: no shift.
        {"America/New_York", At(2001, 10, 29, 0, 30, 0), "/logs/SL-2001-10-28.tab"},
        {"America/New_York", At(2001, 11, 3, 23, 59, 59), "/logs/SL-2001-10-28.tab"},
    };
    for (Row row : rows) {
        testsupport::SetTimeZone(row.zone);
        time_t now = platform::MakeLocalTime(row.at);
        SCOPED_TRACE(std::string(row.zone) + " " + platform::AscTimeText(row.at));
        EXPECT_EQ(WeekLogFileName("/logs", platform::LocalTime(WeekStart(now))), row.file);
    }
    testsupport::SetTimeZone("UTC");
    EXPECT_EQ(WeekLogFileName("/logs/", At(2001, 3, 4, 0, 0, 0)), "/logs//SL-2001-03-04.tab");
    EXPECT_EQ(WeekLogFileName("", At(2001, 3, 4, 0, 0, 0)), "/SL-2001-03-04.tab");
}

// A window whose notifications the test delivers by hand.
class TestWindow : public MainWindow {
public:
    void* MessageBoxOwner() override { return this; }
    bool SelectSocketReads(int socket) override {
        selected = socket;
        return true;
    }
    void Close() override {
        ++closes;
        CloseListeningSocket();
    }
    int selected = -1;
    int closes = 0;
};

class CollectingView : public ReceiverView {
public:
    void InsertAtTop(const std::string& text) override { shown.insert(0, text); }
    std::string shown;
};

class ListenerTest : public testing::ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        if (HasFatalFailure()) return;
        Listener().view = &view;
    }
    void TearDown() override {
        CloseListeningSocket();
        ListenerState& s = Listener();
        if (s.logFile) std::fclose(s.logFile);
        s.logFile = nullptr;
        s.view = nullptr;
    }
    std::string WeekFile() const {
        return WeekLogFileName(logDir, platform::LocalTime(WeekStart(platform::Now())));
    }
    // Sends and handles one datagram, as the window's loop would.
    void Receive(const std::string& bytes) {
        testing::SendDatagram(port, bytes);
        ASSERT_TRUE(testing::WaitUntil([&] {
            return Listener().listeningSocket >= 0 &&
                   ::recv(Listener().listeningSocket, nullptr, 0, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC) >= 0;
        }));
        OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 0));
    }
    TestWindow window;
    CollectingView view;
};

TEST_F(ListenerTest, DatagramsBecomeOneLineEachOrAnErrorPair) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    EXPECT_EQ(window.selected, Listener().listeningSocket);
    std::string k1024(1024, 'k');
    std::string k1025 = std::string(1023, 'm') + "XY";
    struct Row { std::string bytes; std::vector<std::string> lines; } rows[] = {
        {"", {"127.0.0.1 -  "}},
        {"<13>link up", {"127.0.0.1 - <13>link up "}},
        {std::string("before\0after", 12), {"127.0.0.1 - before "}},
        {"one\r\ntwo", {"127.0.0.1 - one  two "}},
        {"\x1b]0;title\x07\xc3\x28", {"127.0.0.1 - \x1b]0;title\x07\xc3\x28 "}},
        {k1024, {"127.0.0.1 - " + k1024 + " "}},
        {k1025, {"127.0.0.1 - " + std::string(1023, 'm') + " ",
                 "127.0.0.1 - *** Socket error on read (10040) "}},
        {std::string(65507, 'z'), {"127.0.0.1 - " + std::string(1023, 'z') + " ",
                                   "127.0.0.1 - *** Socket error on read (10040) "}},
    };
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        Receive(row.bytes);
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
    }
    std::string file = testsupport::ReadFile(WeekFile());
    EXPECT_EQ(testing::UnstampedLines(file), expected);
    // The view holds the same lines, newest first, each with its CR LF.
    std::string reversed;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start) + 2;
        reversed.insert(0, file.substr(start, end - start));
        start = end;
    }
    EXPECT_EQ(view.shown, reversed);
}

TEST_F(ListenerTest, NotificationsOtherThanReadAreIgnored) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    testing::SendDatagram(port, "waiting");
    OnSyslogSocket(window, 0, MakeSelectLParam(FD_WRITE, 0));
    OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 10054));
    EXPECT_EQ(view.shown, "");
    EXPECT_FALSE(std::filesystem::exists(WeekFile()));
    Receive("");  // the waiting one is still there
    EXPECT_NE(view.shown.find("waiting"), std::string::npos);
}

TEST_F(ListenerTest, EmptyQueueGivesErrorPairFromClearedBuffer) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 0));
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile())),
              (std::vector<std::string>{"0.0.0.0 -  ", "0.0.0.0 - *** Socket error on read (10035) "}));
    EXPECT_EQ(window.closes, 0);
}

TEST_F(ListenerTest, MissingLogFolderDropsLinesUntilItExists) {
    std::string missing = logDir + "/later";
    testing::WriteSettingsHive(std::to_string(port), missing);
    ASSERT_TRUE(OpenSyslogSocket(window));
    Receive("lost to the file");
    EXPECT_NE(view.shown.find("lost to the file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::create_directories(missing);
    Receive("kept");
    std::string file = WeekLogFileName(missing, platform::LocalTime(WeekStart(platform::Now())));
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(file)),
              std::vector<std::string>{"127.0.0.1 - kept "});
}

TEST_F(ListenerTest, ExistingWeekFileIsAppendedTo) {
    testsupport::WriteFile(WeekFile(), "20010101\t000000\t1.2.3.4 - old \r\n");
    ASSERT_TRUE(OpenSyslogSocket(window));
    Receive("new");
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile())),
              (std::vector<std::string>{"1.2.3.4 - old ", "127.0.0.1 - new "}));
}

TEST_F(ListenerTest, BusyPortShowsBoxAndLogsOwnLine) {
    TestWindow first;
    ASSERT_TRUE(OpenSyslogSocket(first));
    int busy = Listener().listeningSocket;
    Listener().listeningSocket = -1;  // keep the port taken by the first socket
    platform::MessageBoxRecorder boxes;
    EXPECT_FALSE(OpenSyslogSocket(window));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable To Open Socket");
    EXPECT_EQ(boxes.boxes[0].caption, "QVNSyslog");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONERROR);
    EXPECT_EQ(Listener().lastSocketError, platform::WSAEADDRINUSE);
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile())),
              std::vector<std::string>{" - QVNSyslog - Unable To Open Socket "});
    EXPECT_NE(view.shown.find(" - QVNSyslog - Unable To Open Socket \r\n"), std::string::npos);
    platform::CloseSocket(busy);
}

TEST_F(ListenerTest, PortSettingUsesLow16Bits) {
    int low = testing::FreeUdpPort();
    testing::WriteSettingsHive(std::to_string(low + 65536), logDir);
    ASSERT_TRUE(OpenSyslogSocket(window));
    EXPECT_EQ(platform::BoundPort(Listener().listeningSocket), low);
}

}  // namespace
}  // namespace qvnsyslog
