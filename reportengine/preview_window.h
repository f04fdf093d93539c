// The report preview window: the report's pages at a zoom, with page
// navigation, a zoom list, and while the report runs a progress line and a
// Cancel button. The window follows its job's RunState; it neither starts
// nor closes the job.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "reportengine/engine_records.h"
#include "reportengine/report_layout.h"
#include "reportengine/run_state.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;

namespace reportengine {

class PageView;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // `cancel` is called when the user presses Cancel.
    PreviewWindow(const QString& title, const WindowOptions& options, std::function<void()> cancel);
    ~PreviewWindow() override;

    // Follows a (new) run of the job.
    void SetRun(std::shared_ptr<RunState> run);
    // Zoom in percent of the page's natural size (10..400).
    void SetZoom(int percent);
    int Zoom() const { return zoom; }

    // What tests look at.
    int PageCount() const { return static_cast<int>(pages.size()); }
    int CurrentPage() const { return current; }
    void ShowPage(int index);
    QString StatusText() const;
    // Refreshes from the run state at once (the window also polls it).
    void Poll();

private:
    void UpdateControls();

    std::shared_ptr<RunState> run;
    std::shared_ptr<const ReportDocument> document;
    std::vector<Page> pages;
    int current = 0;
    int zoom = 100;
    bool shownResult = false;
    std::function<void()> cancelRun;

    QLabel* statusLabel = nullptr;
    QLabel* pageLabel = nullptr;
    QComboBox* zoomList = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* closeButton = nullptr;
    QToolButton* firstButton = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* lastButton = nullptr;
    QScrollArea* scroll = nullptr;
    PageView* view = nullptr;
    QTimer* timer = nullptr;
};

}  // namespace reportengine
