// The receiver's Qt window.
#include "syslog/receiver_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextCursor>

namespace qvnsyslog {

void TextView::InsertAtTop(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The control's line break is one paragraph break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(shown);
    QTextDocument* document = edit->document();
    // Each line is followed by its break, so the last block is empty.
    while (document->blockCount() > kViewLineLimit + 1) {
        QTextCursor oldest(document->lastBlock().previous());
        oldest.setPosition(document->lastBlock().position(), QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
    }
}

ReceiverMainWindow::ReceiverMainWindow() {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    exitAction = file->addAction(QStringLiteral("&Exit"));
    exitAction->setObjectName(QStringLiteral("exitAction"));  // command 40001
    connect(exitAction, &QAction::triggered, this, [this] { Close(); });

    edit = new QPlainTextEdit(this);
    edit->setObjectName(QStringLiteral("view"));  // control 2000
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(edit);
    resize(760, 420);

    view = std::make_unique<TextView>(edit);
    Listener().view = view.get();
}

ReceiverMainWindow::~ReceiverMainWindow() {
    if (Listener().view == view.get()) Listener().view = nullptr;
}

bool ReceiverMainWindow::SelectSocketReads(int socket) {
    notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read, this);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this](QSocketDescriptor socket) {
        OnSyslogSocket(*this, static_cast<uintptr_t>(static_cast<qintptr>(socket)),
                       MakeSelectLParam(FD_READ, 0));
    });
    return notifier->isValid();
}

void ReceiverMainWindow::closeEvent(QCloseEvent* event) {
    notifier.reset();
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
