// The receiver's Qt window offscreen: title, menu, view filling it, lines
// at the top as datagrams arrive, File and Exit closing it and releasing
// the port, and a busy port reported through the message-box interface.
#include "syslog/receiver_window.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/udp_socket.h"
#include "syslog/receiver_test_support.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

class ReceiverWindowTest : public testing::ReceiverFixture {
protected:
    void TearDown() override { CloseListeningSocket(); }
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
    EXPECT_EQ(Listener().view != nullptr, true);
}

TEST_F(ReceiverWindowTest, NewestLineOnTop) {
    ReceiverMainWindow window;
    window.show();
    ASSERT_TRUE(OpenSyslogSocket(window));
    testing::SendDatagram(port, "first");
    ASSERT_TRUE(WaitForView(window, "first"));
    testing::SendDatagram(port, "second\r\nwith break");
    ASSERT_TRUE(WaitForView(window, "second"));
    QStringList lines = window.View()->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\t127.0.0.1 - second  with break ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\t127.0.0.1 - first ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "");
}

TEST_F(ReceiverWindowTest, ExitClosesAndReleasesThePort) {
    auto window = std::make_unique<ReceiverMainWindow>();
    window->show();
    ASSERT_TRUE(OpenSyslogSocket(*window));
    window->ExitAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Listener().listeningSocket, -1);
    int error = 0;
    int again = platform::CreateDatagramSocket(&error);
    EXPECT_TRUE(platform::BindAnyAddress(again, static_cast<uint16_t>(port), &error)) << error;
    platform::CloseSocket(again);
    window.reset();
    EXPECT_EQ(Listener().view, nullptr);
}

TEST_F(ReceiverWindowTest, BusyPortShowsBoxOwnedByWindow) {
    int error = 0;
    int busy = platform::CreateDatagramSocket(&error);
    ASSERT_TRUE(platform::BindAnyAddress(busy, static_cast<uint16_t>(port), &error));
    ReceiverMainWindow window;
    platform::MessageBoxRecorder boxes;
    EXPECT_FALSE(OpenSyslogSocket(window));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable To Open Socket");
    EXPECT_EQ(boxes.boxes[0].caption, "QVNSyslog");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONERROR);
    EXPECT_TRUE(window.View()->toPlainText().endsWith("\t - QVNSyslog - Unable To Open Socket \n"));
    platform::CloseSocket(busy);
}

TEST_F(ReceiverWindowTest, ViewKeepsNewestLinesUpToItsLimit) {
    QPlainTextEdit edit;
    TextView view(&edit);
    for (int i = 0; i < kViewLineLimit + 5; ++i) {
        view.InsertAtTop("\r\n");
        view.InsertAtTop("line " + std::to_string(i));
    }
    QStringList lines = edit.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), kViewLineLimit + 1);
    EXPECT_EQ(lines.first(), QString("line %1").arg(kViewLineLimit + 4));
    EXPECT_EQ(lines[kViewLineLimit - 1], "line 5");
    EXPECT_EQ(lines.last(), "");
}

}  // namespace
}  // namespace qvnsyslog
