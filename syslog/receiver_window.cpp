// The receiver's Qt window.
#include "syslog/receiver_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include <algorithm>

#include "platform/thread_priority.h"

namespace qvnsyslog {

TextView::TextView(QPlainTextEdit* edit) : edit(edit) {
    // Lines are put in as the control's own text, never to be undone; an
    // undo record per refresh would only grow.
    edit->setUndoRedoEnabled(false);
}

void TextView::ShowAtTop(const std::vector<std::string_view>& lines) {
    if (lines.empty()) return;
    size_t shown = std::min(lines.size(), kViewLineLimit);
    std::string text;
    size_t bytes = 0;
    for (size_t i = lines.size() - shown; i < lines.size(); ++i) bytes += lines[i].size() + 1;
    text.reserve(bytes);
    for (size_t i = lines.size(); i-- > lines.size() - shown;) {
        text.append(lines[i]);
        text += '\n';  // the control's line break is one paragraph break
    }
    QString newest = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextDocument* document = edit->document();
    if (shown == kViewLineLimit) {
        // Everything there before gives way.
        edit->setPlainText(newest);
        return;
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(newest);
    // Each line is followed by its break, so the last block is empty: the
    // oldest lines beyond the limit go from the block after the limit on.
    if (document->blockCount() > static_cast<int>(kViewLineLimit) + 1) {
        cursor.setPosition(document->findBlockByNumber(static_cast<int>(kViewLineLimit)).position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
}

ReceiverMainWindow::ReceiverMainWindow() {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    exitAction = file->addAction(QStringLiteral("&Exit"));
    exitAction->setObjectName(QStringLiteral("exitAction"));  // command 40001
    connect(exitAction, &QAction::triggered, this, [this] { close(); });

    edit = new QPlainTextEdit(this);
    edit->setObjectName(QStringLiteral("view"));  // control 2000
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(edit);
    resize(760, 420);

    view = std::make_unique<TextView>(edit);
    Listener().view = &feed;
    // Re-armed after each refresh (ScheduleRefresh).
    refresh.setSingleShot(true);
    connect(&refresh, &QTimer::timeout, this, [this] {
        QElapsedTimer cost;
        cost.start();
        RefreshView();
        ScheduleRefresh(std::chrono::milliseconds(cost.elapsed()));
    });
    refresh.start(kViewRefreshInterval);
}

ReceiverMainWindow::~ReceiverMainWindow() {
    receiving.Stop();
    if (Listener().view == &feed) Listener().view = nullptr;
}

void ReceiverMainWindow::ScheduleRefresh(std::chrono::milliseconds lastCost) {
    // A refresh that took long (a view far behind, many lines at a time)
    // is followed by a pause of several times its cost, so that the view
    // never takes more than a fraction of the processor the receiver
    // shares with it; what arrives meanwhile comes at the next refresh.
    refresh.start(std::max(kViewRefreshInterval, lastCost * kRefreshPauseFactor));
}

void ReceiverMainWindow::RefreshView() {
    ViewFeed::Taken taken = feed.Take();
    view->ShowAtTop(taken.lines);
}

bool ReceiverMainWindow::SelectSocketReads(int socket) {
    bool started = receiving.Start(socket, [this] {
        OnSyslogSocket(*this, static_cast<uintptr_t>(Listener().listeningSocket),
                       MakeSelectLParam(FD_READ, 0));
    });
    // The window gives way to the receiving thread (started above, so it
    // keeps the priority the program was given).
    if (started) platform::LowerThreadPriority(kViewPriorityDrop);
    return started;
}

void ReceiverMainWindow::Close() {
    if (QThread::currentThread() == thread()) {
        close();
        return;
    }
    receiving.Quit();
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void ReceiverMainWindow::closeEvent(QCloseEvent* event) {
    receiving.Stop();
    CloseListeningSocket();
    event->accept();
}

bool RunReceiverMainWindow() {
    static int argc = 1;
    static char name[] = "QVNSyslog";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    ReceiverMainWindow window;
    window.show();
    if (!OpenSyslogSocket(window)) return false;
    QApplication::exec();
    return true;
}

}  // namespace qvnsyslog
