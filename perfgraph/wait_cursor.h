// The wait cursor while PerfGraph's windows prepare or run a report, the
// arrow again when the step ends (or earlier, before a message box).
#pragma once

#include <QGuiApplication>

class WaitCursor {
public:
    WaitCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            set_ = true;
        }
    }
    ~WaitCursor() { Arrow(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Back to the arrow now. The report run may have put the arrow back
    // itself already.
    void Arrow() {
        if (set_ && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        set_ = false;
    }

private:
    bool set_ = false;
};
