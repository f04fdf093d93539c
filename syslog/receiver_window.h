// The receiver's window: "QVN SYSLOG", a File menu with Exit, and the view
// filling the client area, newest line on top. The socket is read on a
// receiving thread of the window's own, so receiving never waits for the
// window; the view takes the lines that arrived at most about 30 times a
// second (less often when a refresh is costly) and puts them at its top in
// one go.
#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <string_view>
#include <vector>

#include "syslog/listener.h"
#include "syslog/receiver_loop.h"
#include "syslog/view_feed.h"

namespace qvnsyslog {

constexpr const char* kWindowTitle = "QVN SYSLOG";

// The view: a multi-line text control whose lines are inserted at the top.
// It keeps the newest kViewLineLimit lines (each followed by its line
// break); beyond them the oldest, at the bottom, give way. The log file
// keeps everything.
class TextView {
public:
    explicit TextView(QPlainTextEdit* edit);
    // Puts `lines` (oldest first) at the top, the newest first.
    void ShowAtTop(const std::vector<std::string_view>& lines);

private:
    QPlainTextEdit* edit;
};

// The window and its window procedure (ReceiverWndProc) in one: creating
// it creates the view and makes its feed the listener's view, File, Exit
// and the close box close it, closing stops the receiving thread, releases
// the socket and ends the event loop, destroying it takes the view away
// again.
class ReceiverMainWindow : public QMainWindow, public MainWindow {
    Q_OBJECT
public:
    ReceiverMainWindow();
    ~ReceiverMainWindow() override;

    QPlainTextEdit* View() const { return edit; }
    QAction* ExitAction() const { return exitAction; }
    // Takes what arrived since the last refresh into the view (the timer's
    // work, about 30 times a second).
    void RefreshView();

    void* MessageBoxOwner() override { return static_cast<QWidget*>(this); }
    // Starts the receiving thread on `socket`.
    bool SelectSocketReads(int socket) override;
    // From the receiving thread (a fatal receive error) the close is passed
    // to the window's own thread.
    void Close() override;

protected:
    // The window's close (File, Exit, the close box, a fatal receive error)
    // stops receiving and releases the socket before the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    // A refresh that took `lastCost` is followed by the next after
    // kViewRefreshInterval, or kRefreshPauseFactor times its cost when
    // that is longer.
    static constexpr int kRefreshPauseFactor = 3;
    void ScheduleRefresh(std::chrono::milliseconds lastCost);

    QPlainTextEdit* edit = nullptr;
    QAction* exitAction = nullptr;
    ViewFeed feed{kViewLineLimit};
    std::unique_ptr<TextView> view;
    QTimer refresh;
    ReceivingThread receiving;
};

// Runs the receiver in a window: creates the QApplication when there is
// none, shows the window, opens the socket and runs the event loop until
// the window closes. Returns false when the socket could not be opened (the
// loop is then not entered).
bool RunReceiverMainWindow();

}  // namespace qvnsyslog
