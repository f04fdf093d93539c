// The receiver's window: "QVN SYSLOG", a File menu with Exit, and the view
// filling the client area, newest line on top. Socket notifications come
// through the window's event loop, one receive each.
#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSocketNotifier>

#include <memory>

#include "syslog/listener.h"

namespace qvnsyslog {

constexpr const char* kWindowTitle = "QVN SYSLOG";
// Lines the view keeps; beyond it the oldest (at the bottom) give way.
// The log file keeps everything.
constexpr int kViewLineLimit = 10000;

// The view: a multi-line text control whose lines are inserted at the top.
class TextView : public ReceiverView {
public:
    explicit TextView(QPlainTextEdit* edit) : edit(edit) {}
    void InsertAtTop(const std::string& text) override;

private:
    QPlainTextEdit* edit;
};

// The window and its window procedure (ReceiverWndProc) in one: creating
// it creates the view and makes it the listener's view, File, Exit and the
// close box close it, closing releases the socket and ends the event loop,
// destroying it takes the view away again.
class ReceiverMainWindow : public QMainWindow, public MainWindow {
    Q_OBJECT
public:
    ReceiverMainWindow();
    ~ReceiverMainWindow() override;

    QPlainTextEdit* View() const { return edit; }
    QAction* ExitAction() const { return exitAction; }

    void* MessageBoxOwner() override { return static_cast<QWidget*>(this); }
    bool SelectSocketReads(int socket) override;
    void Close() override { close(); }

protected:
    // The window's close (File, Exit, the close box, a fatal receive error)
    // releases the socket before the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* edit = nullptr;
    QAction* exitAction = nullptr;
    std::unique_ptr<TextView> view;
    std::unique_ptr<QSocketNotifier> notifier;
};

// Runs the receiver in a window: creates the QApplication when there is
// none, shows the window, opens the socket and runs the event loop until
// the window closes. Returns false when the socket could not be opened (the
// loop is then not entered).
bool RunReceiverMainWindow();

}  // namespace qvnsyslog
