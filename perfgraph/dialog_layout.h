// Placing PerfGraph's dialog controls the way a dialog template does: every
// position is given in dialog units, which follow the dialog's font. A
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its character height, so the windows keep
// their proportions with any font.
//
// Each control's objectName is its control id ("1037"), so tests, help and
// the handlers address a control by the same number.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QComboBox;
class QFont;

struct DialogUnits {
    int baseX = 8;   // average character width in pixels
    int baseY = 16;  // character height in pixels

    int X(int units) const { return (units * baseX + 2) / 4; }
    int Y(int units) const { return (units * baseY + 4) / 8; }
    QRect Rect(int left, int top, int width, int height) const {
        return QRect(X(left), Y(top), X(width), Y(height));
    }
};

// The units of `font`: the average width of the 52 letters A-Z and a-z,
// rounded, and the font's height.
DialogUnits DialogUnitsOf(const QFont& font);

// Moves `control` to the rectangle in dialog units. A drop-down list's
// height in a template is the height of its open list; the closed box
// keeps the height its style asks for.
void Place(QWidget* control, const DialogUnits& units, int left, int top, int width, int height);

// The control with the id `id` among the children of `dialog`, or null.
template <class T>
T* ControlById(const QWidget* dialog, int id) {
    return dialog->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Adds `text` to a sorted list at its place (letters compared without
// regard to case, as a sorted list box orders its entries); returns the
// position. Does not select it.
int AddSorted(QComboBox* list, const QString& text);
// The position of the entry equal to `text` (without regard to case), -1
// when there is none.
int FindEntry(const QComboBox* list, const QString& text);

