// The receiver's Qt window offscreen: title, menu, view filling it, lines
// at the top as datagrams arrive (also while the window is busy), the view's
// limit, File and Exit closing it and releasing the port, and a busy port
// reported through the message-box interface.
#include "syslog/receiver_window.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/udp_socket.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

// Runs the real window against datagrams sent over loopback and compares the view, the log file
// and the listener's state with what was sent. The base fixture picks the port and log folder;
// most tests then create the window, call OpenSyslogSocket and send to that port. Receiving and
// writing the file go on in another thread, but the view changes only when a test processes
// events. Listener() is shared by all the tests, so each one ends by closing its socket.
// TextView's limit is tested by itself, without a socket.
class ReceiverWindowTest : public testing::ReceiverFixture {
protected:
    // Runs after the test body's locals are gone, so the window's destructor has already stopped
    // the receiving thread.
    void TearDown() override { CloseListeningSocket(); }
    // Processes events on each round, because the refresh timer that fills the view fires only
    // from the event loop. The text may stand anywhere in the view; the result is false after
    // WaitUntil's 20 seconds.
    bool WaitForView(ReceiverMainWindow& window, const QString& text) {
        return testing::WaitUntil([&] {
            QApplication::processEvents();
            return window.View()->toPlainText().contains(text);
        });
    }
};

TEST_F(ReceiverWindowTest, TitleMenuAndViewFillingTheWindow) {
    ReceiverMainWindow window;
    EXPECT_EQ(window.windowTitle(), "QVN SYSLOG");
    QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "&File");
    ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
    EXPECT_EQ(menus[0]->menu()->actions()[0], window.ExitAction());
    EXPECT_EQ(window.ExitAction()->text(), "&Exit");
    EXPECT_EQ(window.centralWidget(), window.View());
    // Creating the window is enough to register its feed; no socket is open here.
    EXPECT_EQ(Listener().view != nullptr, true);
}

TEST_F(ReceiverWindowTest, NewestLineOnTop) {
    ReceiverMainWindow window;
    window.show();
    ASSERT_TRUE(OpenSyslogSocket(window));
    testing::SendDatagram(port, "first");
    // Waiting here puts the two lines into separate refreshes, so the second is inserted above
    // text already in the view.
    ASSERT_TRUE(WaitForView(window, "first"));
    testing::SendDatagram(port, "second\r\nwith break");
    ASSERT_TRUE(WaitForView(window, "second"));
    QStringList lines = window.View()->toPlainText().split('\n');
    // Two lines, each followed by its break, split into three parts, the last one empty.
    ASSERT_EQ(lines.size(), 3);
    // CR and LF each become a space, hence the two spaces inside, and one more space ends every
    // line.
    EXPECT_TRUE(lines[0].endsWith("\t127.0.0.1 - second  with break ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\t127.0.0.1 - first ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "");
}

TEST_F(ReceiverWindowTest, ExitClosesAndReleasesThePort) {
    auto window = std::make_unique<ReceiverMainWindow>();
    window->show();
    ASSERT_TRUE(OpenSyslogSocket(*window));
    // The action closes the window synchronously: closeEvent stops the receiving thread, then
    // releases the socket.
    window->ExitAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Listener().listeningSocket, -1);
    int error = 0;
    int again = platform::CreateDatagramSocket(&error);
    // The bind succeeds only if the window has let go of the port.
    EXPECT_TRUE(platform::BindAnyAddress(again, static_cast<uint16_t>(port), &error)) << error;
    platform::CloseSocket(again);
    // Closing only hides the window; its destructor is what clears the listener's view.
    window.reset();
    EXPECT_EQ(Listener().view, nullptr);
}

TEST_F(ReceiverWindowTest, BusyPortShowsBoxOwnedByWindow) {
    int error = 0;
    int busy = platform::CreateDatagramSocket(&error);
    // Takes the port first, so that the window's own bind fails.
    ASSERT_TRUE(platform::BindAnyAddress(busy, static_cast<uint16_t>(port), &error));
    ReceiverMainWindow window;
    platform::MessageBoxRecorder boxes;
    EXPECT_FALSE(OpenSyslogSocket(window));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable To Open Socket");
    EXPECT_EQ(boxes.boxes[0].caption, "QVNSyslog");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONERROR);
    // The failure also reaches the view as a line. The window was never shown, but its refresh
    // timer has run since construction.
    ASSERT_TRUE(WaitForView(window, "Unable To Open Socket"));
    EXPECT_TRUE(window.View()->toPlainText().endsWith("\t - QVNSyslog - Unable To Open Socket \n"));
    platform::CloseSocket(busy);
}

TEST(TextViewTest, KeepsNewestLinesUpToItsLimit) {
    const int limit = static_cast<int>(kViewLineLimit);
    struct Row {
        const char* name;
        std::vector<int> refreshes;  // lines taken per refresh, numbered on from 0
    } rows[] = {
        {"one line", {1}},
        {"several refreshes under the limit", {3, 0, 2}},
        {"up to the limit exactly", {limit - 1, 1}},
        {"oldest give way at the bottom", {6000, 4000, 5}},
        {"one refresh over the limit", {2, limit + 7}},
        {"over the limit, then a few", {limit + 7, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QPlainTextEdit edit;
        TextView view(&edit);
        int next = 0;
        for (int count : row.refreshes) {
            // Owns the text the string views point into, so it must live until ShowAtTop returns.
            std::vector<std::string> texts;
            for (int i = 0; i < count; ++i) texts.push_back("line " + std::to_string(next++));
            view.ShowAtTop(std::vector<std::string_view>(texts.begin(), texts.end()));
        }
        // Newest first, each line followed by its break.
        QStringList lines = edit.toPlainText().split('\n');
        int kept = std::min(next, limit);
        ASSERT_EQ(lines.size(), kept + 1);
        for (int i = 0; i < kept; ++i) {
            ASSERT_EQ(lines[i], QString("line %1").arg(next - 1 - i)) << i;
        }
        EXPECT_EQ(lines.last(), "");
        EXPECT_FALSE(edit.document()->isUndoAvailable());
    }
}

TEST_F(ReceiverWindowTest, BurstWhileTheWindowIsBusyLosesNoneNewestOnTop) {
    ReceiverMainWindow window;
    window.show();
    ASSERT_TRUE(OpenSyslogSocket(window));
    // The window's thread sends the whole burst and waits for the file
    // without handling a single event: the lines must reach the file all
    // the same. The sender keeps at most a few thousand datagrams ahead of
    // the file, so that a small receive queue (net.core.rmem_max for a user
    // without privileges) holds them.
    const int count = 20000;
    // The sequence number is padded to five digits, so every line has the same length, 16 + 12 +
    // 12 + 2 = 42 bytes, and the file's size gives the number of lines.
    const size_t lineSize = std::string("yyyymmdd\tHHMMSS\t127.0.0.1 - burst 00000 \r\n").size();
    std::string file = WeekLogFileName(logDir, platform::LocalTime(WeekStart(platform::Now())));
    auto written = [&] {
        std::error_code error;
        auto bytes = std::filesystem::file_size(file, error);
        // Until the first line is written the file may not exist, which counts as 0. The division
        // leaves out a line only partly written.
        return error ? 0 : static_cast<int>(bytes / lineSize);
    };
    char text[32];
    for (int i = 0; i < count; ++i) {
        // Checked once per hundred datagrams: at most 1,999 are outstanding at the check and 100
        // more follow, so the sender is never more than 2,099 ahead.
        if (i % 100 == 0) {
            ASSERT_TRUE(testing::WaitUntil([&] { return i - written() < 2000; }));
        }
        std::snprintf(text, sizeof text, "burst %05d", i);
        testing::SendDatagram(port, text);
    }
    // This wait processes no events either, so the file has to be completed by the receiving
    // thread alone.
    ASSERT_TRUE(testing::WaitUntil([&] { return written() == count; })) << written();
    std::vector<std::string> lines = testing::UnstampedLines(testsupport::ReadFile(file));
    ASSERT_EQ(lines.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "burst %05d", i);
        ASSERT_EQ(lines[i], "127.0.0.1 - " + std::string(text) + " ");
    }
    // Once the window gets its turn, it shows the newest 10,000, newest on top.
    ASSERT_TRUE(testing::WaitUntil([&] {
        QApplication::processEvents();
        // The top line must begin with its stamp's year and end with the last number sent, 19999.
        return window.View()->toPlainText().startsWith(QString::fromLatin1("20")) &&
               window.View()->toPlainText().section('\n', 0, 0).endsWith("burst 19999 ");
    }));
    QStringList shown = window.View()->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), static_cast<int>(kViewLineLimit) + 1);
    // Row i holds number 19999 - i, so the bottom row is 10000 and everything older has given way.
    for (int i = 0; i < static_cast<int>(kViewLineLimit); ++i) {
        std::snprintf(text, sizeof text, "burst %05d", count - 1 - i);
        ASSERT_TRUE(shown[i].endsWith(QString::fromLatin1(text) + " ")) << i << " " << shown[i].toStdString();
    }
}

}  // namespace
}  // namespace qvnsyslog
