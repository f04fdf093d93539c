// Help for the windowed programs. A program asks for help as it would on
// Windows, WinHelpA with a help file "X.hlp" and a context number; the help
// file is shipped as HTML, "X.html", with one anchor per context number
// (<a name="134401">), and is shown in the program's own help window,
// scrolled to that anchor.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "platform/win_types.h"

class QTextBrowser;

// WinHelpA commands.
constexpr UINT HELP_CONTEXT = 0x0001;   // data: the context number
constexpr UINT HELP_QUIT = 0x0002;      // closes the help window
constexpr UINT HELP_CONTENTS = 0x0003;  // the start of the help file

// Shows the help file at the topic of `data` (HELP_CONTEXT) or at its start
// (HELP_CONTENTS), or closes the help window (HELP_QUIT). `owner` is the
// asking window (a QWidget*) or null. The help file is looked for at its
// own path first, then under the same name in "help/" beside the program
// and in "../share/quorvane/help/" from it. FALSE, after a message box,
// when no such file is found; FALSE for other commands.
BOOL WinHelpA(void* owner, const char* helpFile, UINT command, unsigned long data);

namespace guikit {

// "X.html" for "X.hlp" (any extension; a name without one gets ".html").
std::string HelpHtmlPath(const std::string& helpFile);

// The help window: the HTML help file in a read-only browser. One per
// program; it stays beside the window that asked for it, and is usable
// while that window is modal.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);
    // Loads `htmlPath` and scrolls to `anchor` (the start when empty).
    bool ShowTopic(const QString& htmlPath, const QString& anchor);
    QString htmlPath() const { return htmlPath_; }
    QString anchor() const { return anchor_; }
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
    QString htmlPath_;
    QString anchor_;
};

// The help window WinHelpA last showed, null when there is none.
HelpWindow* CurrentHelpWindow();

}  // namespace guikit
