// The windowed programs' message boxes: a QMessageBox for each MessageBoxA
// call, with the buttons, icon and default button of the box type.
#pragma once

#include <QMessageBox>

#include "platform/message_box.h"

namespace guikit {

// Shows each box modally over its owner (a QWidget*, or null) and returns
// the Windows id of the button pressed. Needs a QApplication.
class QtMessageBoxSink : public platform::MessageBoxSink {
public:
    int Show(void* owner, const std::string& text, const std::string& caption,
             UINT type) override;
};

// The box a QtMessageBoxSink shows for `type`, unshown (for tests and for
// callers that want to open it themselves). Texts are taken as UTF-8.
QMessageBox* CreateMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                              UINT type);
// The Windows button id of a standard button of such a box.
int ButtonId(QMessageBox::StandardButton button);

// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

}  // namespace guikit
