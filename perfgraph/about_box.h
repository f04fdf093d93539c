// PerfGraph's about box and the program icon its windows show.
#pragma once

#include <QDialog>
#include <QIcon>

// The program icon: a small line chart over a grid.
QIcon PerfGraphIcon();

// "About perfgraph": the icon, "perfgraph Version 1.0" and an "OK" button
// (id 1), 217 by 55 dialog units. Opened modally from the job list
// window's system menu.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner = nullptr);
};
