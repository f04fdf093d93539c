// The job properties window: its controls at their dialog-unit positions,
// the opening steps in their order, and one handler per control.
#include "perfgraph/job_properties_window.h"

#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "guikit/help_window.h"
#include "perfgraph/about_box.h"
#include "perfgraph/data_source.h"
#include "perfgraph/date_range.h"
#include "perfgraph/dialog_layout.h"
#include "perfgraph/job_store.h"
#include "perfgraph/report_run.h"
#include "perfgraph/selection_formula.h"
#include "perfgraph/wait_cursor.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/text.h"

// Edits one job in the shared JobSettings. The constructor builds the controls, fills them through
// Open and connects them last, so that filling them sets off no handler. From then on most
// handlers copy one control into its field, while the typed dates, the mail fields and the sort
// order are read when Do Report or Apply needs them. Do Report runs what is shown without saving
// it, Apply saves and closes, and Cancel empties the job name as a sign to the caller. File
// listings depend on the process's current directory, which several steps move and put back.
const char* const kDateOptionTexts[7] = {"Default (All Dates)", "Today",         "Week to Date", "Last Week",
                                         "Month to Date",       "Last Month",    "Custom"};
// The position is kept as zoomIndex and turned into a percentage by ZoomPercentFromIndex, so a
// change of order here must be made there too.
const char* const kZoomTexts[8] = {"400%", "300%", "200%", "150%", "100%", "75%", "50%", "25%"};
// The position is the job's exportFormat. Position 0 means a preview instead of an export, and
// Open treats position 1, HTML, separately. The number of entries is repeated where the list is
// built.
const char* const kExportFormatTexts[19] = {
    "None",
    "HTML",
    "Acrobat Format (PDF)",
    "Seagate Crystal Reports Format",
    "Data Interchange Format",
    "Word for Windows Format",
    "Record Style Format (column of values)",
    "Rich Text Format",
    "Comma Separated Values Format (CSV)",
    "Tab Separated Values Format",
    "Text Format (ASCII)",
    "Paginated Text Format (ASCII)",
    "Lotus 1-2-3 (WKS)",
    "Lotus 1-2-3 (WK1)",
    "Lotus 1-2-3 (WK3)",
    "Excel 2.1",
    "Excel 3.0",
    "Excel 4.0",
    "Excel 5.0",
};
// The position is stored as the condition and compared with the kSelect constants, so the order is
// fixed.
const char* const kMapConditionTexts[5] = {"all maps", "contains", "does not contain", "starts with",
                                           "does not start with"};
// Must keep the order of kMapConditionTexts, since both conditions are compared with the same
// constants.
const char* const kDeviceConditionTexts[5] = {"all devices", "contains", "does not contain", "starts with",
                                              "does not start with"};

namespace {

constexpr const char kNoBlankText[] = "Job Name may not contain a space!";
constexpr const char kNoBlankCaption[] = "Invalid Job Name";
constexpr const char kNoDataSourceText[] = "No Data Source selected!";
constexpr const char kNoDataSourceCaption[] = "Error!";
constexpr const char kNoRecipientText[] = "Required value missing: To:";
constexpr const char kNoRecipientCaption[] = "Data required";
constexpr const char kWildcardNote[] =
    "Valid Wildcards: ? (one character)\n                           *  (many characters)";
// What the window takes from its fields.
constexpr size_t kMapFieldCapacity = 249;
constexpr size_t kDeviceFieldCapacity = 509;
// Do Report and Apply cut dates to different lengths; 8 is the length of a date in the form
// YYYYMMDD.
constexpr size_t kRunDateCapacity = 9;
constexpr size_t kSavedDateCapacity = 8;

// Both directions use UTF-8, so the size of a std::string counts bytes: an accented letter usually
// takes two.
std::string Text(const QString& text) { return text.toStdString(); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The current directory, as the window's steps move between the
// installation and the data source directories. An empty or missing
// directory leaves the current one.
void ChangeDirectory(const std::string& dir) {
    // The directory belongs to the whole process. Code that moves to the data directory goes back
    // to the installation afterwards, because the report listing has no path of its own.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        // The listings and checks then look at the current directory.
    }
}

// The first eight table entries are the built-in reports. FillReportTypes uses this test to keep
// their files from being listed twice; the comparison is case-sensitive.
bool IsBuiltInReport(const std::string& name) {
    for (int i = 0; i < 8; ++i)
        if (reportTable[i].fileName == name) return true;
    return false;
}

void Say(QWidget* owner, const std::string& text, const char* caption, UINT type) {
    MessageBoxA(owner, text.c_str(), caption, type);
}

}  // namespace

// The references are not copies: what a handler changes is in the caller's job at once, before
// Apply and also when the user cancels.
JobPropertiesWindow::JobPropertiesWindow(JobSettings& job, ProgramSettings& program, LogFileSet& fileSet,
                                         QWidget* owner)
    : QDialog(owner), job_(job), program_(program), fileSet_(fileSet) {
    BuildControls();
    Open();
    Connect();
}

void JobPropertiesWindow::BuildControls() {
    setWindowTitle("Report Job Properties");
    setWindowIcon(PerfGraphIcon());
    const DialogUnits units = DialogUnitsOf(font());
    setFixedSize(units.X(334), units.Y(287));

    auto label = [&](const char* text, int l, int t, int w, int h, QWidget* buddy = nullptr) {
        auto* control = new QLabel(text, this);
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Only labels taller than 10 units wrap, such as the one for the description with its
        // height of 22.
        control->setWordWrap(h > 10);
        if (buddy) control->setBuddy(buddy);
        Place(control, units, l, t, w, h);
        return control;
    };
    auto group = [&](const char* text, int l, int t, int w, int h) {
        auto* control = new QGroupBox(text, this);
        Place(control, units, l, t, w, h);
        // The controls are siblings of the box, not its children. At the back of the stacking
        // order it cannot cover them or take their clicks.
        control->lower();
    };
    auto make = [&](auto* control, int id, int l, int t, int w, int h) {
        // The id becomes the object name, by which a control can be found from outside.
        control->setObjectName(QString::number(id));
        Place(control, units, l, t, w, h);
        return control;
    };
    auto list = [&](int id, int l, int t, int w, int h, const char* const* texts, int count) {
        auto* control = make(new QComboBox(this), id, l, t, w, h);
        for (int i = 0; i < count; ++i) control->addItem(texts[i]);
        return control;
    };

    jobName_ = make(new QLineEdit(this), kIdJobName, 52, 6, 271, 14);
    label("&Job Name:", 9, 10, 37, 8, jobName_);
    description_ = make(new QLineEdit(this), kIdDescription, 52, 26, 271, 15);
    label("Descri&ption    (Optional)", 8, 25, 40, 22, description_);
    reportType_ = make(new QComboBox(this), kIdReportType, 52, 47, 136, 130);
    label("Report T&ype", 8, 50, 42, 8, reportType_);
    dataSource_ = make(new QComboBox(this), kIdDataSource, 52, 66, 136, 92);
    label("&Data Source", 8, 68, 42, 8, dataSource_);
    dateOption_ = list(kIdDateOption, 246, 47, 75, 76, kDateOptionTexts, 7);
    label("D&ate Range", 196, 49, 42, 8, dateOption_);
    rangeStart_ = make(new QLineEdit(this), kIdRangeStart, 280, 65, 40, 14);
    label("&Start Date (YYYYMMDD)", 195, 68, 81, 8, rangeStart_);
    rangeEnd_ = make(new QLineEdit(this), kIdRangeEnd, 280, 86, 40, 12);
    label("&End Date (YYYYMMDD)", 196, 88, 80, 8, rangeEnd_);
    ascending_ = make(new QRadioButton("Ascending", this), kIdAscending, 52, 85, 49, 10);
    descending_ = make(new QRadioButton("Descending", this), kIdDescending, 105, 85, 63, 10);
    label("Sort &Order", 8, 85, 36, 8, ascending_);
    zoom_ = list(kIdZoom, 54, 101, 48, 49, kZoomTexts, 8);
    label("&Zoom Factor", 8, 103, 42, 8, zoom_);

    group("Export Options", 5, 119, 325, 67);
    exportFormat_ = list(kIdExportFormat, 61, 131, 134, 111, kExportFormatTexts, 19);
    label("E&xport Format:", 12, 133, 46, 8, exportFormat_);
    label("Destination:", 12, 151, 45, 8);
    diskFile_ = make(new QRadioButton("Disk File", this), kIdDiskFile, 62, 152, 41, 10);
    mail_ = make(new QRadioButton("Microsoft Mail (MAPI)", this), kIdMail, 106, 152, 84, 10);
    stampName_ = make(new QCheckBox("Add Date/Time Stamp to Name", this), kIdStampName, 14, 168, 122, 10);
    label("To:", 202, 134, 12, 8);
    mailTo_ = make(new QLineEdit(this), kIdMailTo, 231, 129, 92, 12);
    label("CC:", 202, 151, 12, 8);
    mailCc_ = make(new QLineEdit(this), kIdMailCc, 231, 147, 92, 12);
    label("Subject:", 201, 168, 27, 8);
    mailSubject_ = make(new QLineEdit(this), kIdMailSubject, 231, 165, 92, 14);

    group("Query Options", 4, 192, 326, 71);
    mapCondition_ = list(kIdMapCondition, 58, 205, 92, 76, kMapConditionTexts, 5);
    label("&MapName", 12, 207, 41, 10, mapCondition_);
    mapText_ = make(new QComboBox(this), kIdMapText, 158, 206, 158, 54);
    mapText_->setEditable(true);
    // Qt would otherwise append typed text on Enter; MapTextFocusLost adds it at its sorted place
    // instead.
    mapText_->setInsertPolicy(QComboBox::NoInsert);
    mapText_->lineEdit()->installEventFilter(this);
    deviceCondition_ = list(kIdDeviceCondition, 58, 225, 92, 74, kDeviceConditionTexts, 5);
    label("Device&Name", 11, 227, 46, 10, deviceCondition_);
    deviceText_ = make(new QLineEdit(this), kIdDeviceText, 157, 224, 157, 14);
    wildcardNote_ = make(new QLabel(kWildcardNote, this), kIdWildcardNote, 11, 243, 180, 16);
    wildcardNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    doReport_ = make(new QPushButton("Do &Report", this), kIdDoReport, 9, 267, 56, 15);
    cancel_ = make(new QPushButton("Cancel", this), kIdCancel, 158, 267, 56, 15);
    apply_ = make(new QPushButton("&Apply", this), kIdApply, 218, 267, 50, 14);
    apply_->setDefault(true);
    help_ = make(new QPushButton("&Help", this), kIdHelp, 272, 267, 50, 14);
    // Keeps Enter on Apply even when one of these buttons has the focus.
    for (QPushButton* button : {doReport_, cancel_, help_}) button->setAutoDefault(false);

    // Each pair of radio buttons is a group of its own.
    auto* sortGroup = new QButtonGroup(this);
    // Radio buttons with the same parent exclude one another. Without the two groups, choosing a
    // destination would clear the sort order.
    sortGroup->addButton(ascending_);
    sortGroup->addButton(descending_);
    auto* destinationGroup = new QButtonGroup(this);
    destinationGroup->addButton(diskFile_);
    destinationGroup->addButton(mail_);
}

void JobPropertiesWindow::Connect() {
    // Wraps each handler in a test of updating_, so code that sets a control can keep the handler
    // from running. A handler called directly is not held back.
    auto on = [this](auto* control, auto signal, void (JobPropertiesWindow::*handler)()) {
        connect(control, signal, this, [this, handler] {
            if (!updating_) (this->*handler)();
        });
    };
    on(jobName_, &QLineEdit::textChanged, &JobPropertiesWindow::JobNameUpdated);
    on(description_, &QLineEdit::textChanged, &JobPropertiesWindow::DescriptionChanged);
    on(reportType_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::ReportTypeChanged);
    on(dataSource_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::DataSourceChanged);
    on(dateOption_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::DateOptionChanged);
    on(mapCondition_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::MapConditionChanged);
    on(deviceCondition_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::DeviceConditionChanged);
    on(deviceText_, &QLineEdit::textChanged, &JobPropertiesWindow::DeviceTextUpdated);
    on(exportFormat_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::ExportFormatChanged);
    // clicked is sent for the user's clicks but not for setChecked, so the code can set these
    // buttons without running the handler.
    on(diskFile_, &QRadioButton::clicked, &JobPropertiesWindow::DestinationClicked);
    on(mail_, &QRadioButton::clicked, &JobPropertiesWindow::DestinationClicked);
    on(stampName_, &QCheckBox::clicked, &JobPropertiesWindow::StampClicked);
    on(zoom_, &QComboBox::currentIndexChanged, &JobPropertiesWindow::ZoomChanged);
    on(doReport_, &QPushButton::clicked, &JobPropertiesWindow::DoReport);
    on(cancel_, &QPushButton::clicked, &JobPropertiesWindow::Cancel);
    on(apply_, &QPushButton::clicked, &JobPropertiesWindow::Apply);
    on(help_, &QPushButton::clicked, &JobPropertiesWindow::Help);
}

bool JobPropertiesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mapText_->lineEdit() && event->type() == QEvent::FocusOut && !updating_) MapTextFocusLost();
    return QDialog::eventFilter(watched, event);
}

// Lists files of the current directory, so the caller has to change to the right one first. Names
// already in the list are not added again.
void JobPropertiesWindow::FillListFromFiles(QComboBox* list, const char* pattern) {
    const bool maps = std::string(pattern) == "*.qvm";
    for (const platform::DirEntry& entry : platform::ListMatching(pattern)) {
        if (entry.isDirectory) continue;
        // Map files are listed as patterns: a file named office.qvm appears as *office.qvm, and
        // the star stands for any characters in front of the name.
        QString text = Text(maps ? "*" + entry.name : entry.name);
        if (FindEntry(list, text) < 0) AddSorted(list, text);
    }
}

void JobPropertiesWindow::Open() {
    // The signals are not connected yet, but the event filter has been in place since
    // BuildControls and tests this flag.
    updating_ = true;
    // 1. The job and its period.
    if (!job_.jobName.empty()) LoadJob(job_, program_, job_.jobName);
    // Has to run before the texts are set, because the two date fields show the range it leaves in
    // job_.
    ComputeDateRange(job_, job_.dateOption);
    // 2. The texts.
    description_->setText(Text(job_.description));
    rangeStart_->setText(Text(job_.rangeStart));
    rangeEnd_->setText(Text(job_.rangeEnd));
    mailTo_->setText(Text(job_.mailTo));
    mailCc_->setText(Text(job_.mailCc));
    mailSubject_->setText(Text(job_.mailSubject));
    exportFormat_->setCurrentIndex(job_.exportFormat);
    // 3, 4. The export controls for the format.
    if (job_.exportFormat == 0) {
        for (QWidget* control : std::initializer_list<QWidget*>{stampName_, diskFile_, mail_, mailTo_, mailCc_, mailSubject_})
            control->setEnabled(false);
        // Without an export there is no destination, and step 13 then checks the disk file button.
        job_.mailDestination = false;
    } else if (job_.exportFormat == 1) {
        stampName_->setEnabled(true);
        diskFile_->setEnabled(true);
        for (QWidget* control : std::initializer_list<QWidget*>{mailTo_, mailCc_, mailSubject_, mail_})
            control->setEnabled(false);
        diskFile_->setChecked(true);
        // A job with HTML export opens with the disk file as its destination, even if mail was
        // stored.
        job_.mailDestination = false;
    }
    if (job_.exportFormat > 0) {
        // The zoom factor is used by the preview only; ExportReport is not given one.
        zoom_->setEnabled(false);
    } else {
        zoom_->setEnabled(true);
        stampName_->setEnabled(false);
    }
    // 5. The name; Apply needs one.
    if (!job_.jobName.empty()) {
        jobName_->setText(Text(job_.jobName));
    } else {
        // The signals are not connected while the window opens, so JobNameUpdated cannot do this.
        apply_->setEnabled(false);
    }
    // 6. The sort order.
    (job_.sortMode == kSortAscend ? ascending_ : descending_)->setChecked(true);
    // 7-9. Map files of the installation, data files of the data source.
    ChangeDirectory(program_.installDir);
    FillListFromFiles(mapText_, "*.qvm");
    ChangeDirectory(program_.dataDir);
    // Checked while the data directory is current. A file that fails is forgotten, and step 14
    // then falls back to the default file.
    if (!job_.dataFile.empty() && !RegisterDataFile(program_, job_.dataFile, true)) {
        Say(this, platform::Format(kMissingDataFile, job_.dataFile.c_str()), kWarningCaption,
            MB_OK | MB_ICONEXCLAMATION);
        job_.dataFile.clear();
    }
    FillListFromFiles(dataSource_, "qvnstats*.*");
    // FillReportTypes further down lists *.rpt in the current directory, so the installation has
    // to be current again by then.
    ChangeDirectory(program_.installDir);
    // The default file is offered even if the listing did not find it, so the list has at least
    // one entry and position 0 exists.
    if (FindEntry(dataSource_, kDefaultDataFile) < 0) AddSorted(dataSource_, kDefaultDataFile);
    // 10, 11. The selection controls and the wildcard note.
    if (job_.mapText.empty()) {
        if (job_.mapCondition == kSelectAll) mapText_->setEnabled(false);
        wildcardNote_->setEnabled(false);
    }
    if (job_.deviceText.empty()) {
        if (job_.deviceCondition == kSelectAll) deviceText_->setEnabled(false);
        wildcardNote_->setEnabled(false);
    }
    // One flag for each condition, as both share the note. With "contains" for the map and "starts
    // with" for the device, mapLikeShown_ is true and the last branch below leaves the note
    // enabled.
    mapLikeShown_ = deviceLikeShown_ = false;
    mapCondition_->setCurrentIndex(job_.mapCondition);
    if (job_.mapCondition == kSelectContains || job_.mapCondition == kSelectNotContains) {
        wildcardNote_->setEnabled(true);
        mapLikeShown_ = true;
    }
    deviceCondition_->setCurrentIndex(job_.deviceCondition);
    if (job_.deviceCondition == kSelectContains || job_.deviceCondition == kSelectNotContains) {
        wildcardNote_->setEnabled(true);
        deviceLikeShown_ = true;
    } else if (!mapLikeShown_) {
        wildcardNote_->setEnabled(false);
    }
    // 12. The window is used interactively; the lists.
    job_.interactive = true;
    // ZoomChanged does not run here, so zoomPercent keeps the value that came with the job.
    zoom_->setCurrentIndex(job_.zoomIndex);
    dateOption_->setCurrentIndex(job_.dateOption);
    exportFormat_->setCurrentIndex(job_.exportFormat);
    stampName_->setChecked(job_.stampName);
    // 13. The destination.
    if (job_.mailDestination) {
        mail_->setChecked(true);
        // Also disables the stamp box, which was set just before; the stamp is offered for disk
        // files only.
        EnableDestinationFields(true);
    } else {
        diskFile_->setChecked(true);
        for (QWidget* control : std::initializer_list<QWidget*>{mailTo_, mailCc_, mailSubject_})
            control->setEnabled(false);
    }
    // 14. The data file.
    if (job_.dataFile.empty()) job_.dataFile = kDefaultDataFile;
    int position = FindEntry(dataSource_, Text(job_.dataFile));
    // A file that is not in the list gives -1 and the first entry is shown.
    dataSource_->setCurrentIndex(position < 0 ? 0 : position);
    // 15, 16. Map and device texts.
    if (!job_.mapText.empty()) {
        // The field shows the plain text; quotes are added again only where a clause is built or
        // the job is saved.
        RemoveChar(job_.mapText, '"');
        QString text = Text(job_.mapText);
        position = FindEntry(mapText_, text);
        // A stored pattern need not belong to an installed map file, so it is added to the list
        // when it is not there.
        if (position < 0) position = AddSorted(mapText_, text);
        mapText_->setCurrentIndex(position);
    }
    mapCondition_->setCurrentIndex(job_.mapCondition);
    // From here on the condition alone decides whether the text can be edited, replacing the state
    // set in step 10.
    mapText_->setEnabled(job_.mapCondition != kSelectAll);
    if (!job_.deviceText.empty()) deviceText_->setText(Text(job_.deviceText));
    deviceCondition_->setCurrentIndex(job_.deviceCondition);
    deviceText_->setEnabled(job_.deviceCondition != kSelectAll);
    // 17, 18. Report types and the job's report.
    FillReportTypes();
    position = 0;
    if (job_.reportFile.empty()) {
        // The position stays 0 in this case, so kDefaultReportFile has to name the first table
        // entry.
        job_.reportFile = kDefaultReportFile;
    } else {
        for (int i = 0; i < reportTableCount; ++i) {
            if (reportTable[i].fileName == job_.reportFile) {
                position = i;
                break;
            }
        }
    }
    reportType_->setCurrentIndex(position);
    // The first report takes no sort order; ReportTypeChanged applies the same rule later.
    ascending_->setEnabled(position != 0);
    descending_->setEnabled(position != 0);
    // 19. Help is looked up by its bare name from now on.
    program_.helpPath = kHelpFileName;
    updating_ = false;
}

void JobPropertiesWindow::FillReportTypes() {
    // The table holds the eight built-in reports and the report files found
    // now, in the order of the list, so that a list position is always the
    // table index of the same file, however the files change.
    reportTableCount = 8;
    for (const platform::DirEntry& entry : platform::ListMatching("*.rpt")) {
        // Files beyond the size of the table are left out of the list as well, which keeps the two
        // the same length.
        if (reportTableCount >= kReportTableSize) break;
        if (entry.isDirectory || IsBuiltInReport(entry.name)) continue;
        reportTable[reportTableCount++] = {entry.name, entry.name};
    }
    // Clearing and refilling changes the current index. A caller that runs after Connect must set
    // updating_ first, or ReportTypeChanged would overwrite the job's report.
    reportType_->clear();
    for (int i = 0; i < reportTableCount; ++i) reportType_->addItem(Text(reportTable[i].listText));
}

// Mail fields and date stamp exclude each other, so one argument sets both sides.
void JobPropertiesWindow::EnableDestinationFields(bool mail) {
    for (QWidget* control : std::initializer_list<QWidget*>{mailTo_, mailCc_, mailSubject_})
        control->setEnabled(mail);
    stampName_->setEnabled(!mail);
}

void JobPropertiesWindow::EnableWildcardNote() {
    // The note stays enabled as long as either of the two conditions uses wildcards.
    wildcardNote_->setEnabled(mapLikeShown_ || deviceLikeShown_);
}

void JobPropertiesWindow::JobNameUpdated() {
    job_.jobName = CutToCapacity(Text(jobName_->text()), kJobNameCapacity);
    if (job_.jobName.find(' ') != std::string::npos) {
        Say(this, kNoBlankText, kNoBlankCaption, MB_OK);
        // Removes every space, not just the last one typed: a pasted "Last week run" becomes
        // "Lastweekrun".
        RemoveChar(job_.jobName, ' ');
        // Setting the text sends textChanged again, and the flag keeps this handler from calling
        // itself.
        updating_ = true;
        jobName_->setText(Text(job_.jobName));
        updating_ = false;
    }
    apply_->setEnabled(!job_.jobName.empty());
}

void JobPropertiesWindow::DescriptionChanged() {
    job_.description = CutToCapacity(Text(description_->text()), kDescriptionCapacity);
}

void JobPropertiesWindow::ReportTypeChanged() {
    int position = reportType_->currentIndex();
    ascending_->setEnabled(true);
    descending_->setEnabled(true);
    // The list position serves directly as the table index. The test also covers -1, the index of
    // an empty list.
    if (position >= 0 && position < reportTableCount) job_.reportFile = reportTable[position].fileName;
    if (position == 0) {
        ascending_->setEnabled(false);
        descending_->setEnabled(false);
    }
}

// Makes the shown file the job's data source. If it cannot be registered, the user is warned, the
// entry is dropped and the first one left takes its place. There must be a current entry; both
// callers test for that.
void JobPropertiesWindow::CheckDataSource() {
    job_.dataFile = Text(dataSource_->currentText());
    ChangeDirectory(program_.dataDir);
    if (!RegisterDataFile(program_, job_.dataFile, true)) {
        Say(this, platform::Format(kMissingDataFile, job_.dataFile.c_str()), kWarningCaption,
            MB_OK | MB_ICONEXCLAMATION);
        // Removing the entry changes the index, which would lead back into this method through
        // DataSourceChanged.
        updating_ = true;
        dataSource_->removeItem(dataSource_->currentIndex());
        dataSource_->setCurrentIndex(0);
        updating_ = false;
        job_.dataFile = Text(dataSource_->currentText());
    }
    // Other steps expect the installation to be the current directory.
    ChangeDirectory(program_.installDir);
}

void JobPropertiesWindow::DataSourceChanged() {
    if (dataSource_->currentIndex() >= 0) CheckDataSource();
}

void JobPropertiesWindow::DateOptionChanged() {
    job_.dateOption = dateOption_->currentIndex();
    // An index of -1, when nothing is selected, falls to the other branch and clears the range.
    if (job_.dateOption >= 0 && job_.dateOption <= kDateCustom) {
        ComputeDateRange(job_, job_.dateOption);
    } else {
        job_.rangeStart.clear();
        job_.rangeEnd.clear();
    }
    updating_ = true;
    // Typed dates reach job_ only through Do Report or Apply, so dates typed before the option
    // changes are replaced by what job_ holds now.
    rangeStart_->setText(Text(job_.rangeStart));
    rangeEnd_->setText(Text(job_.rangeEnd));
    updating_ = false;
}

void JobPropertiesWindow::MapConditionChanged() {
    job_.mapCondition = mapCondition_->currentIndex();
    mapText_->setEnabled(job_.mapCondition != kSelectAll);
    // Only the two "contains" conditions use wildcards, so only they ask for the note.
    mapLikeShown_ = job_.mapCondition == kSelectContains || job_.mapCondition == kSelectNotContains;
    EnableWildcardNote();
}

void JobPropertiesWindow::DeviceConditionChanged() {
    job_.deviceCondition = deviceCondition_->currentIndex();
    deviceText_->setEnabled(job_.deviceCondition != kSelectAll);
    deviceLikeShown_ = job_.deviceCondition == kSelectContains || job_.deviceCondition == kSelectNotContains;
    EnableWildcardNote();
}

void JobPropertiesWindow::MapTextFocusLost() {
    // Takes the map text as a whole once it has been entered, whereas the device text is taken at
    // every change.
    job_.mapText = CutToCapacity(Text(mapText_->currentText()), kMapFieldCapacity);
    QString text = Text(job_.mapText);
    if (FindEntry(mapText_, text) < 0) {
        updating_ = true;
        mapText_->setCurrentIndex(AddSorted(mapText_, text));
        updating_ = false;
    }
}

void JobPropertiesWindow::DeviceTextUpdated() {
    job_.deviceText = CutToCapacity(Text(deviceText_->text()), kDeviceFieldCapacity);
}

void JobPropertiesWindow::ExportFormatChanged() {
    job_.exportFormat = exportFormat_->currentIndex();
    // Covers "None" as well as -1, when nothing is selected.
    if (job_.exportFormat <= 0) {
        for (QWidget* control :
             std::initializer_list<QWidget*>{diskFile_, mail_, stampName_, mailTo_, mailCc_, mailSubject_})
            control->setEnabled(false);
        zoom_->setEnabled(true);
        diskFile_->setChecked(true);
        job_.mailDestination = false;
        return;
    }
    // The stamp box is enabled first, because EnableDestinationFields below disables it again if
    // the job goes by mail.
    for (QWidget* control : std::initializer_list<QWidget*>{stampName_, diskFile_, mail_}) control->setEnabled(true);
    zoom_->setEnabled(false);
    if (job_.mailDestination) {
        mail_->setChecked(true);
        EnableDestinationFields(true);
    } else {
        diskFile_->setChecked(true);
    }
}

void JobPropertiesWindow::DestinationClicked() {
    // Both radio buttons lead here, so the state is read from one of them rather than from the
    // sender.
    job_.mailDestination = !diskFile_->isChecked();
    EnableDestinationFields(job_.mailDestination);
}

void JobPropertiesWindow::StampClicked() { job_.stampName = stampName_->isChecked(); }

void JobPropertiesWindow::ZoomChanged() {
    job_.zoomIndex = zoom_->currentIndex();
    // The index restores the list when the window opens again, the percentage goes to the preview;
    // both have to change together.
    job_.zoomPercent = ZoomPercentFromIndex(job_.zoomIndex);
}

// Runs the job from the controls as they stand and leaves the window open. The order matters: the
// query and the formula are built from job_, so the data source, the clauses and the dates must be
// in it before then.
void JobPropertiesWindow::DoReport() {
    // 1, 2. Sort order for this run only; the mail fields.
    const std::string orderClause = OrderClause(ascending_->isChecked());
    job_.mailTo = CutToCapacity(Text(mailTo_->text()), kMailTextCapacity);
    job_.mailCc = CutToCapacity(Text(mailCc_->text()), kMailTextCapacity);
    job_.mailSubject = CutToCapacity(Text(mailSubject_->text()), kMailTextCapacity);
    // 3, 4. The data source.
    if (dataSource_->currentIndex() < 0) {
        Say(this, kNoDataSourceText, kNoDataSourceCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Checked again even if the selection has not changed, because the file may have disappeared
    // since. If so, the run goes on with the entry that replaced it.
    CheckDataSource();
    // 5. The selection clauses from the fields as shown. The texts keep
    // their plain form, so that a later Apply quotes them only once.
    job_.mapText = CutToCapacity(Text(mapText_->currentText()), kMapFieldCapacity);
    // Quotes typed by the user are removed before QuoteList adds its own, or the text would be
    // quoted twice.
    RemoveChar(job_.mapText, '"');
    // The clause follows the condition shown in the control, and the quoted text goes into the
    // clause only, not back into job_.mapText.
    job_.mapClause = BuildClause(mapCondition_->currentIndex(), QuoteList(job_.mapText), kMapField);
    job_.deviceText = CutToCapacity(Text(deviceText_->text()), kDeviceFieldCapacity);
    RemoveChar(job_.deviceText, '"');
    job_.deviceClause = BuildClause(deviceCondition_->currentIndex(), QuoteList(job_.deviceText), kDeviceField);
    // 6, 7. The period as typed, whatever the date option; the data.
    WaitCursor wait;
    job_.rangeStart = CutToCapacity(Text(rangeStart_->text()), kRunDateCapacity);
    job_.rangeEnd = CutToCapacity(Text(rangeEnd_->text()), kRunDateCapacity);
    if (job_.dataFile.empty()) job_.dataFile = kDefaultDataFile;
    const std::string reportPath = ReportPath(program_.installDir, job_.reportFile);
    // Data is prepared only for the default file, and only if the report needs it; any other
    // chosen file goes into the run as it is. The tests stand in this order so that
    // PrepareDataFile is not called for nothing.
    if (job_.dataFile == kDefaultDataFile && NeedsDataFile(reportPath) &&
        !PrepareDataFile(job_, program_, fileSet_, true)) {
        // The pointer becomes an arrow again before the message, which the user has to click away.
        wait.Arrow();
        Say(this, kNoData, kReportErrorCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // 8, 9. The run; the engine is closed again after an export.
    const std::string query = BuildQuery(job_, orderClause);
    job_.selectionFormula = CombineClauses(job_);
    bool closed = false;
    if (job_.exportFormat == 0) {
        if (!PreviewReport(job_, program_, job_.interactive, reportPath, query, job_.selectionFormula,
                           job_.zoomPercent)) {
            // After a successful preview the engine stays open, since the user is still looking at
            // the report. It is closed here only if the preview failed.
            closed = CloseEngine(job_.interactive, program_);
        }
    } else {
        ExportReport(job_, program_, job_.interactive, reportPath, query, job_.selectionFormula);
        closed = CloseEngine(job_.interactive, program_);
    }
    // `closed` remains false while a preview is open or when CloseEngine refuses, and the
    // directory is then left as it is.
    if (closed) ChangeDirectory(program_.installDir);
    wait.Arrow();
}

// Saves the job under its current name and closes the window. Each early return leaves it open, so
// that the user can correct the entry and try again.
void JobPropertiesWindow::Apply() {
    if (job_.jobName.empty()) return;  // Apply is disabled without a name
    WaitCursor wait;
    // For the other options the range computed from the option stays in job_; unlike Do Report,
    // Apply ignores dates typed over it.
    if (job_.dateOption == kDateCustom) {
        job_.rangeStart = CutToCapacity(Text(rangeStart_->text()), kSavedDateCapacity);
        job_.rangeEnd = CutToCapacity(Text(rangeEnd_->text()), kSavedDateCapacity);
    }
    // Open checks Ascending only for kSortAscend and takes every other value as descending, so the
    // text written here has to match that constant.
    job_.sortMode = ascending_->isChecked() ? "ascend" : "descend";
    if (job_.exportFormat > 0) {
        // Cleared first, so that a job exported to disk does not keep the recipients of an earlier
        // mail export. Without an export the three fields are not touched.
        job_.mailTo.clear();
        job_.mailCc.clear();
        job_.mailSubject.clear();
        if (mail_->isChecked()) {
            job_.mailTo = CutToCapacity(Text(mailTo_->text()), kMailTextCapacity);
            // Only the recipient is required; the copy and subject fields may stay empty.
            if (job_.mailTo.empty()) {
                wait.Arrow();
                Say(this, kNoRecipientText, kNoRecipientCaption, MB_OK);
                return;
            }
            job_.mailCc = CutToCapacity(Text(mailCc_->text()), kMailTextCapacity);
            job_.mailSubject = CutToCapacity(Text(mailSubject_->text()), kMailTextCapacity);
        }
    }
    if (!SaveJob(job_, program_, job_.jobName)) return;  // a name the file cannot hold
    // The job name is left in place, which tells the caller that the job was saved.
    QDialog::accept();
}

void JobPropertiesWindow::Cancel() {
    // The job list takes the empty name as its sign: Add goes back to the first job, and Edit
    // returns without changing its list.
    job_.jobName.clear();
    // The base version is named explicitly, because this class's reject() calls Cancel and would
    // recurse.
    QDialog::reject();
}

// Escape and the title bar's close button arrive here, so they clear the name just as the Cancel
// button does.
void JobPropertiesWindow::reject() { Cancel(); }

void JobPropertiesWindow::Help() {
    WinHelpA(this, program_.helpPath.c_str(), HELP_CONTEXT, kJobPropertiesHelpContext);
}
