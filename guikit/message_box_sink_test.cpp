// The Qt message box built for each box type: buttons, icon, default.
#include "guikit/message_box_sink.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace guikit {
namespace {

// Builds boxes for a table of types without showing them and compares buttons, icon, default and
// texts; then presses a button in a shown box to check the id that Show returns. The click is
// scheduled before Show is called, because Show blocks until the box closes.
TEST(CreateMessageBoxTest, TypeGivesButtonsIconAndDefault) {
    struct Row {
        UINT type;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
    } rows[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
        {MB_OK | MB_ICONERROR, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok},
        {MB_OK | MB_ICONEXCLAMATION, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question, QMessageBox::No},
        {MB_OKCANCEL, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon, QMessageBox::Ok},
    };
    for (const Row& row : rows) {
        // Adds the type to a failure message, as the rows share the same expectations.
        SCOPED_TRACE(row.type);
        std::unique_ptr<QMessageBox> box(CreateMessageBox(nullptr, "text", "caption", row.type));
        EXPECT_EQ(box->standardButtons(), row.buttons);
        EXPECT_EQ(box->icon(), row.icon);
        EXPECT_EQ(box->standardButton(box->defaultButton()), row.defaultButton);
        EXPECT_EQ(box->text(), "text");
        EXPECT_EQ(box->windowTitle(), "caption");
    }
}

TEST(QtMessageBoxSinkTest, ReturnsWindowsIdOfPressedButton) {
    QtMessageBoxSink sink;
    // The zero timer fires once the event loop of exec runs. Show hands out no pointer to its box,
    // so the box is looked up among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(QMessageBox::No)->click();
        }
    });
    EXPECT_EQ(sink.Show(nullptr, "Delete?", "Q", MB_YESNO), IDNO);
}

}  // namespace
}  // namespace guikit
