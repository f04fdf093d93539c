// The job list window, driven through its real controls: the list and the
// description, Add, Edit, Delete, Do Report, Close with a running report,
// help and the about box.
#include "perfgraph/job_list_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <thread>

#include "guikit/help_window.h"
#include "perfgraph/about_box.h"
#include "perfgraph/dialog_layout.h"
#include "perfgraph/job_properties_window.h"
#include "perfgraph/report_run.h"
#include "perfgraph/start_up.h"
#include "platform/registry.h"
#include "perfgraph/windows_test_fixture.h"
#include "reportengine/engine.h"
#include "testsupport/test_environment.h"

namespace {

// Tests the job list window by comparing its list, the shared JobSettings and, in places, the text
// of the job file. A test writes the job file before Open(), since the window reads the names
// while it is built. Message boxes end up in `recorder`, which replies with the answers queued
// beforehand, and lambdas in the window's two runners stand in for the modal loops of the
// properties window and the about box, so no test waits for a user. The jobs are unsorted in this
// text, so a sorted list shows that the window orders them.
const char kThreeJobs[] =
    "[Weekly]\nARGS=-Dlastw -z100\nDESCRIPTION=Last week\n"
    "[Daily]\nARGS=-rqvnstatdaily.rpt -Dtd -z100\nDESCRIPTION=Today\n"
    "[Monthly]\nARGS=-Dlastm -z100\nDESCRIPTION=Last month\n";

class JobListTest : public WindowsTest {
protected:
    JobListWindow& Open() {
        // A second call builds the new window before the assignment destroys the old one.
        window_ = std::make_unique<JobListWindow>(job, program, fileSet);
        return *window_;
    }
    // Controls are looked up by the numeric ids that BuildControls sets as their object names.
    QComboBox* Jobs() { return ControlById<QComboBox>(window_.get(), kListIdJobs); }
    QString Description() { return ControlById<QPlainTextEdit>(window_.get(), kListIdDescription)->toPlainText(); }
    QStringList Names() {
        QStringList names;
        for (int i = 0; i < Jobs()->count(); ++i) names << Jobs()->itemText(i);
        return names;
    }

    // As a member of the derived fixture it is destroyed before the base part, so the window goes
    // before the objects it refers to.
    std::unique_ptr<JobListWindow> window_;
};

TEST_F(JobListTest, ListsTheJobsSortedAndShowsTheSelectedDescription) {
    WriteJobFile(kThreeJobs);
    JobListWindow& window = Open();
    EXPECT_EQ(window.windowTitle(), "Quorvane Performance Graphs");
    EXPECT_EQ(Names(), QStringList({"Daily", "Monthly", "Weekly"}));
    EXPECT_EQ(Jobs()->currentIndex(), 0);
    EXPECT_EQ(job.jobName, "");  // opening loads nothing without a current job
    EXPECT_EQ(Description(), "");

    // Position 2 is Weekly in the sorted list although it comes first in the file. The signal is
    // the one a user's pick would send, and the date option checked below shows that the whole job
    // was loaded, not just its name.
    Jobs()->setCurrentIndex(2);
    EXPECT_EQ(job.jobName, "Weekly");
    EXPECT_EQ(job.dateOption, kDateLastWeek);
    EXPECT_EQ(Description(), "Last week");
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(JobListTest, EmptyJobFileRunsTheCurrentSettings) {
    Open();
    EXPECT_EQ(Jobs()->count(), 0);
    // Set to false first, so that the check after the click proves Do Report turned it on.
    job.interactive = false;
    ControlById<QPushButton>(window_.get(), kListIdDoReport)->click();
    EXPECT_TRUE(job.interactive);
    // The default data file without weekly statistics: the run says so.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "No data for this report!");
}

TEST_F(JobListTest, AddThenCancelMakesTheFirstJobCurrent) {
    WriteJobFile(kThreeJobs);
    Open();
    // Starting from Weekly makes sure that Daily, expected below, is not just the job that was
    // current before.
    Jobs()->setCurrentIndex(2);
    bool opened = false;
    window_->runPropertiesWindow = [&](JobPropertiesWindow& properties) {
        opened = true;
        EXPECT_EQ(properties.parentWidget(), nullptr);  // Add opens it without owner
        EXPECT_EQ(ControlById<QWidget>(&properties, kIdJobName)->isEnabled(), true);
        // Cancel empties the job name, by which Add recognises it; the number returned by the
        // lambda is ignored.
        properties.Cancel();
        return 0;
    };
    window_->Add();
    EXPECT_TRUE(opened);
    EXPECT_EQ(job.jobName, "Daily");
    EXPECT_EQ(job.dateOption, kDateToday);
    EXPECT_EQ(Description(), "Today");
}

TEST_F(JobListTest, AddedJobIsListedAndSelected) {
    WriteJobFile(kThreeJobs);
    Open();
    // Another program adds a job meanwhile: it is listed too.
    WriteJobFile(std::string(kThreeJobs) + "[Hourly]\nARGS=-Dtd -z100\n");
    window_->runPropertiesWindow = [&](JobPropertiesWindow& properties) {
        // setText fires textChanged, which carries the name into the job settings. Apply returns
        // without saving when that name is empty.
        ControlById<QLineEdit>(&properties, kIdJobName)->setText("Quarterly");
        ControlById<QLineEdit>(&properties, kIdDescription)->setText("Three months");
        properties.Apply();
        return 1;
    };
    window_->Add();
    // Hourly comes from the rewritten file and Quarterly from Apply; RefreshJobList adds both at
    // their sorted places.
    EXPECT_EQ(Names(), QStringList({"Daily", "Hourly", "Monthly", "Quarterly", "Weekly"}));
    EXPECT_EQ(Jobs()->currentText(), "Quarterly");
    EXPECT_EQ(job.jobName, "Quarterly");
    EXPECT_EQ(Description(), "Three months");
}

TEST_F(JobListTest, EditSavedUnderANewNameKeepsTheOldJob) {
    WriteJobFile(kThreeJobs);
    Open();
    Jobs()->setCurrentIndex(1);  // Monthly
    window_->runPropertiesWindow = [&](JobPropertiesWindow& properties) {
        EXPECT_EQ(properties.parentWidget(), window_.get());
        // The constructor has already loaded the job, so the fields are filled before the runner
        // is called.
        EXPECT_EQ(ControlById<QLineEdit>(&properties, kIdJobName)->text(), "Monthly");
        ControlById<QLineEdit>(&properties, kIdJobName)->setText("Yearly");
        ControlById<QLineEdit>(&properties, kIdDescription)->setText("Every month of the year");
        properties.Apply();
        return 1;
    };
    window_->Edit();
    EXPECT_EQ(Names(), QStringList({"Daily", "Monthly", "Weekly", "Yearly"}));
    EXPECT_EQ(Jobs()->currentText(), "Yearly");
    EXPECT_EQ(Description(), "Every month of the year");
    // The old section has to survive the save unchanged, with its arguments and description.
    EXPECT_NE(JobFile().find("[Monthly]\nARGS=-Dlastm -z100\nDESCRIPTION=Last month\n"), std::string::npos);
    EXPECT_NE(JobFile().find("[Yearly]\n"), std::string::npos);

    // A cancelled edit changes nothing in the window.
    window_->runPropertiesWindow = [](JobPropertiesWindow& properties) {
        properties.Cancel();
        return 0;
    };
    window_->Edit();
    EXPECT_EQ(Jobs()->currentText(), "Yearly");
    EXPECT_EQ(Description(), "Every month of the year");
}

TEST_F(JobListTest, DeleteSelectsTheEntryBefore) {
    // `position` is the index selected before the deletion, `after` and `selected` what the list
    // holds and shows once the question is answered.
    struct Row {
        const char* name;
        int position;
        int answer;
        QStringList after;
        const char* selected;
    } rows[] = {
        {"No", 1, IDNO, {"Daily", "Monthly", "Weekly"}, "Monthly"},
        {"middle", 1, IDYES, {"Daily", "Weekly"}, "Daily"},
        {"first", 0, IDYES, {"Monthly", "Weekly"}, "Monthly"},
        {"last", 2, IDYES, {"Daily", "Monthly"}, "Monthly"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, because the row before may have deleted a job from it.
        WriteJobFile(kThreeJobs);
        recorder.boxes.clear();
        Open();
        // For position 0 this sends no signal, as that entry is already current; Delete reads the
        // name from the list itself, so the row still works.
        Jobs()->setCurrentIndex(row.position);
        std::string name = Jobs()->currentText().toStdString();
        recorder.answers = {row.answer};
        ControlById<QPushButton>(window_.get(), kListIdDelete)->click();
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].text, "Delete print job: '" + name + "'?");
        EXPECT_EQ(recorder.boxes[0].caption, "Quorvane Performance Graphs");
        EXPECT_EQ(recorder.boxes[0].type, MB_YESNO);
        EXPECT_EQ(Names(), row.after);
        EXPECT_EQ(Jobs()->currentText(), row.selected);
        // The section must be gone exactly when the answer was Yes.
        EXPECT_EQ(JobFile().find("[" + name + "]") == std::string::npos, row.answer == IDYES);
        if (row.answer == IDYES) {
            EXPECT_EQ(job.jobName, row.selected);
            EXPECT_EQ(Description().toStdString(), job.description);
        }
    }
}

TEST_F(JobListTest, DeleteOfTheOnlyJobLeavesNoSelection) {
    WriteJobFile("[Only]\nARGS=-z100\nDESCRIPTION=Alone\n");
    Open();
    // Called directly, because a combo box sends no index signal when the current entry is picked
    // again.
    window_->JobListNotified();  // the user picks the entry already shown
    EXPECT_EQ(job.jobName, "Only");
    EXPECT_EQ(Description(), "Alone");
    recorder.answers = {IDYES};
    window_->Delete();
    EXPECT_EQ(Jobs()->count(), 0);
    EXPECT_EQ(Jobs()->currentIndex(), -1);
    EXPECT_EQ(job.jobName, "");
    EXPECT_EQ(Description(), "");
    EXPECT_EQ(JobFile().find("[Only]"), std::string::npos);

    // Nothing left to delete: no question.
    window_->Delete();
    // Still the one box from the first deletion.
    EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST_F(JobListTest, CloseWithARunningReportAsksAndNoKeepsTheWindow) {
    InstallReports();
    WriteDataFile("qvnstats1.tab", true);
    RegisterData("qvnstats1.tab");
    WriteJobFile("[Slow]\nARGS=-lqvnstats1.tab -z100\n");
    Open();
    // Position 0 is already current, so no job is loaded here; DoReport takes the name from the
    // selection.
    Jobs()->setCurrentIndex(0);

    // The report holds in its run until the window has tried to close.
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    // The hook blocks while the timer below still has to fire, so it runs on another thread than
    // the window; hence the atomic flags.
    reportengine::SetRunHookForTesting([&] {
        running = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Starts as true, so that the later check fails unless CloseWindow ran and refused.
    bool closed = true;
    recorder.answers = {IDNO};
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!running) return;
        // Stopped before CloseWindow, so that no later tick can start a second close.
        closer.stop();
        closed = window_->CloseWindow();
        // Without this the hook would loop for ever and DoReport would not return.
        release = true;
    });
    closer.start();
    // The timer fires inside this call, which handles events while the report runs.
    window_->DoReport();
    EXPECT_FALSE(closed);
    ASSERT_EQ(recorder.boxes.size(), 1u) << recorder.boxes.back().text;
    EXPECT_EQ(recorder.boxes[0].text, "The report engine is busy!\nClick 'Yes' to abort the current report process.");
    EXPECT_EQ(recorder.boxes[0].caption, "Report Engine Busy");
    EXPECT_EQ(window_->result(), 0);
    // The hook refers to local variables and must be gone before they are.
    reportengine::SetRunHookForTesting(nullptr);

    // Once the report has run, Close closes the engine and the window.
    EXPECT_TRUE(window_->CloseWindow());
    EXPECT_EQ(job.jobName, "");
    EXPECT_EQ(recorder.boxes.size(), 1u);
}

TEST_F(JobListTest, HelpAndAbout) {
    InstallHelp();
    Open();
    ControlById<QPushButton>(window_.get(), kListIdHelp)->click();
    ASSERT_NE(guikit::CurrentHelpWindow(), nullptr);
    // The anchor is the window's help context number as text.
    EXPECT_EQ(guikit::CurrentHelpWindow()->anchor(), "134401");
    EXPECT_TRUE(guikit::CurrentHelpWindow()->htmlPath().endsWith("/install/quorvane.html"));

    int shown = 0;
    window_->runAboutBox = [&](AboutBox& box) {
        ++shown;
        EXPECT_EQ(box.windowTitle(), "About perfgraph");
        EXPECT_EQ(box.findChild<QLabel*>("aboutText")->text(), "perfgraph Version 1.0");
        // The box is never executed here; clicking its button sets the result directly.
        box.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(box.result(), QDialog::Accepted);
        return box.result();
    };
    // 15 and 32 lie just outside the accepted range, 16 and 31 on its edges, so the box opens
    // twice.
    for (int command : {15, 16, 31, 32}) window_->SystemCommand(command);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(JobListTest, PerfGraphWithoutCommandLineShowsTheJobsOfItsInstallation) {
    // StartUp gets no ProgramSettings from the test, so the installation directory has to come
    // from this registry file.
    testsupport::WriteFile(platform::HivePath(HKEY_LOCAL_MACHINE),
                           "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane]\n"
                           "\"INSTALLDIR\"=\"" + program.installDir + "\"\n");
    WriteJobFile(kThreeJobs);
    QStringList listed;
    QString title;
    // Looks at the window once it is up, then closes it as the user would.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<JobListWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        auto* jobs = ControlById<QComboBox>(window, kListIdJobs);
        for (int i = 0; i < jobs->count(); ++i) listed << jobs->itemText(i);
        // Ends the modal loop, so that StartUp can return.
        ControlById<QPushButton>(window, kListIdClose)->click();
    });
    // A job without a name, together with the empty command line, leads StartUp to the job list
    // window.
    JobSettings fresh;
    EXPECT_EQ(StartUp(fresh, "", ShowJobListWindow), 0);
    EXPECT_EQ(title, "Quorvane Performance Graphs");
    EXPECT_EQ(listed, QStringList({"Daily", "Monthly", "Weekly"}));
    EXPECT_TRUE(recorder.boxes.empty());
}

}  // namespace
