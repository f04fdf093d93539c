// The report preview window.
#include "reportengine/preview_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace reportengine {

// Paints one page scaled by the zoom (100% = the page at 96 dots per inch).
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent) { setObjectName("pageView"); }

    // The view shares ownership of the document but only borrows the page list, which must outlive
    // it and stay at the same address. PreviewWindow passes its own member and calls this again
    // whenever the document, page or zoom changes.
    void SetPage(std::shared_ptr<const ReportDocument> doc, const std::vector<Page>* all, int index,
                 int zoom) {
        document = std::move(doc);
        pages = all;
        page = index;
        // Pages are laid out in points, 72 to the inch. At 100% the scale is 96 / 72 = 1.333, so a
        // page 595 points wide gives 793.3, cut to 793, and the added pixel makes 794.
        scale = zoom / 100.0 * 96.0 / 72.0;
        setFixedSize(static_cast<int>(kPageWidth * scale) + 1, static_cast<int>(kPageHeight * scale) + 1);
        // setFixedSize alone does not repaint when the size stays the same, as when only the page
        // changes.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Filled before the scale is set, because rect() is in widget pixels. This grey is all
        // that shows until there is a document.
        painter.fillRect(rect(), QColor(128, 128, 128));
        if (!document || !pages) return;
        painter.scale(scale, scale);
        PaintPage(painter, *document, *pages, page);
    }

private:
    std::shared_ptr<const ReportDocument> document;
    // Not owned; points to the window's list.
    const std::vector<Page>* pages = nullptr;
    int page = 0;
    double scale = 1;
};

namespace {
constexpr int kZooms[] = {400, 300, 200, 150, 100, 75, 50, 25};
}

PreviewWindow::PreviewWindow(const QString& title, const WindowOptions& options,
                             std::function<void()> cancel)
    : cancelRun(std::move(cancel)) {
    setObjectName("reportPreview");
    setWindowTitle(title);
    // Closing deletes the window, so pointers to it are stale afterwards, and a window that is to
    // be closed must have been created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto on = [&](int word) { return options.words[word] != 0; };

    auto* bar = new QHBoxLayout;
    firstButton = new QToolButton(this);
    firstButton->setText("|<");
    firstButton->setObjectName("firstPage");
    previousButton = new QToolButton(this);
    previousButton->setText("<");
    previousButton->setObjectName("previousPage");
    nextButton = new QToolButton(this);
    nextButton->setText(">");
    nextButton->setObjectName("nextPage");
    lastButton = new QToolButton(this);
    lastButton->setText(">|");
    lastButton->setObjectName("lastPage");
    pageLabel = new QLabel(this);
    pageLabel->setObjectName("pageLabel");
    for (QToolButton* b : {firstButton, previousButton}) bar->addWidget(b);
    bar->addWidget(pageLabel);
    for (QToolButton* b : {nextButton, lastButton}) bar->addWidget(b);
    for (QWidget* w : {static_cast<QWidget*>(firstButton), static_cast<QWidget*>(previousButton),
                       static_cast<QWidget*>(nextButton), static_cast<QWidget*>(lastButton)})
        w->setVisible(on(kShowPageNavigation));
    // The label serves both options, so either one shows it. Controls that are switched off are
    // hidden but still created, which lets UpdateControls use them all without checks for null.
    pageLabel->setVisible(on(kShowPageNavigation) || on(kShowPageCount));

    zoomList = new QComboBox(this);
    zoomList->setObjectName("zoomList");
    // The percentage is also stored as the item's data: SetZoom finds the entry by it, and the
    // list's handler reads it back instead of parsing the text.
    for (int z : kZooms) zoomList->addItem(QString("%1%").arg(z), z);
    zoomList->setVisible(on(kShowZoomControl));
    bar->addWidget(zoomList);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName("statusLabel");
    statusLabel->setVisible(on(kShowProgressControls));
    bar->addWidget(statusLabel, 1);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setVisible(on(kShowCancelButton));
    bar->addWidget(cancelButton);
    closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("closeButton");
    closeButton->setVisible(on(kShowCloseButton));
    bar->addWidget(closeButton);

    scroll = new QScrollArea(this);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignHCenter);
    view = new PageView(scroll);
    scroll->setWidget(view);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);
    resize(900, 1000);

    connect(firstButton, &QToolButton::clicked, this, [this] { ShowPage(0); });
    // ShowPage brings the index into range, so the buttons can pass current - 1 or current + 1
    // unchecked.
    connect(previousButton, &QToolButton::clicked, this, [this] { ShowPage(current - 1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { ShowPage(current + 1); });
    connect(lastButton, &QToolButton::clicked, this, [this] { ShowPage(PageCount() - 1); });
    // activated comes only from a choice by the user, so the setCurrentIndex call in SetZoom does
    // not lead back here.
    connect(zoomList, &QComboBox::activated, this,
            [this](int index) { SetZoom(zoomList->itemData(index).toInt()); });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (cancelRun) cancelRun();
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &PreviewWindow::Poll);
    // The timer is not stopped when a run ends. Poll returns at once while there is nothing new,
    // and a later SetRun is followed without starting it again.
    timer->start();
    SetZoom(100);
    UpdateControls();
}

PreviewWindow::~PreviewWindow() = default;

// Clearing shownResult lets Poll take over one more result. The pages of the previous run stay on
// view until the new run delivers its document.
void PreviewWindow::SetRun(std::shared_ptr<RunState> newRun) {
    run = std::move(newRun);
    shownResult = false;
    Poll();
}

void PreviewWindow::SetZoom(int percent) {
    zoom = std::clamp(percent, 10, 400);
    // A zoom outside the fixed list gets an entry of its own at the end: 120 adds "120%" once, and
    // the next call with 120 finds it. The limits apply first, so 500 selects the existing 400.
    int index = zoomList->findData(zoom);
    if (index < 0) {
        zoomList->addItem(QString("%1%").arg(zoom), zoom);
        index = zoomList->count() - 1;
    }
    zoomList->setCurrentIndex(index);
    view->SetPage(document, &pages, current, zoom);
}

void PreviewWindow::ShowPage(int index) {
    // Without pages the upper limit would be -1, below the lower limit 0, which std::clamp does
    // not allow.
    if (pages.empty()) return;
    current = std::clamp(index, 0, PageCount() - 1);
    view->SetPage(document, &pages, current, zoom);
    UpdateControls();
}

QString PreviewWindow::StatusText() const { return statusLabel->text(); }

// Runs from the timer and directly from SetRun. While a run is in state 1 or 2 it only refreshes
// the counters; once the run has finished it takes over the result exactly once.
void PreviewWindow::Poll() {
    if (!run || shownResult) return;
    int16_t state = run->state.load();
    if (state == 2 || state == 1) {
        statusLabel->setText(QString("Reading data: %1 rows, %2 selected")
                                 .arg(run->rowsRead.load())
                                 .arg(run->rowsSelected.load()));
        UpdateControls();
        return;
    }
    // The state may already have moved on while `finished` is not yet set. The result is then left
    // alone until a later tick.
    if (!run->finished.load()) return;
    shownResult = true;
    // The document and the error text are read under the run's mutex, while the state, the flag
    // and the counters are read with atomic loads.
    std::lock_guard<std::mutex> lock(run->mutex);
    // State 3 without a document falls through to the "Failed" text. A cancelled or failed run
    // leaves the pages already shown as they are.
    if (state == 3 && run->document) {
        document = run->document;
        pages = LayoutPages(*document);
        current = 0;
        statusLabel->setText(QString("%1 records").arg(document->rowCount));
        // The list is replaced in place, so the view's pointer to it still holds, but the view
        // needs the new document and page index that go with it.
        view->SetPage(document, &pages, current, zoom);
    } else if (state == 5) {
        statusLabel->setText("Cancelled");
    } else {
        statusLabel->setText(QString("Failed: %1").arg(QString::fromStdString(run->errorText)));
    }
    UpdateControls();
}

void PreviewWindow::UpdateControls() {
    // Cancel is enabled in state 2 only, although Poll shows the progress text in state 1 too.
    bool running = run && !run->finished.load() && run->state.load() == 2;
    cancelButton->setEnabled(running);
    pageLabel->setText(pages.empty() ? QString("Page 0 of 0")
                                     : QString("Page %1 of %2").arg(current + 1).arg(pages.size()));
    firstButton->setEnabled(current > 0);
    previousButton->setEnabled(current > 0);
    // `current` counts from 0, the label from 1. With no pages current is 0 and 1 < 0 is false, so
    // all four buttons are disabled.
    nextButton->setEnabled(current + 1 < PageCount());
    lastButton->setEnabled(current + 1 < PageCount());
}

}  // namespace reportengine
