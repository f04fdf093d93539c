// QMessageBox behind MessageBoxA.
#include "guikit/message_box_sink.h"

#include <cstdlib>
#include <memory>

namespace guikit {
namespace {

// Turns a Windows message box type into a QMessageBox, and the button pressed back into a Windows
// id. CreateMessageBox takes the type apart into buttons, icon and default button; Show runs that
// box and passes the result through ButtonId. ButtonFor and ButtonId are opposite mappings and
// have to change together, since an id missing from either one falls back to OK.
QMessageBox::StandardButtons ButtonsOf(UINT type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::StandardButton ButtonFor(int id) {
    switch (id) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(UINT type) {
    // The icon sits in the second four bits, so the button set and the default button do not
    // disturb the match.
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int ButtonId(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

QMessageBox* CreateMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                              UINT type) {
    auto* box = new QMessageBox(IconOf(type), QString::fromStdString(caption),
                                QString::fromStdString(text), ButtonsOf(type), owner);
    // DefaultButton gives a Windows id, which is translated to Qt's button first. The buttons must
    // already be in the box, because Qt ignores a default that is not among them.
    box->setDefaultButton(ButtonFor(platform::DefaultButton(type)));
    return box;
}

int QtMessageBoxSink::Show(void* owner, const std::string& text, const std::string& caption,
                           UINT type) {
    // Deletes the box when Show returns; as a mere child of the owner it would stay until the
    // owner is destroyed.
    std::unique_ptr<QMessageBox> box(
        CreateMessageBox(static_cast<QWidget*>(owner), text, caption, type));
    int pressed = box->exec();
    // A box closed without a button (Escape, close box) gives its escape
    // button, or the default one.
    auto button = static_cast<QMessageBox::StandardButton>(pressed);
    // Tested before ButtonId, which would turn NoButton into IDOK even for a Yes/No box.
    if (button == QMessageBox::NoButton) return platform::DefaultButton(type);
    return ButtonId(button);
}

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        if (value && *value) return true;
    }
    return false;
}

}  // namespace guikit
