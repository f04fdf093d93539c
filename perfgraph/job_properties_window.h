// JobPropertiesWindow: "Report Job Properties", the dialog that edits the
// current job. Most controls write their setting into JobSettings as soon
// as they change; Do Report runs the job as shown without saving it, Apply
// saves it under the name in the Job Name field and closes, Cancel closes
// and clears only the job name (the other changes stay current).
//
// The window is a thin map over JobSettings: each handler below is what a
// control's notification does, callable from a test as it is from the
// control's signal. Controls are found by their id (objectName "1005").
// Changes the program makes to a control itself never run a handler; only
// the user's (or a test's) changes do.
#pragma once

#include <QDialog>
#include <string>

#include "monlog/log_file_set.h"
#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;

// Control ids.
enum JobPropertiesControl : int {
    kIdHelp = 9,
    kIdDoReport = 1003,
    kIdCancel = 1004,
    kIdJobName = 1005,
    kIdApply = 1006,
    kIdStampName = 1008,
    kIdMapText = 1009,
    kIdDeviceText = 1010,
    kIdMapCondition = 1011,
    kIdDeviceCondition = 1012,
    kIdExportFormat = 1013,
    kIdDescription = 1014,
    kIdMailTo = 1019,
    kIdMailCc = 1020,
    kIdZoom = 1021,
    kIdMailSubject = 1022,
    kIdReportType = 1023,
    kIdWildcardNote = 1024,
    kIdDataSource = 1026,
    kIdRangeStart = 1027,
    kIdRangeEnd = 1028,
    kIdAscending = 1030,
    kIdDescending = 1031,
    kIdDiskFile = 1032,
    kIdMail = 1033,
    kIdDateOption = 1034,
};

// The help topic of this window.
constexpr unsigned long kJobPropertiesHelpContext = 134400;
// The help file name the window leaves in ProgramSettings::helpPath.
constexpr const char kHelpFileName[] = "quorvane.hlp";

// The list texts of the window.
extern const char* const kDateOptionTexts[7];
extern const char* const kZoomTexts[8];
extern const char* const kExportFormatTexts[19];
extern const char* const kMapConditionTexts[5];
extern const char* const kDeviceConditionTexts[5];

class JobPropertiesWindow : public QDialog {
    Q_OBJECT
public:
    // Builds the window and runs its opening steps over `job`: loads the
    // job named job.jobName (Edit; empty for Add), fills the lists from the
    // map, data and report files found, and sets every control. `program`
    // keeps the help path the window sets; `fileSet` merges the data file
    // for Do Report.
    JobPropertiesWindow(JobSettings& job, ProgramSettings& program, LogFileSet& fileSet,
                        QWidget* owner = nullptr);

    // Control handlers, by control.
    void JobNameUpdated();          // 1005
    void DescriptionChanged();      // 1014
    void ReportTypeChanged();       // 1023
    void DataSourceChanged();       // 1026
    void DateOptionChanged();       // 1034
    void MapConditionChanged();     // 1011
    void DeviceConditionChanged();  // 1012
    void MapTextFocusLost();        // 1009
    void DeviceTextUpdated();       // 1010
    void ExportFormatChanged();     // 1013
    void DestinationClicked();      // 1032, 1033
    void StampClicked();            // 1008
    void ZoomChanged();             // 1021
    void DoReport();                // 1003: runs the job as shown; the window stays open
    void Apply();                   // 1006: saves and closes, unless the mail has no To
    void Cancel();                  // 1004: clears the job name and closes
    void Help();                    // 9

    // The Escape key and the window's close button cancel.
    void reject() override;

    bool mapLikeShown() const { return mapLikeShown_; }
    bool deviceLikeShown() const { return deviceLikeShown_; }

    // Adds to `list` every file of the current directory that matches
    // `pattern` and is not listed yet; a map file ("*.qvm") is listed as
    // "*" and its name, so that it matches the map however it is reached.
    static void FillListFromFiles(QComboBox* list, const char* pattern);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Connect();
    void Open();
    void FillReportTypes();
    // The data source check of 1026: registers the selected file; a file
    // that fails is removed from the list and the first entry taken.
    void CheckDataSource();
    void EnableWildcardNote();
    // The mail fields and the stamp check box for the current destination.
    void EnableDestinationFields(bool mail);

    JobSettings& job_;
    ProgramSettings& program_;
    LogFileSet& fileSet_;
    bool updating_ = false;  // the window itself is changing a control
    bool mapLikeShown_ = false;
    bool deviceLikeShown_ = false;

    QLineEdit* jobName_;
    QLineEdit* description_;
    QComboBox* reportType_;
    QComboBox* dataSource_;
    QComboBox* dateOption_;
    QLineEdit* rangeStart_;
    QLineEdit* rangeEnd_;
    QRadioButton* ascending_;
    QRadioButton* descending_;
    QComboBox* zoom_;
    QComboBox* exportFormat_;
    QRadioButton* diskFile_;
    QRadioButton* mail_;
    QCheckBox* stampName_;
    QLineEdit* mailTo_;
    QLineEdit* mailCc_;
    QLineEdit* mailSubject_;
    QComboBox* mapCondition_;
    QComboBox* mapText_;
    QComboBox* deviceCondition_;
    QLineEdit* deviceText_;
    QLabel* wildcardNote_;
    QPushButton* doReport_;
    QPushButton* cancel_;
    QPushButton* apply_;
    QPushButton* help_;
};
