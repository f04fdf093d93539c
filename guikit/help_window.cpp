// The help window behind WinHelpA.
#include "guikit/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace guikit {

namespace {

// The one help window shared by all requests. A parent deletes its child widgets, so this window
// can vanish with its owner; QPointer then turns null and the next request creates a new one.
QPointer<HelpWindow> helpWindow;

// The help file as given, else under its name beside the program.
std::string FindHelpFile(const std::string& htmlPath) {
    if (platform::FileExists(htmlPath)) return htmlPath;
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the
    // name.
    std::string name = htmlPath.substr(htmlPath.find_last_of('/') + 1);
    std::string programDir = platform::DirectoryOf(platform::ModuleFileName());
    if (programDir.empty()) return {};
    // The first folder that has the file wins. An empty result tells WinHelpA that none has.
    for (const char* folder : {"help/", "../share/quorvane/help/"}) {
        std::string candidate = programDir + folder + name;
        if (platform::FileExists(candidate)) return candidate;
    }
    return {};
}

}  // namespace

// A dot counts as the start of an extension only after the last slash: "docs.v2/guide.hlp" and
// "docs.v2/guide" both become "docs.v2/guide.html".
std::string HelpHtmlPath(const std::string& helpFile) {
    std::string path = platform::ToSlashes(helpFile);
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".html";
}

// Qt::Window keeps the dialog a window of its own although it has a parent. The size is set only
// here, so later topics leave a size chosen by the user alone.
HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner, Qt::Window), browser_(new QTextBrowser(this)) {
    setObjectName("helpWindow");
    browser_->setObjectName("helpText");
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(560, 480);
}

// Another topic of the same file only scrolls; the page is loaded when the path differs from the
// last one asked for. Loading must come before scrolling and before the title is read. The window
// appears even if the page is empty, which the result reports as false.
bool HelpWindow::ShowTopic(const QString& htmlPath, const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(htmlPath);
    if (htmlPath != htmlPath_) browser_->setSource(url);
    htmlPath_ = htmlPath;
    anchor_ = anchor;
    if (anchor.isEmpty()) {
        browser_->verticalScrollBar()->setValue(0);
    } else {
        browser_->scrollToAnchor(anchor);
    }
    setWindowTitle(browser_->documentTitle().isEmpty() ? QStringLiteral("Help") : browser_->documentTitle());
    show();
    raise();
    activateWindow();
    return !browser_->document()->isEmpty();
}

// Null until help is first shown and again once the window is deleted, so callers must test it.
HelpWindow* CurrentHelpWindow() { return helpWindow.data(); }

}  // namespace guikit

// `owner` must be null or point to a QWidget, since it is cast without a check.
BOOL WinHelpA(void* owner, const char* helpFile, UINT command, unsigned long data) {
    using guikit::HelpWindow;
    using guikit::helpWindow;
    if (command == HELP_QUIT) {
        // Deleting null does nothing, so quitting without an open window succeeds as well; the
        // QPointer clears itself.
        delete helpWindow.data();
        return TRUE;
    }
    if (command != HELP_CONTEXT && command != HELP_CONTENTS) return FALSE;
    std::string wanted = guikit::HelpHtmlPath(helpFile ? helpFile : "");
    std::string found = guikit::FindHelpFile(wanted);
    if (found.empty()) {
        std::string text = platform::Format("Cannot find the help file %s.", wanted.c_str());
        MessageBoxA(owner, text.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A modal window blocks every window but its own children: the help
    // window follows the window that asks, so that it can be read and
    // scrolled while that window stays open.
    QWidget* parent = static_cast<QWidget*>(owner);
    if (!parent) parent = QApplication::activeModalWidget();
    // The owner may be a control inside a window; its top-level window is what the help window's
    // parent is compared with.
    if (parent) parent = parent->window();
    if (!helpWindow) {
        helpWindow = new HelpWindow(parent);
    } else if (helpWindow->parentWidget() != parent) {
        // The flag must be given again, or the help window would be embedded in its new parent.
        // Changing the parent also hides it, and ShowTopic shows it again.
        helpWindow->setParent(parent, Qt::Window);
    }
    // A context number is the anchor's name in the page: 120 scrolls to "120". Contents leaves it
    // empty, which means the top.
    QString anchor = command == HELP_CONTEXT ? QString::number(data) : QString();
    // One spelling for each path lets ShowTopic recognise the page it already has.
    QString path = QDir::cleanPath(QFileInfo(QString::fromStdString(found)).absoluteFilePath());
    return helpWindow->ShowTopic(path, anchor) ? TRUE : FALSE;
}
