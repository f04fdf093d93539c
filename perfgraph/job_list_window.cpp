// The job list window: its controls at their dialog-unit positions and one
// handler per control.
#include "perfgraph/job_list_window.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "guikit/help_window.h"
#include "perfgraph/about_box.h"
#include "perfgraph/dialog_layout.h"
#include "perfgraph/job_properties_window.h"
#include "perfgraph/job_store.h"
#include "perfgraph/report_run.h"
#include "perfgraph/wait_cursor.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace {

// Keeps a shared JobSettings in step with the job picked in the list. Handlers put the selected
// name into job_, LoadCurrent reads that job's settings, and the description box shows the result.
// While the code changes the list itself, updating_ is set, so that the index signal and the focus
// filter do not take the change for a user's choice. The properties window edits the same
// JobSettings, and an empty jobName when it returns means that it was cancelled. Closing asks the
// report engine first, which can refuse.
constexpr const char kCaption[] = "Quorvane Performance Graphs";
constexpr const char kDeleteQuestion[] = "Delete print job: '%s'?";

}  // namespace

// The three references are kept, so the caller's objects must outlive the window. BuildControls
// has to come first, as the two calls at the end already use the controls.
JobListWindow::JobListWindow(JobSettings& job, ProgramSettings& program, LogFileSet& fileSet, QWidget* owner)
    : QDialog(owner), job_(job), program_(program), fileSet_(fileSet) {
    runPropertiesWindow = [](JobPropertiesWindow& window) { return window.exec(); };
    runAboutBox = [](AboutBox& box) { return box.exec(); };
    BuildControls();
    RefreshJobList();
    ShowDescription();
}

void JobListWindow::BuildControls() {
    setWindowTitle(kCaption);
    setWindowIcon(PerfGraphIcon());
    const DialogUnits units = DialogUnitsOf(font());
    setFixedSize(units.X(299), units.Y(138));

    auto* group = new QGroupBox("Report Jobs", this);
    Place(group, units, 5, 9, 287, 101);
    jobs_ = new QComboBox(this);
    jobs_->setObjectName(QString::number(kListIdJobs));
    Place(jobs_, units, 53, 22, 165, 96);
    jobs_->installEventFilter(this);
    auto* nameLabel = new QLabel("Job &Name:", this);
    nameLabel->setBuddy(jobs_);
    Place(nameLabel, units, 12, 24, 35, 8);
    auto* descriptionLabel = new QLabel("Description:", this);
    Place(descriptionLabel, units, 11, 56, 38, 8);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QString::number(kListIdDescription));
    description_->setReadOnly(true);
    Place(description_, units, 53, 44, 166, 37);

    auto button = [&](const char* text, int id, int l, int t, int w, int h, void (JobListWindow::*handler)()) {
        auto* control = new QPushButton(text, this);
        control->setObjectName(QString::number(id));
        // Push buttons in a QDialog are auto-default and would take over Enter when focused; this
        // leaves Enter to Do Report.
        control->setAutoDefault(false);
        Place(control, units, l, t, w, h);
        connect(control, &QPushButton::clicked, this, handler);
        return control;
    };
    button("&Add", kListIdAdd, 229, 23, 57, 14, &JobListWindow::Add);
    button("&Edit", kListIdEdit, 230, 40, 56, 14, &JobListWindow::Edit);
    button("&Delete", kListIdDelete, 230, 58, 56, 14, &JobListWindow::Delete);
    button("Do &Report", kListIdDoReport, 230, 78, 55, 14, &JobListWindow::DoReport)->setDefault(true);
    button("Close", kListIdClose, 168, 118, 56, 14, &JobListWindow::reject);
    button("&Help", kListIdHelp, 230, 118, 55, 14, &JobListWindow::Help);

    connect(jobs_, &QComboBox::currentIndexChanged, this, [this] {
        // The connection is live before the constructor calls RefreshJobList, which without this
        // test would load the first job at opening.
        if (!updating_) JobListNotified();
    });
}

std::string JobListWindow::SelectedName() const {
    return jobs_->currentIndex() < 0 ? std::string() : jobs_->currentText().toStdString();
}

// An unknown name leaves the selection alone. The change is silent, so callers refresh the
// description themselves.
void JobListWindow::SelectName(const std::string& name) {
    int position = FindEntry(jobs_, QString::fromStdString(name));
    if (position < 0) return;
    updating_ = true;
    jobs_->setCurrentIndex(position);
    updating_ = false;
}

void JobListWindow::LoadCurrent() {
    if (!job_.jobName.empty()) LoadJob(job_, program_, job_.jobName);
    ShowDescription();
}

void JobListWindow::ShowDescription() { description_->setPlainText(QString::fromStdString(job_.description)); }

void JobListWindow::RefreshJobList() {
    updating_ = true;
    for (const std::string& name : ListJobs(program_)) {
        QString text = QString::fromStdString(name);
        if (FindEntry(jobs_, text) < 0) AddSorted(jobs_, text);
    }
    // The first entry is selected whatever job is current, which is why Add and Edit call
    // SelectName afterwards.
    jobs_->setCurrentIndex(jobs_->count() > 0 ? 0 : -1);
    updating_ = false;
    if (!job_.jobName.empty()) LoadJob(job_, program_, job_.jobName);
}

void JobListWindow::JobListNotified() {
    if (jobs_->currentIndex() < 0) return;
    job_.jobName = SelectedName();
    LoadCurrent();
}

bool JobListWindow::eventFilter(QObject* watched, QEvent* event) {
    // Focus on the list (and opening it) is a notification like a selection.
    if (watched == jobs_ && event->type() == QEvent::FocusIn && !updating_) JobListNotified();
    return QDialog::eventFilter(watched, event);
}

void JobListWindow::Add() {
    // With an empty name the properties window loads no saved job; its other fields start from the
    // settings job_ still holds.
    job_.jobName.clear();
    job_.description.clear();
    {
        JobPropertiesWindow window(job_, program_, fileSet_, nullptr);
        runPropertiesWindow(window);
    }
    RefreshJobList();
    if (job_.jobName.empty()) {
        // RefreshJobList has just selected entry 0, so this name matches the selection.
        job_.jobName = jobs_->count() > 0 ? jobs_->itemText(0).toStdString() : std::string();
    } else {
        SelectName(job_.jobName);
    }
    LoadCurrent();
}

void JobListWindow::Edit() {
    if (jobs_->currentIndex() >= 0) job_.jobName = SelectedName();
    // A copy is needed, because the properties window writes to job_.jobName while the user types.
    const std::string oldName = job_.jobName;
    {
        JobPropertiesWindow window(job_, program_, fileSet_, this);
        runPropertiesWindow(window);
    }
    if (job_.jobName.empty()) return;  // cancelled
    if (job_.jobName != oldName) {
        // Saved under a new name; the old job stays in the file.
        RefreshJobList();
        SelectName(job_.jobName);
    }
    ShowDescription();
}

void JobListWindow::Delete() {
    job_.jobName.clear();
    job_.description.clear();
    if (jobs_->currentIndex() < 0) return;  // nothing to delete
    job_.jobName = SelectedName();
    std::string question = platform::Format(kDeleteQuestion, job_.jobName.c_str());
    if (MessageBoxA(static_cast<QWidget*>(this), question.c_str(), kCaption, MB_YESNO) != IDYES) return;
    // The entry leaves the list only after DeleteJob succeeds, so list and job file agree.
    if (!DeleteJob(program_, job_.jobName)) return;
    int position = jobs_->currentIndex();
    updating_ = true;
    jobs_->removeItem(position);
    // Deleting position 2 of three selects 1; deleting position 0 selects the entry that moved up
    // to 0; an emptied list gets -1.
    jobs_->setCurrentIndex(jobs_->count() == 0 ? -1 : (position > 0 ? position - 1 : 0));
    updating_ = false;
    job_.jobName = SelectedName();
    // After the last job the name is empty, so nothing is loaded and the description cleared above
    // blanks the box.
    LoadCurrent();
}

void JobListWindow::DoReport() {
    // Without a selection the run uses the current settings as they stand.
    if (jobs_->currentIndex() >= 0) job_.jobName = SelectedName();
    WaitCursor wait;
    job_.interactive = true;
    RunJob(job_, program_, fileSet_, job_.jobName);
}

void JobListWindow::Help() {
    WinHelpA(static_cast<QWidget*>(this), program_.helpPath.c_str(), HELP_CONTEXT, kJobListHelpContext);
}

bool JobListWindow::CloseWindow() {
    job_.jobName.clear();
    WaitCursor wait;
    if (!CloseEngine(job_.interactive, program_)) return false;
    wait.Arrow();
    fileSet_.CloseAll();
    // The base version is named explicitly, since this class's reject() calls CloseWindow and
    // would recurse.
    QDialog::reject();
    return true;
}

void JobListWindow::reject() { CloseWindow(); }

void JobListWindow::SystemCommand(int command) {
    // Windows reserves the low four bits of a system command for itself, so command 16 may arrive
    // as anything from 16 to 31.
    if (command < kAboutCommand || command > 31) return;
    AboutBox box(this);
    runAboutBox(box);
}

void JobListWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The window's own menu: the window manager's menu cannot be extended,
    // so the about item sits in the menu of the window's background.
    QMenu menu(this);
    menu.addSeparator();
    QAction* about = menu.addAction("&About PerfGraph...");
    // exec() returns null when the menu is dismissed, which matches no item.
    if (menu.exec(event->globalPos()) == about) SystemCommand(kAboutCommand);
}

void ShowJobListWindow(JobSettings& job, const ProgramSettings& program) {
    ProgramSettings settings = program;  // the windows change the help path
    // Declared outside the block, because the window refers to it until it is destroyed.
    LogFileSet fileSet;
    {
        JobListWindow window(job, settings, fileSet);
        window.exec();
    }
    WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
}
