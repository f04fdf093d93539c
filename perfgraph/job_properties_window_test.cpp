// The job properties window, driven through its real controls: opening a
// stored job, every control's effect on the settings and the other
// controls, Do Report, Apply and Cancel.
#include "perfgraph/job_properties_window.h"

#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "guikit/help_window.h"
#include "perfgraph/date_range.h"
#include "perfgraph/dialog_layout.h"
#include "perfgraph/report_run.h"
#include "perfgraph/windows_test_fixture.h"
#include "testsupport/test_environment.h"

namespace {

// The stored job that the opening and cancel tests start from. Its ARGS and QUERY use non-default
// values, such as report type 1, ascending order and a negated device condition, so a control left
// at its default shows up as a failure.
const char kDailyJob[] =
    "[Daily]\n"
    "ARGS=-lqvnstatdata.tab -oascend -rqvnstatdaily.rpt -Dlastw -z100\n"
    "QUERY={_.MAPNAME} like [\"*Main.qvm\"] and not({_.DEVICE} startswith [\"srv2\",\"srv1\"])\n"
    "DESCRIPTION=Last week, main map\n";

// Opens the real window over the settings that WindowsTest provides and reaches its controls by
// id. One window is held at a time, but `job` outlives it, so settings from one opening are still
// there when the next begins.
class JobPropertiesTest : public WindowsTest {
protected:
    // Opens the window for the job `name` (empty: a new job).
    JobPropertiesWindow& Open(const std::string& name) {
        // The name must be set before construction, because the constructor loads the job that
        // job.jobName names.
        job.jobName = name;
        // The new window is built completely before the assignment destroys the old one. A
        // reference or control pointer taken from the earlier window is invalid from here on.
        window_ = std::make_unique<JobPropertiesWindow>(job, program, fileSet);
        return *window_;
    }
    template <class T>
    T* Control(int id) {
        T* control = ControlById<T>(window_.get(), id);
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing id is
        // reported here and the null pointer still goes back to the caller.
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QComboBox* List(int id) { return Control<QComboBox>(id); }
    QLineEdit* Field(int id) { return Control<QLineEdit>(id); }
    bool Enabled(int id) { return Control<QWidget>(id)->isEnabled(); }
    bool Checked(int id) { return Control<QAbstractButton>(id)->isChecked(); }

    std::unique_ptr<JobPropertiesWindow> window_;
};

TEST_F(JobPropertiesTest, OpeningAStoredJobSetsEveryControl) {
    WriteJobFile(kDailyJob);
    // The file has to exist before opening, when the map list is filled. It is listed as
    // "*Main.qvm", exactly the text in the job's QUERY, which is why a single entry serves both.
    testsupport::WriteFile(program.installDir + "/Main.qvm", "");
    JobPropertiesWindow& window = Open("Daily");
    // Last week moves with the calendar, so the expected dates come from ComputeDateRange on
    // separate settings instead of fixed literals.
    JobSettings expected;
    ComputeDateRange(expected, kDateLastWeek);

    EXPECT_EQ(Field(1005)->text(), "Daily");
    EXPECT_EQ(Field(1014)->text(), "Last week, main map");
    EXPECT_EQ(List(1023)->currentIndex(), 1);
    EXPECT_EQ(List(1023)->currentText(), "Daily (Line Chart)");
    EXPECT_TRUE(Checked(1030));
    EXPECT_TRUE(Enabled(1030));
    EXPECT_EQ(List(1034)->currentIndex(), kDateLastWeek);
    EXPECT_EQ(Field(1027)->text().toStdString(), expected.rangeStart);
    EXPECT_EQ(Field(1028)->text().toStdString(), expected.rangeEnd);
    EXPECT_EQ(List(1026)->currentText(), "qvnstatdata.tab");
    EXPECT_EQ(List(1021)->currentText(), "100%");
    EXPECT_EQ(List(1013)->currentIndex(), 0);
    // With export format 0 there is no file to save or mail, so the destination radios, the stamp
    // box and the mail fields are all off, while zoom stays usable.
    for (int id : {1008, 1032, 1033, 1019, 1020, 1022}) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(1021));
    EXPECT_EQ(List(1011)->currentIndex(), kSelectContains);
    EXPECT_EQ(List(1009)->currentText(), "*Main.qvm");
    EXPECT_EQ(List(1009)->count(), 1);  // the map file's entry, not added twice
    // The not(...) around startswith selects the negated condition, and the quoted list
    // ["srv2","srv1"] becomes the plain text srv2,srv1 in its stored order.
    EXPECT_EQ(List(1012)->currentIndex(), kSelectNotStartsWith);
    EXPECT_EQ(Field(1010)->text(), "srv2,srv1");
    // The map condition alone, a "like", is enough to enable the note; the device condition is a
    // startswith and leaves its own flag false.
    EXPECT_TRUE(Enabled(1024));
    EXPECT_TRUE(window.mapLikeShown());
    EXPECT_FALSE(window.deviceLikeShown());
    EXPECT_TRUE(Enabled(1006));
    EXPECT_EQ(program.helpPath, "quorvane.hlp");
    EXPECT_TRUE(job.interactive);
    EXPECT_TRUE(recorder.boxes.empty());
}

// An empty job name means a new job: the defaults must reach both the settings and the controls,
// and Apply stays off until there is a name to save under.
TEST_F(JobPropertiesTest, NewJobStartsWithDefaultsAndNoApply) {
    Open("");
    EXPECT_FALSE(Enabled(1006));
    EXPECT_EQ(job.reportFile, "qvnstatall.rpt");
    EXPECT_EQ(job.dataFile, "qvnstatdata.tab");
    EXPECT_EQ(List(1023)->currentIndex(), 0);
    EXPECT_FALSE(Enabled(1030));  // the comprehensive report has no sort order
    EXPECT_FALSE(Enabled(1031));
    // Descending is checked even though the radios are disabled, which matches the -odescend that
    // saved jobs of this report carry.
    EXPECT_TRUE(Checked(1031));
    EXPECT_FALSE(Enabled(1009));
    EXPECT_FALSE(Enabled(1010));
    EXPECT_FALSE(Enabled(1024));
    EXPECT_EQ(Field(1027)->text(), "19800101");
}

TEST_F(JobPropertiesTest, JobNameLosesItsBlanks) {
    Open("");
    // Keys arrive one at a time, so the blank is dropped when it is typed: "my " goes back to
    // "my", and "job" then completes "myjob". That is why exactly one message box is expected.
    QTest::keyClicks(Field(1005), "my job");
    EXPECT_EQ(Field(1005)->text(), "myjob");
    EXPECT_EQ(job.jobName, "myjob");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Job Name may not contain a space!");
    EXPECT_EQ(recorder.boxes[0].caption, "Invalid Job Name");
    EXPECT_EQ(recorder.boxes[0].type, MB_OK);
    EXPECT_TRUE(Enabled(1006));
    // Emptying the field counts as a user's change and must turn Apply off again.
    Field(1005)->clear();
    EXPECT_FALSE(Enabled(1006));
}

TEST_F(JobPropertiesTest, DateOptionsFillTheFieldsAndCustomKeepsThem) {
    Open("");
    JobSettings lastWeek;
    ComputeDateRange(lastWeek, kDateLastWeek);
    List(1034)->setCurrentIndex(kDateLastWeek);
    EXPECT_EQ(Field(1027)->text().toStdString(), lastWeek.rangeStart);
    EXPECT_EQ(Field(1028)->text().toStdString(), lastWeek.rangeEnd);
    // Switching to Custom computes nothing; the dates of the previous option stay as a starting
    // point for editing.
    List(1034)->setCurrentIndex(kDateCustom);
    EXPECT_EQ(Field(1027)->text().toStdString(), lastWeek.rangeStart);
    EXPECT_EQ(Field(1028)->text().toStdString(), lastWeek.rangeEnd);
    EXPECT_TRUE(Enabled(1027));

    // Typed dates are saved only with "Custom".
    Field(1005)->setText("Custom");
    Field(1027)->setText("20010101");
    Field(1028)->setText("20010131");
    window_->Apply();
    // Custom is the option that writes the dates themselves, as -s and -e; the named options write
    // a -D word instead.
    EXPECT_NE(JobFile().find("ARGS=-lqvnstatdata.tab -odescend -rqvnstatall.rpt -s20010101 -e20010131 -z100\n"), std::string::npos) << JobFile();

    Open("Custom");
    List(1034)->setCurrentIndex(kDateLastWeek);
    // The option is still Last Week when this date is typed, so Apply must write -Dlastw and drop
    // 20020202.
    Field(1027)->setText("20020202");
    window_->Apply();
    EXPECT_NE(JobFile().find("ARGS=-lqvnstatdata.tab -odescend -rqvnstatall.rpt -Dlastw -z100\n"), std::string::npos) << JobFile();
    EXPECT_EQ(JobFile().find("20020202"), std::string::npos);
}

TEST_F(JobPropertiesTest, ExportFormatAndDestinationSwitchTheirControls) {
    Open("");
    // Any of the export formats chosen here replaces zoom with the destination controls. Disk file
    // is the initial destination, so the mail fields remain disabled.
    List(1013)->setCurrentIndex(8);  // CSV
    EXPECT_EQ(job.exportFormat, 8);
    for (int id : {1008, 1032, 1033}) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(1021));
    EXPECT_TRUE(Checked(1032));
    EXPECT_FALSE(Enabled(1019));

    Control<QRadioButton>(1033)->click();
    EXPECT_TRUE(job.mailDestination);
    for (int id : {1019, 1020, 1022}) EXPECT_TRUE(Enabled(id)) << id;
    // The stamp box belongs to the disk file destination and goes off as soon as mail is chosen.
    EXPECT_FALSE(Enabled(1008));

    // HTML while the mail destination is chosen: mail stays usable.
    List(1013)->setCurrentIndex(1);
    EXPECT_TRUE(Checked(1033));
    EXPECT_TRUE(Enabled(1033));
    EXPECT_TRUE(Enabled(1019));
    EXPECT_TRUE(job.mailDestination);

    Control<QRadioButton>(1032)->click();
    EXPECT_FALSE(job.mailDestination);
    EXPECT_TRUE(Enabled(1008));
    EXPECT_FALSE(Enabled(1019));
    Control<QCheckBox>(1008)->click();
    EXPECT_TRUE(job.stampName);

    // Going back to format 0 must disable everything the export enabled and return zoom.
    List(1013)->setCurrentIndex(0);
    for (int id : {1008, 1032, 1033, 1019, 1020, 1022}) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(1021));
    List(1021)->setCurrentIndex(2);
    EXPECT_EQ(job.zoomIndex, 2);
    EXPECT_EQ(job.zoomPercent, 200);
}

// Opening treats HTML differently from choosing it in the open window: a stored -x1 job falls back
// to disk file with the mail radio disabled, even though it has a recipient. The -x8 job with the
// same recipient opens with mail selected.
TEST_F(JobPropertiesTest, SavedHtmlMailJobOpensWithTheMailRadioDisabled) {
    WriteJobFile("[Web]\nARGS=-x1\nMAPI_To=ops@example.net\nMAPI_CC=\nMAPI_Subject=\n"
                 "[Sheet]\nARGS=-x8\nMAPI_To=ops@example.net\nMAPI_CC=boss\nMAPI_Subject=Weekly\n");
    Open("Web");
    EXPECT_FALSE(Enabled(1033));
    EXPECT_TRUE(Checked(1032));
    EXPECT_FALSE(Enabled(1019));
    EXPECT_FALSE(job.mailDestination);

    // The previous opening left job.mailDestination false, so the mail choice seen here has to
    // come from the stored Sheet job.
    Open("Sheet");
    EXPECT_TRUE(Checked(1033));
    EXPECT_TRUE(Enabled(1033));
    EXPECT_EQ(Field(1019)->text(), "ops@example.net");
    EXPECT_EQ(Field(1020)->text(), "boss");
    EXPECT_TRUE(Enabled(1022));
    EXPECT_FALSE(Enabled(1008));
}

TEST_F(JobPropertiesTest, DataSourceThatFailsTheCheckIsRemoved) {
    // The second argument decides the outcome of the check: the file written with true is
    // accepted, the one with false is rejected.
    WriteDataFile("qvnstats1.tab", true);
    WriteDataFile("qvnstats2.tab", false);
    Open("");
    QComboBox* list = List(1026);
    // Three entries: the default data file, listed first, and the two files written above.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "qvnstatdata.tab");
    EXPECT_EQ(list->itemText(1), "qvnstats1.tab");
    EXPECT_EQ(list->currentIndex(), 0);

    list->setCurrentIndex(1);
    EXPECT_EQ(job.dataFile, "qvnstats1.tab");
    EXPECT_TRUE(recorder.boxes.empty());
    // Accepting a data file also registers it, which leaves a section with its name in schema.ini.
    EXPECT_NE(testsupport::ReadFile(program.dataDir + "/schema.ini").find("[qvnstats1.tab]"), std::string::npos);

    // The rejected file is warned about once and removed, so the count goes from 3 to 2, and both
    // the selection and job.dataFile return to the first entry.
    list->setCurrentIndex(2);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Missing or invalid qvnstats file: qvnstats2.tab");
    EXPECT_EQ(recorder.boxes[0].caption, "Warning");
    EXPECT_EQ(recorder.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(job.dataFile, "qvnstatdata.tab");
    EXPECT_EQ(FindEntry(list, "qvnstats2.tab"), -1);
}

// The same check runs on the data file a stored job names. The single box also shows that falling
// back to the default file raises no second warning.
TEST_F(JobPropertiesTest, StoredDataFileThatFailsIsDroppedAtOpening) {
    WriteDataFile("qvnstatsold.tab", false);
    WriteJobFile("[Old]\nARGS=-lqvnstatsold.tab -z100\n");
    Open("Old");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Missing or invalid qvnstats file: qvnstatsold.tab");
    EXPECT_EQ(job.dataFile, "qvnstatdata.tab");
    EXPECT_EQ(List(1026)->currentText(), "qvnstatdata.tab");
}

TEST_F(JobPropertiesTest, ReportTypeSwitchesTheSortOrder) {
    Open("");
    struct Row {
        int position;
        const char* file;
        bool sortEnabled;
    } rows[] = {{2, "qvnstatdow.rpt", true}, {0, "qvnstatall.rpt", false}, {7, "qvnstatavail.rpt", true}};
    for (const Row& row : rows) {
        List(1023)->setCurrentIndex(row.position);
        EXPECT_EQ(job.reportFile, row.file);
        EXPECT_EQ(Enabled(1030), row.sortEnabled) << row.file;
        EXPECT_EQ(Enabled(1031), row.sortEnabled) << row.file;
    }
}

TEST_F(JobPropertiesTest, ReportFilesFoundFollowTheListAcrossOpenings) {
    InstallReports();  // the eight built-in reports and qvnstathour.rpt
    testsupport::WriteFile(program.installDir + "/custom.rpt", "");
    Open("");
    // Eight built-in reports come first, then the two extra files, with custom.rpt at 8 and
    // qvnstathour.rpt at 9.
    ASSERT_EQ(List(1023)->count(), 10);
    EXPECT_EQ(List(1023)->itemText(8), "custom.rpt");
    EXPECT_EQ(List(1023)->itemText(9), "qvnstathour.rpt");
    window_.reset();

    // The set of files changes: positions still name the files they show.
    remove((program.installDir + "/custom.rpt").c_str());
    Open("");
    ASSERT_EQ(List(1023)->count(), 9);
    List(1023)->setCurrentIndex(8);
    EXPECT_EQ(List(1023)->itemText(8), "qvnstathour.rpt");
    EXPECT_EQ(job.reportFile, "qvnstathour.rpt");
    // The report table is rebuilt at each opening, not extended. With custom.rpt gone, 8 + 1
    // entries remain and qvnstathour.rpt moves from position 9 to 8.
    EXPECT_EQ(reportTableCount, 9);

    // A job of an extra report opens at its entry.
    job.jobName = "Hour";
    window_->Apply();
    Open("Hour");
    EXPECT_EQ(List(1023)->currentIndex(), 8);
    EXPECT_TRUE(Enabled(1030));
}

TEST_F(JobPropertiesTest, SelectionControlsAndTheWildcardNote) {
    Open("");
    struct Row {
        int list;
        int condition;
        int field;
        bool fieldEnabled;
        bool note;
    } rows[] = {
        {1011, 2, 1009, true, true},  {1012, 3, 1010, true, true},   // map "like" keeps the note
        {1011, 4, 1009, true, false}, {1012, 1, 1010, true, true},
        {1012, 0, 1010, false, false}, {1011, 0, 1009, false, false},
    };
    // The rows build on each other and must run in this order. The note is on while either list
    // has a "like": device condition 3 keeps it only because map condition 2 is still set, and map
    // condition 4 then turns it off.
    for (const Row& row : rows) {
        List(row.list)->setCurrentIndex(row.condition);
        EXPECT_EQ(Enabled(row.field), row.fieldEnabled) << row.list << " " << row.condition;
        EXPECT_EQ(Enabled(1024), row.note) << row.list << " " << row.condition;
    }
    EXPECT_EQ(job.mapCondition, 0);
    EXPECT_EQ(job.deviceCondition, 0);

    List(1011)->setCurrentIndex(1);
    List(1009)->setEditText("core*");
    // Setting the text moves no focus, so the handler that stores the map text is called by hand.
    window_->MapTextFocusLost();
    EXPECT_EQ(job.mapText, "core*");
    EXPECT_EQ(List(1009)->currentText(), "core*");
    EXPECT_EQ(List(1009)->count(), 1);
    // The device field is disabled under condition 0 and would take no typing, so a condition is
    // chosen first. Unlike the map text, what is typed is stored without a loss of focus.
    List(1012)->setCurrentIndex(3);
    QTest::keyClicks(Field(1010), "srv1");
    EXPECT_EQ(job.deviceText, "srv1");
}

TEST_F(JobPropertiesTest, DoReportRunsTheReversedMapFormulaAndApplyStoresIt) {
    InstallReports();
    WriteDataFile("qvnstats1.tab", true);
    Open("");
    List(1026)->setCurrentIndex(FindEntry(List(1026), "qvnstats1.tab"));
    List(1023)->setCurrentIndex(6);  // the daily text report
    List(1013)->setCurrentIndex(8);  // CSV, so the run leaves a file
    List(1011)->setCurrentIndex(kSelectNotContains);
    List(1009)->setEditText("core,edge");
    window_->DoReport();
    // The text core,edge is split at the comma and written last name first, giving
    // ["edge","core"]; the field and job.mapText keep the typed order.
    const std::string formula = "not({_.MAPNAME} like [\"edge\",\"core\"])";
    EXPECT_EQ(job.selectionFormula, formula);
    EXPECT_EQ(job.mapText, "core,edge");
    // A successful run shows no message. Any box is turned into a failure that carries its text,
    // so the reason for a stopped run appears in the test output.
    for (const auto& box : recorder.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_TRUE(testsupport::ReadFile(program.dataDir + "/Web/Reports/qvnstatdailytext.csv").size() > 0);
    EXPECT_EQ(job.sortMode, "");  // Do Report does not touch the stored sort order

    // Apply stores the formula as it was run.
    Field(1005)->setText("EdgeOff");
    window_->Apply();
    // The order is still edge before core, so saving must not reverse the names a second time.
    EXPECT_NE(JobFile().find("QUERY=" + formula + "\n"), std::string::npos) << JobFile();
}

TEST_F(JobPropertiesTest, DoReportWithoutDataOrDataSourceStops) {
    Open("");
    window_->DoReport();  // the default data file, no weekly statistics
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "No data for this report!");
    EXPECT_EQ(recorder.boxes[0].caption, "Report Error");
    EXPECT_EQ(recorder.boxes[0].type, MB_OK | MB_ICONINFORMATION);

    // An empty list leaves no current data source. The run must then stop with its own message,
    // without adding the "No data" box again.
    List(1026)->clear();
    window_->DoReport();
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].text, "No Data Source selected!");
    EXPECT_EQ(recorder.boxes[1].caption, "Error!");
}

TEST_F(JobPropertiesTest, ApplyOfAMailExportNeedsARecipient) {
    Open("");
    Field(1005)->setText("Mailed");
    List(1013)->setCurrentIndex(2);
    Control<QRadioButton>(1033)->click();
    Field(1022)->setText("Weekly graphs");
    window_->Apply();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Required value missing: To:");
    EXPECT_EQ(recorder.boxes[0].caption, "Data required");
    EXPECT_EQ(recorder.boxes[0].type, MB_OK);
    // Rejected is also the initial result of a dialog, so this shows that Apply has not accepted
    // it. The empty job file and the kept name show that nothing was saved and that the user can
    // go on editing.
    EXPECT_EQ(window_->result(), QDialog::Rejected);
    EXPECT_EQ(JobFile(), "");
    EXPECT_EQ(job.jobName, "Mailed");

    Field(1019)->setText("ops@example.net");
    window_->Apply();
    EXPECT_EQ(window_->result(), QDialog::Accepted);
    // The whole file is compared: an export job carries -x2 and no -z, and the empty CC is still
    // written as a key without a value.
    EXPECT_EQ(JobFile(),
              "[Mailed]\nARGS=-lqvnstatdata.tab -odescend -rqvnstatall.rpt -x2\nMAPI_To=ops@example.net\nMAPI_CC=\n"
              "MAPI_Subject=Weekly graphs\n");
}

TEST_F(JobPropertiesTest, CancelKeepsTheChangesButClearsTheName) {
    WriteJobFile(kDailyJob);
    // Taken before the window opens, to show at the end that Cancel leaves the stored jobs
    // untouched.
    const std::string before = JobFile();
    Open("Daily");
    Field(1014)->setText("changed");
    List(1021)->setCurrentIndex(6);
    List(1023)->setCurrentIndex(3);
    Control<QPushButton>(1004)->click();
    EXPECT_EQ(window_->result(), QDialog::Rejected);
    EXPECT_EQ(job.jobName, "");
    EXPECT_EQ(job.description, "changed");
    // Position 6 of the zoom list stands for 50 percent; the change stays in the current settings
    // although the window was cancelled.
    EXPECT_EQ(job.zoomPercent, 50);
    EXPECT_EQ(job.reportFile, "qvnstatdowbar.rpt");
    EXPECT_EQ(JobFile(), before);

    // Escape cancels as well.
    Open("Daily");
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // Open set the name to "Daily" again, so an empty name here can only come from the Escape key.
    EXPECT_EQ(job.jobName, "");
}

TEST_F(JobPropertiesTest, HelpOpensTheTopicOfTheWindow) {
    InstallHelp();
    Open("");
    Control<QPushButton>(9)->click();
    guikit::HelpWindow* help = guikit::CurrentHelpWindow();
    ASSERT_NE(help, nullptr);
    // The anchor is the window's help context number, kJobPropertiesHelpContext, as text.
    EXPECT_EQ(help->anchor(), "134400");
    // The window sets a .hlp name as the help path, yet the page shown is the .html file of the
    // same base name in the install directory.
    EXPECT_TRUE(help->htmlPath().endsWith("install/quorvane.html")) << help->htmlPath().toStdString();
    EXPECT_TRUE(recorder.boxes.empty());
}

}  // namespace
