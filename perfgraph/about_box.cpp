// The about box and the program icon.
#include "perfgraph/about_box.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "perfgraph/dialog_layout.h"

namespace {

// Every coordinate is given on a 32-unit square and multiplied by s, so one drawing serves all
// sizes: at 48 pixels s is 1.5 and the frame starts at 3 and is 42 wide.
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels; without this the margin around the frame would show
    // them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    painter.setPen(QPen(QColor(40, 40, 40), 1.5 * s));
    painter.setBrush(QColor(250, 250, 240));
    painter.drawRect(QRectF(2 * s, 2 * s, 28 * s, 28 * s));
    painter.setPen(QPen(QColor(180, 180, 180), 1 * s));
    // Lines at 9, 16 and 23 units cut the frame, 2 to 30, into four equal bands.
    for (int i = 1; i < 4; ++i) painter.drawLine(QPointF(2 * s, (2 + 7 * i) * s), QPointF(30 * s, (2 + 7 * i) * s));
    painter.setPen(QPen(QColor(0, 90, 200), 2.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF line[] = {{5 * s, 24 * s}, {11 * s, 16 * s}, {16 * s, 20 * s}, {22 * s, 9 * s}, {27 * s, 13 * s}};
    painter.drawPolyline(line, 5);
    return pixmap;
}

}  // namespace

QIcon PerfGraphIcon() {
    QIcon icon;
    // Each size is drawn afresh, which keeps lines sharper than scaling one picture.
    for (int size : {16, 32, 48}) icon.addPixmap(DrawIcon(size));
    return icon;
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    setWindowTitle("About perfgraph");
    setWindowIcon(PerfGraphIcon());
    DialogUnits units = DialogUnitsOf(font());
    // Sizes follow the dialog's font, so the same units must place the children.
    setFixedSize(units.X(217), units.Y(55));

    auto* icon = new QLabel(this);
    icon->setPixmap(PerfGraphIcon().pixmap(32, 32));
    Place(icon, units, 11, 17, 20, 20);
    auto* text = new QLabel("perfgraph Version 1.0", this);
    text->setObjectName("aboutText");
    Place(text, units, 40, 10, 119, 8);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    Place(ok, units, 178, 7, 32, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
