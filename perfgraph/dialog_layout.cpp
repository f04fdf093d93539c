// Dialog units and the small list helpers of PerfGraph's windows.
#include "perfgraph/dialog_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QFontMetrics>
#include <QWidget>

DialogUnits DialogUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    DialogUnits units;
    units.baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    units.baseY = metrics.height();
    if (units.baseX < 1) units.baseX = 1;
    if (units.baseY < 1) units.baseY = 1;
    return units;
}

void Place(QWidget* control, const DialogUnits& units, int left, int top, int width, int height) {
    QRect rect = units.Rect(left, top, width, height);
    if (qobject_cast<QComboBox*>(control)) rect.setHeight(control->sizeHint().height());
    control->setGeometry(rect);
    // A one-line text wider than its place (the desktop's font runs wider
    // than the one the positions were made for) gets a smaller font
    // rather than losing its end.
    auto* label = qobject_cast<QLabel*>(control);
    bool oneLine = (label && !label->wordWrap() && !label->text().contains('\n')) ||
                   qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control);
    QFont font = control->font();
    if (!oneLine || font.pointSizeF() <= 0) return;
    const qreal smallest = font.pointSizeF() * 0.75;
    while (control->sizeHint().width() > rect.width() && font.pointSizeF() - 0.5 >= smallest) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        control->setFont(font);
    }
}

int AddSorted(QComboBox* list, const QString& text) {
    int position = 0;
    while (position < list->count() &&
           QString::compare(list->itemText(position), text, Qt::CaseInsensitive) <= 0) {
        ++position;
    }
    list->insertItem(position, text);
    return position;
}

int FindEntry(const QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (QString::compare(list->itemText(i), text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
