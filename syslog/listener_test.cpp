// The listener in-process: line formats, week start and file names, and
// real datagrams on loopback through OnSyslogSocket into the week's file
// and a view.
#include "syslog/listener.h"

#include <sys/socket.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "platform/event_log.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

// Fills in just the fields the tests set: tm_year counts from 1900 and tm_mon from 0, so March
// 2001 becomes 101 and 2. The day of the week stays 0 whatever the date, so a test that depends on
// it must convert to time_t and back first.
struct tm At(int year, int month, int day, int hour, int minute, int second) {
    struct tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // By the C library's convention a negative value leaves daylight saving open, so that the New
    // York rows of WeekStartTest get the offset of their own date.
    t.tm_isdst = -1;
    return t;
}

TEST(LineFormatTest, StampSenderTextAndTrailingSpace) {
    struct tm t = At(2001, 3, 7, 9, 5, 2);
    platform::SenderAddress sender;
    uint8_t octets[4] = {10, 0, 0, 7};
    std::copy(octets, octets + 4, sender.octets);
    // An empty text still gives two spaces after the dash, the one of " - " and the one that
    // closes the line. CR LF gives two as well, because each character is replaced on its own and
    // the pair is not merged.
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
    // Octets above 127 must print as unsigned numbers, and the address is neither padded nor cut
    // at its longest.
    uint8_t high[4] = {192, 168, 200, 255};
    std::copy(high, high + 4, sender.octets);
    EXPECT_EQ(FormatReceivedLine(At(1999, 12, 31, 23, 59, 59), sender, "x"),
              "19991231\t235959\t192.168.200.255 - x ");
    EXPECT_EQ(FormatLocalLine(t, "QVNSyslog - Unable To Open Socket"),
              "20010307\t090502\t - QVNSyslog - Unable To Open Socket ");
}

// The line as the receiver first composed it, with printf: the reference
// the composer is checked against.
std::string ReferenceReceivedLine(const struct tm& local, platform::SenderAddress sender, const char* text) {
    // The text goes in as a C string, so the reference ends at the first zero byte by itself. The
    // temporary from FlattenLineBreaks lives until the whole call is done, which keeps its c_str()
    // valid for Format.
    return platform::Format("%d%02d%02d\t%02d%02d%02d\t%d.%d.%d.%d - %s ", local.tm_year + 1900,
                            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                            sender.octets[0], sender.octets[1], sender.octets[2], sender.octets[3],
                            FlattenLineBreaks(text).c_str());
}

// Own messages have no address: the tab of the stamp is followed directly by " - ".
std::string ReferenceLocalLine(const struct tm& local, const char* text) {
    return platform::Format("%d%02d%02d\t%02d%02d%02d\t - %s ", local.tm_year + 1900, local.tm_mon + 1,
                            local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                            FlattenLineBreaks(text).c_str());
}

TEST(LineFormatTest, ComposerMatchesPrintfReferenceOnRandomLines) {
    // The fixed seed makes a failing round come back when the same build runs again.
    std::mt19937 random(17);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // A braced list, not a string literal: sizeof is then exactly the 12 characters listed, the
    // zero byte among them, with no terminator added. pick(0, 11) can therefore reach each of
    // them.
    const char alphabet[] = {'a', 'Z', '0', ' ', '%', '\t', '\r', '\n', '\0', '\x1b', '\x7f', '\xff'};
    for (int i = 0; i < 5000; ++i) {
        // Impossible dates such as 31 February can come up, and so can second 60. The reference
        // prints the fields as they stand, so LineStamp has to do the same and must not normalise
        // them.
        struct tm t = At(pick(1900, 2200), pick(1, 12), pick(1, 31), pick(0, 23), pick(0, 59), pick(0, 60));
        platform::SenderAddress sender;
        for (uint8_t& octet : sender.octets) octet = static_cast<uint8_t>(pick(0, 255));
        std::string text(static_cast<size_t>(pick(0, 40)), ' ');
        for (char& c : text) c = alphabet[pick(0, sizeof alphabet - 1)];
        SCOPED_TRACE(::testing::PrintToString(text));
        // Text already in the string shows that the composer appends and does not overwrite, which
        // a batch of several lines depends on.
        std::string line = "kept|";
        AppendReceivedLine(line, LineStamp(t), sender, text.data(), text.size());
        // The composer is given the full length, the reference a C string. For the five bytes
        // "ab", zero, "cd" both must stop after "ab", which checks the rule of the first zero
        // byte.
        ASSERT_EQ(line, "kept|" + ReferenceReceivedLine(t, sender, text.c_str()));
        line.clear();
        AppendLocalLine(line, LineStamp(t), text.data(), text.size());
        ASSERT_EQ(line, ReferenceLocalLine(t, text.c_str()));
    }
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
        // The zone must be set before the conversion below, since the row's time is local to it.
        // WeekStart and LocalTime then have to work in that same zone.
        testsupport::SetTimeZone(row.zone);
        time_t now = platform::MakeLocalTime(row.at);
        SCOPED_TRACE(std::string(row.zone) + " " + platform::AscTimeText(row.at));
        // Saturday 7 April 00:59:59 minus six whole days is 23:59:59 on 31 March, as the Sunday
        // between had only 23 hours. In October the 25-hour Sunday moves Monday 00:30 to Sunday
        // 01:30, still the right day.
        EXPECT_EQ(WeekLogFileName("/logs", platform::LocalTime(WeekStart(now))), row.file);
    }
    // The last row left New York set; later tests in this process should not inherit it.
    testsupport::SetTimeZone("UTC");
    EXPECT_EQ(WeekLogFileName("/logs/", At(2001, 3, 4, 0, 0, 0)), "/logs//SL-2001-03-04.tab");
    EXPECT_EQ(WeekLogFileName("", At(2001, 3, 4, 0, 0, 0)), "/SL-2001-03-04.tab");
}

TEST(WholeLinesLengthTest, CutsAfterTheLastCompleteLineEnd) {
    // Three lines of five bytes, so whole lines end at 5, 10 and 15. With 9 bytes written the cut
    // falls between CR and LF of the second line, and a CR alone does not complete it: 5 bytes
    // stay.
    const std::string text = "ab \r\ncd \r\nef \r\n";
    struct Row { size_t written, whole; } rows[] = {
        {0, 0}, {3, 0}, {4, 0}, {5, 5}, {6, 5}, {9, 5}, {10, 10}, {12, 10}, {15, 15},
    };
    for (const Row& row : rows) EXPECT_EQ(WholeLinesLength(text, row.written), row.whole) << row.written;
}

// A window whose notifications the test delivers by hand.
class TestWindow : public MainWindow {
public:
    void* MessageBoxOwner() override { return this; }
    // Only notes the socket and arranges no notification, so nothing is received until a test
    // calls OnSyslogSocket.
    bool SelectSocketReads(int socket) override {
        selected = socket;
        return true;
    }
    // Releases the socket, as MainWindow asks of a close request, and counts the calls so that a
    // test can tell whether an error closed the window.
    void Close() override {
        ++closes;
        CloseListeningSocket();
    }
    int selected = -1;
    int closes = 0;
};

// The listener's state belongs to the process, not to a test. The fixture therefore lends it the
// feed in SetUp and puts back in TearDown what a test could leave behind for the next one.
class ListenerTest : public testing::ReceiverFixture {
protected:
    void SetUp() override {
        ReceiverFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so it has to be
        // checked for here.
        if (HasFatalFailure()) return;
        Listener().view = &feed;
        // What would go to the system log comes here.
        ::setenv(platform::kEventLogFileVariable, eventFile.c_str(), 1);
    }
    void TearDown() override {
        CloseListeningSocket();
        ListenerState& s = Listener();
        // An open file would be carried into the next test, whose lines would go on into it
        // without a fresh look at LogPath.
        s.logFile.Close();
        // The feed is a member of the fixture and goes with it, so the listener must not keep the
        // pointer.
        s.view = nullptr;
        // The cached stamp is known by its second alone, so a test starting within the same second
        // would otherwise reuse the old text.
        s.stamp = {};
        // Left true, it would keep the next test's loss from being reported, since a loss is
        // reported only when it begins.
        s.losingLines = false;
        ::unsetenv(platform::kEventLogFileVariable);
        std::filesystem::remove(eventFile);
    }
    // What the view shows after taking its feed: newest line first, each
    // with its CR LF.
    const std::string& Shown() {
        // What is taken is added to `shown`, so a later call still returns the earlier lines.
        // Putting each line in front turns "1", "2" into "2", "1". No line may have been skipped,
        // or the comparison with the file would mean nothing.
        ViewFeed::Taken taken = feed.Take();
        EXPECT_EQ(taken.skipped, 0u);
        for (std::string_view line : taken.lines) shown.insert(0, std::string(line) + "\r\n");
        return shown;
    }
    std::string WeekFile() const {
        return WeekLogFileName(logDir, platform::LocalTime(WeekStart(platform::Now())));
    }
    // Sends and handles one datagram, as the window's loop would.
    void Receive(const std::string& bytes) {
        testing::SendDatagram(port, bytes);
        ASSERT_TRUE(testing::WaitUntil([&] {
            // A peek of zero bytes leaves the datagram in the queue. It gives -1 while nothing
            // waits and 0 or more once something does; 0 has to count, because an empty datagram
            // is a valid one.
            return Listener().listeningSocket >= 0 &&
                   ::recv(Listener().listeningSocket, nullptr, 0, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC) >= 0;
        }));
        // Sent before the datagram had arrived, this notification would log an error pair instead
        // of the line.
        OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 0));
    }
    TestWindow window;
    ViewFeed feed{kViewLineLimit};
    std::string shown;
    std::string eventFile = testsupport::SandboxDir() + "/events.log";
};

TEST_F(ListenerTest, DatagramsBecomeOneLineEachOrAnErrorPair) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    EXPECT_EQ(window.selected, Listener().listeningSocket);
    std::string k1024(1024, 'k');
    std::string k1025 = std::string(1023, 'm') + "XY";
    // The text with a zero byte inside is built with its length, 12, as a plain literal would end
    // at "before". 65507 bytes is the largest payload UDP over IPv4 can carry.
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
    // Compared with the stamps on, unlike the check of the file above: view and file must have the
    // very same bytes for each line.
    EXPECT_EQ(Shown(), reversed);
}

TEST_F(ListenerTest, WaitingDatagramsAreTakenInBatchesInOrder) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    std::vector<std::string> expected;
    // 197 datagrams, no multiple of the batch of 64, so a partly filled receive is covered too.
    // Numbers 7, 57, 107 and 157 are too long and give two lines each, which makes 201 lines
    // expected.
    const int count = 3 * kReceiveBatch + 5;
    for (int i = 0; i < count; ++i) {
        std::string bytes = "m" + std::to_string(i);
        if (i % 50 == 7) bytes += std::string(1100, 'c');  // cut inside a batch
        testing::SendDatagram(port, bytes);
        if (i % 50 == 7) {
            expected.push_back("127.0.0.1 - " + bytes.substr(0, 1023) + " ");
            expected.push_back("127.0.0.1 - *** Socket error on read (10040) ");
        } else {
            expected.push_back("127.0.0.1 - " + bytes + " ");
        }
    }
    int notifications = 0;
    ASSERT_TRUE(testing::WaitUntil([&] {
        ++notifications;
        OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 0));
        return testing::UnstampedLines(testsupport::ReadFile(WeekFile())).size() >= expected.size();
    }));
    std::vector<std::string> lines = testing::UnstampedLines(testsupport::ReadFile(WeekFile()));
    // Notifications that found the queue empty left their error pairs.
    std::vector<std::string> received;
    for (const std::string& line : lines)
        if (line.rfind("0.0.0.0 - ", 0) != 0) received.push_back(line);
    EXPECT_EQ(received, expected);
    // One datagram per notification would need at least 197 of them; fewer proves that they are
    // taken in batches.
    EXPECT_LT(notifications, count);
}

TEST_F(ListenerTest, NotificationsOtherThanReadAreIgnored) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    testing::SendDatagram(port, "waiting");
    OnSyslogSocket(window, 0, MakeSelectLParam(FD_WRITE, 0));
    // The low word says read but the high word holds an error, so this must not receive either,
    // although a datagram waits.
    OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 10054));
    EXPECT_EQ(Shown(), "");
    // The file is opened at the first line, so its absence shows that nothing was composed at all.
    EXPECT_FALSE(std::filesystem::exists(WeekFile()));
    Receive("");  // the waiting one is still there
    EXPECT_NE(Shown().find("waiting"), std::string::npos);
}

TEST_F(ListenerTest, EmptyQueueGivesErrorPairFromClearedBuffer) {
    ASSERT_TRUE(OpenSyslogSocket(window));
    // Nothing was sent, so the receive fails with 10035 (would block). That still logs two lines,
    // an empty text and the error, but must not close the window as 10014 does.
    OnSyslogSocket(window, 0, MakeSelectLParam(FD_READ, 0));
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile())),
              (std::vector<std::string>{"0.0.0.0 -  ", "0.0.0.0 - *** Socket error on read (10035) "}));
    EXPECT_EQ(window.closes, 0);
}

TEST_F(ListenerTest, MissingLogFolderDropsLinesUntilItExists) {
    std::string missing = logDir + "/later";
    // Takes effect without a restart because LogPath is read again each time a week's file is
    // opened.
    testing::WriteSettingsHive(std::to_string(port), missing);
    ASSERT_TRUE(OpenSyslogSocket(window));
    Receive("lost to the file");
    Receive("lost as well");
    EXPECT_NE(Shown().find("lost to the file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::create_directories(missing);
    // The folder exists now, so this line opens the file. The two lost lines are not written
    // later: the file starts with "kept".
    Receive("kept");
    std::string file = WeekLogFileName(missing, platform::LocalTime(WeekStart(platform::Now())));
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(file)),
              std::vector<std::string>{"127.0.0.1 - kept "});
    // The loss is told to the system log once, when it begins.
    EXPECT_EQ(testsupport::ReadFile(eventFile),
              "Quorvane Syslog: Quorvane Syslog error: 2 - Write log file " + file +
                  " (lines are lost until it can be written)\n");
}

TEST_F(ListenerTest, ExistingWeekFileIsAppendedTo) {
    // The file is found by its name, that of the current week; the old stamp inside it plays no
    // part.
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
    // The listener forgets the socket while the descriptor stays open and bound, so the second
    // open meets a port in use. TearDown can no longer close it, which is why the test does so at
    // its end.
    Listener().listeningSocket = -1;  // keep the port taken by the first socket
    platform::MessageBoxRecorder boxes;
    EXPECT_FALSE(OpenSyslogSocket(window));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable To Open Socket");
    EXPECT_EQ(boxes.boxes[0].caption, "QVNSyslog");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONERROR);
    // Errors are kept as Windows socket numbers, not as errno values.
    EXPECT_EQ(Listener().lastSocketError, platform::WSAEADDRINUSE);
    EXPECT_EQ(testing::UnstampedLines(testsupport::ReadFile(WeekFile())),
              std::vector<std::string>{" - QVNSyslog - Unable To Open Socket "});
    EXPECT_NE(Shown().find(" - QVNSyslog - Unable To Open Socket \r\n"), std::string::npos);
    platform::CloseSocket(busy);
}

TEST_F(ListenerTest, PortSettingUsesLow16Bits) {
    int low = testing::FreeUdpPort();
    // With a free port of 40000 the setting reads 105536, whose low 16 bits are 40000 again. The
    // bound port is then read from the socket itself, not from the setting.
    testing::WriteSettingsHive(std::to_string(low + 65536), logDir);
    ASSERT_TRUE(OpenSyslogSocket(window));
    EXPECT_EQ(platform::BoundPort(Listener().listeningSocket), low);
}

}  // namespace
}  // namespace qvnsyslog
