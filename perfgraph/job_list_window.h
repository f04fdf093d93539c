// JobListWindow: "Quorvane Performance Graphs", the window PerfGraph shows
// when it has no job to run. It lists the jobs of the job file, shows the
// description of the selected one, and adds, edits (both through
// JobPropertiesWindow), deletes and runs jobs. The program ends when it
// closes. All state is the current JobSettings; the window keeps none.
//
// Each handler below is what its control does, callable from a test as it
// is from the control. The properties window and the about box are opened
// through `runPropertiesWindow` and `runAboutBox`, exec() unless a test
// drives them itself.
#pragma once

#include <QDialog>
#include <functional>

#include "monlog/log_file_set.h"
#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"

class AboutBox;
class JobPropertiesWindow;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// Control ids.
enum JobListControl : int {
    kListIdClose = 2,
    kListIdHelp = 9,
    kListIdEdit = 1000,
    kListIdDelete = 1001,
    kListIdDoReport = 1003,
    kListIdAdd = 1007,
    kListIdDescription = 1014,
    kListIdJobs = 1037,
};

// The system-menu command of the about box (16 to 31 open it).
constexpr int kAboutCommand = 16;
// The help topic of this window.
constexpr unsigned long kJobListHelpContext = 134401;

class JobListWindow : public QDialog {
    Q_OBJECT
public:
    // Builds the window over `job`, lists the jobs of the job file and shows
    // the current description. `program` is read for the paths (its help
    // path as the properties window leaves it); `fileSet` merges the data
    // of Do Report's runs and releases its files when the window closes.
    JobListWindow(JobSettings& job, ProgramSettings& program, LogFileSet& fileSet, QWidget* owner = nullptr);

    // Adds the job file's names not listed yet, selects the first entry and
    // loads the current job when it has a name.
    void RefreshJobList();

    void JobListNotified();  // 1037: any notification makes the selected job current
    void Add();              // 1007
    void Edit();             // 1000
    void Delete();           // 1001
    void DoReport();         // 1003
    void Help();             // 9
    // 2 (and Escape and the close button): closes the report engine and
    // then the window. False when the engine stayed open (the user kept a
    // running report); the window then stays open.
    bool CloseWindow();
    // The window's system-menu commands: 16 to 31 open the about box.
    void SystemCommand(int command);

    void reject() override;

    std::function<int(JobPropertiesWindow&)> runPropertiesWindow;
    std::function<int(AboutBox&)> runAboutBox;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    std::string SelectedName() const;
    void SelectName(const std::string& name);
    void LoadCurrent();  // LoadJob of the current name, then its description
    void ShowDescription();

    JobSettings& job_;
    ProgramSettings& program_;
    LogFileSet& fileSet_;
    bool updating_ = false;
    QComboBox* jobs_;
    QPlainTextEdit* description_;
};

// Shows the job list window modally for the current job and returns when
// it has closed (PerfGraph's start-up then ends the program). Closes the
// help window too.
void ShowJobListWindow(JobSettings& job, const ProgramSettings& program);
