// The engine's operations as PerfGraph uses them: opening reports, the
// query and formula checks, exports through the records, job states, the
// busy job, cancelling, the preview window, and the errors with their codes
// and texts.
#include "reportengine/engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "reportengine/preview_window.h"
#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

// The table name is the data file's name, as schema.ini lists it. The ordering keeps the rows of a
// device together and in time order.
const char* kQuery =
    "SELECT A.`DATE`, A.`TIME`, A.`MAPNAME`, A.`DEVICE`, A.`AVGRTT`, A.`MAXRTT`, A.`MINRTT`, "
    "A.`MISSED` FROM `qvnstatdata.tab` A  ORDER BY A.`DEVICE` ASC, A.`DATE` ASC, A.`TIME` ASC";

// Gives each test an open engine and its own copy of the stats data. The option records live here
// as members because an export record holds only tokens for them, and the buffers behind tokens
// must still exist when JobSetExport reads them.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = testsupport::SandboxDir() + "/data";
        std::filesystem::create_directories(dataDir);
        // Fresh copies for each test, since several tests delete or overwrite these files.
        for (const char* name : {"schema.ini", "qvnstatdata.tab"})
            std::filesystem::copy_file(testsupport::SourceDir() + "/reportengine/testdata/stats/" + name,
                                       dataDir + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        // The engine looks for schema.ini and the data files in the current directory, so this has
        // to come before any JobSetQuery.
        ASSERT_EQ(chdir(dataDir.c_str()), 0);
        ASSERT_TRUE(EngineOpen());
    }
    void TearDown() override {
        // Hooks set by a test capture its local variables by reference, so none may stay installed
        // after the test body ends.
        SetRunHookForTesting(nullptr);
        EngineClose();
        chdir(testsupport::SandboxDir().c_str());
    }
    static std::string Report(const char* name) {
        return testsupport::SourceDir() + "/perfgraph/reports/" + name;
    }
    // Fetches the last error of a job, or with 0 that of a call that had no job. The reported
    // length counts the ending zero, so the buffer has room for it, and returning through c_str()
    // drops it again.
    static std::string ErrorText(int16_t job) {
        uint32_t handle = 0;
        int16_t length = 0;
        EXPECT_TRUE(JobErrorText(job, &handle, &length));
        std::string text(length, '\0');
        EXPECT_TRUE(TextFetch(handle, text.data(), length));
        return text.c_str();
    }
    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. After a failure here the test goes on with the handle it got, possibly 0.
    int16_t OpenWithQuery(const char* report = "qvnstatdaily.rpt") {
        int16_t job = JobOpen(Report(report).c_str());
        EXPECT_NE(job, 0) << ErrorText(0);
        EXPECT_TRUE(JobSetQuery(job, kQuery)) << ErrorText(job);
        return job;
    }
    // Fills the export record the way PerfGraph does for disk exports.
    bool SetExport(int16_t job, const char* module, uint32_t type, const std::string& file) {
        // Copied into the member so that the token made from its c_str() refers to a buffer that
        // outlives this call.
        fileName = file;
        ExportRecord record;
        std::strcpy(record.formatDll, module);
        record.formatType = type;
        std::strcpy(record.destinationDll, "u2ddisk.dll");
        if (std::strcmp(module, "u2fhtml.dll") == 0) {
            // For HTML the real path travels in the format options. The disk destination still
            // needs a file name record, which gets a filler text that the engine must not use as a
            // path.
            html.fileName = RecordAddress(fileName.c_str());
            record.formatOptions = RecordAddress(&html);
            notRequired.fileName = RecordAddress(kNotRequired);
            record.destinationOptions = RecordAddress(&notRequired);
        } else {
            // Type 2 is passed in these tests only with u2ftext.dll, where it means paginated text
            // and needs the page length. The other non-HTML formats run without an options record.
            record.formatOptions = type == 2 ? RecordAddress(&paginated) : 0;
            disk.fileName = RecordAddress(fileName.c_str());
            record.destinationOptions = RecordAddress(&disk);
        }
        // The record may be a local variable, because the engine copies what it needs before this
        // call returns.
        return JobSetExport(job, &record);
    }

    static constexpr const char* kNotRequired = "Not Required";
    std::string dataDir;
    std::string fileName;
    HtmlOptions html;
    DiskOptions disk, notRequired;
    PaginatedTextOptions paginated;
};

// Runs the same report once through each format and looks for one typical piece of content in each
// file, so that layout details can change without breaking the test.
TEST_F(EngineTest, ExportsEachAvailableFormat) {
    struct Case {
        const char* module;
        uint32_t type;
        const char* file;
        const char* expected;  // a piece of the file's content
    } cases[] = {
        {"u2fhtml.dll", 0, "Web/Reports/qvnstatdaily/index.html", "<td>2001/11/05</td><td>15.0</td>"},
        {"crxf_pdf.dll", 0, "Web/Reports/qvnstatdaily.pdf", "%PDF-"},
        {"u2fsepv.dll", 0, "Web/Reports/a.csv", "router,2001/11/05,15.0,26,8,25.00,2\r\n"},
        {"u2fsepv.dll", 1, "Web/Reports/b.csv", "router\t2001/11/05\t15.0\t26\t8\t25.00\t2\r\n"},
        {"u2ftext.dll", 0, "Web/Reports/a.txt", "2001/11/05"},
        {"u2ftext.dll", 2, "Web/Reports/b.txt", "\f"},
        {"u2fdif.dll", 0, "Web/Reports/a.dif", "-1,0\r\nBOT\r\n1,0\r\n\"router\"\r\n"},
        {"u2frec.dll", 0, "Web/Reports/a.rec", "router 2001/11/05 15.0"},
        {"crxf_rtf.dll", 0, "Web/Reports/a.rtf", "2001/11/05\\cell"},
        {"u2fcr.dll", 0, "Web/Reports/a.rpt", "\nRow\t20011105\t2001/11/05\t15\t26\t8\t25\t2\t15\t26\t8\n"},
    };
    // Far below the default of 66 lines, so that even this short report needs a page break and the
    // form feed expected from the paginated case appears.
    paginated.linesPerPage = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new job for each case, so no export setting or finished state carries over from the
        // format before.
        int16_t job = OpenWithQuery();
        JobSetInteractive(job, false);
        std::string path = testsupport::SandboxDir() + "/" + c.file;
        ASSERT_TRUE(SetExport(job, c.module, c.type, path)) << ErrorText(job);
        ASSERT_TRUE(JobStart(job, 1)) << ErrorText(job);
        EXPECT_EQ(JobStatus(job, nullptr), kJobCompleted);
        EXPECT_NE(testsupport::ReadFile(path).find(c.expected), std::string::npos)
            << testsupport::ReadFile(path);
        JobClose(job);
    }
    // The HTML disk file name "Not Required" is never written.
    EXPECT_FALSE(std::filesystem::exists(dataDir + "/Not Required"));
}

TEST_F(EngineTest, SelectionFormulaAndTitleReachTheOutput) {
    int16_t job = OpenWithQuery();
    // The negation drops the devices whose name starts with "router" and keeps srv1 and srv2, so
    // the output shows both that the filter works and that it does not remove too much.
    ASSERT_TRUE(JobSetSelectionFormula(job, "not({_.DEVICE} startswith [\"router\"])"));
    EXPECT_TRUE(JobCheck(job));
    uint32_t handle = 0;
    int16_t length = 0;
    // Read before JobSetTitle, so this is the title from the definition file.
    ASSERT_TRUE(JobGetTitle(job, &handle, &length));
    std::string title(length, '\0');
    ASSERT_TRUE(TextFetch(handle, title.data(), length));
    EXPECT_STREQ(title.c_str(), "Daily Performance Report: line chart");
    EXPECT_FALSE(TextFetch(handle, title.data(), length));  // a text handle is spent once fetched
    JobSetTitle(job, "Daily Performance Report: 20011105 - 20011112");
    std::string path = testsupport::SandboxDir() + "/r.csv";
    ASSERT_TRUE(SetExport(job, "u2fsepv.dll", 0, path));
    ASSERT_TRUE(JobStart(job, 1)) << ErrorText(job);
    std::string csv = testsupport::ReadFile(path);
    EXPECT_EQ(csv.find("router"), std::string::npos) << csv;
    EXPECT_NE(csv.find("srv1"), std::string::npos);
    EXPECT_NE(csv.find("srv2"), std::string::npos);
}

TEST_F(EngineTest, FormulaThatDoesNotParseFailsTheCheck) {
    int16_t job = OpenWithQuery();
    // Three different reasons to fail: a list that is never closed, a well-formed condition on
    // ROUTER, which the query does not give, and text that is no formula at all.
    const char* bad[] = {"{_.DEVICE} like [\"a\"", "{_.ROUTER} like [\"a\"]", "'; DROP TABLE x; --"};
    for (const char* formula : bad) {
        SCOPED_TRACE(formula);
        EXPECT_TRUE(JobSetSelectionFormula(job, formula));  // accepted, checked later
        EXPECT_FALSE(JobCheck(job));
        EXPECT_EQ(JobErrorCode(job), kErrorFormula);
    }
    EXPECT_FALSE(JobStart(job, 1));
}

// Walks one job through several failures, checking code and text after each. The order matters:
// removing schema.ini and closing the engine spoil the setting for any step that needs them.
TEST_F(EngineTest, ErrorsCarryCodesAndTexts) {
    // Report file missing, definition malformed.
    EXPECT_EQ(JobOpen("/nonexistent/qvnstatall.rpt"), 0);
    EXPECT_EQ(JobErrorCode(0), kErrorReportFile);
    EXPECT_EQ(ErrorText(0), "Cannot open the report file /nonexistent/qvnstatall.rpt.");
    testsupport::WriteFile(dataDir + "/broken.rpt", "QVNREPORT 1\nTitle=x\nGroup=year\nMeasures=avg\n");
    EXPECT_EQ(JobOpen((dataDir + "/broken.rpt").c_str()), 0);
    EXPECT_EQ(JobErrorCode(0), kErrorReportDefinition);
    EXPECT_EQ(ErrorText(0), dataDir + "/broken.rpt: report definition line 3: unknown group \"year\"");

    // A query SQLite refuses.
    int16_t job = JobOpen(Report("qvnstatall.rpt").c_str());
    ASSERT_NE(job, 0);
    // The query is refused when it is set, before any run, and SQLite's own message is passed on
    // unchanged.
    EXPECT_FALSE(JobSetQuery(job, "SELECT A.`NOPE` FROM `qvnstatdata.tab` A"));
    EXPECT_EQ(JobErrorCode(job), kErrorQuery);
    EXPECT_EQ(ErrorText(job), "no such column: A.NOPE");

    // schema.ini missing.
    std::filesystem::remove(dataDir + "/schema.ini");
    // This query is valid with the files in place. It now fails with the data source code rather
    // than the query code, which also shows that schema.ini is looked up again on each call.
    EXPECT_FALSE(JobSetQuery(job, kQuery));
    EXPECT_EQ(JobErrorCode(job), kErrorDataSource);
    EXPECT_EQ(ErrorText(job), "schema.ini not found in " + dataDir);

    // Format types the module does not have are refused; the mail
    // destination needs its options.
    ExportRecord record;
    std::strcpy(record.formatDll, "u2fxls.dll");
    record.formatType = 9;
    std::strcpy(record.destinationDll, "u2ddisk.dll");
    EXPECT_FALSE(JobSetExport(job, &record));
    EXPECT_EQ(JobErrorCode(job), kErrorExportFormat);
    EXPECT_EQ(ErrorText(job), "The export format u2fxls.dll type 9 is not available.");
    // The same record is used again. The type goes back to 0 so that the format is accepted, and
    // destinationOptions is still 0, which leaves the missing mail options as the error.
    std::strcpy(record.formatDll, "crxf_pdf.dll");
    record.formatType = 0;
    std::strcpy(record.destinationDll, "uxdmapi.dll");
    EXPECT_FALSE(JobSetExport(job, &record));
    EXPECT_EQ(JobErrorCode(job), kErrorArgument);
    EXPECT_EQ(ErrorText(job), "The mail destination options are missing.");

    // A closed engine and unknown jobs.
    EngineClose();
    // A closed engine answers kEngineClosed whatever the handle. After reopening, the old handle
    // gives kNoJob, because closing forgot the job.
    EXPECT_EQ(JobStatus(job, nullptr), kEngineClosed);
    EXPECT_EQ(JobOpen(Report("qvnstatall.rpt").c_str()), 0);
    EXPECT_EQ(JobErrorCode(0), kErrorEngineNotOpen);
    EngineOpen();
    EXPECT_EQ(JobStatus(job, nullptr), kNoJob);
}

// First makes the saved report and two reference exports from live data, then removes the data and
// expects the saved file to give the same output by itself.
TEST_F(EngineTest, SavedReportRunsFromItsRowsWithoutData) {
    const std::string saved = testsupport::SandboxDir() + "/Web/Reports/qvnstatdaily.rpt";
    // Closes the job after its run, so a handle passed in here is spent and the caller must open
    // the report again for another export.
    auto exportTo = [&](int16_t job, const char* module, uint32_t type, const std::string& path) {
        EXPECT_TRUE(SetExport(job, module, type, path)) << ErrorText(job);
        EXPECT_TRUE(JobStart(job, 1)) << ErrorText(job);
        JobClose(job);
        return testsupport::ReadFile(path);
    };
    auto fromData = [&](const char* module, uint32_t type, const std::string& path) {
        int16_t job = OpenWithQuery();
        // All the live exports get this title, because the saved report keeps it and the outputs
        // are compared as whole files.
        JobSetTitle(job, "Daily Performance Report: 20011105 - 20011112");
        return exportTo(job, module, type, path);
    };
    // The saved file is the definition and the rows, as the reference has it.
    EXPECT_EQ(fromData("u2fcr.dll", 0, saved),
              testsupport::ReadFile(testsupport::SourceDir() + "/reportengine/testdata/saved/qvnstatdaily.rpt"));
    const std::string text = fromData("u2ftext.dll", 0, dataDir + "/data.txt");
    const std::string csv = fromData("u2fsepv.dll", 0, dataDir + "/data.csv");

    // Without data file and schema.ini, the saved report exports the same
    // report: its query is not checked, its formula not applied, and it
    // keeps the title it was saved with.
    std::filesystem::remove(dataDir + "/qvnstatdata.tab");
    std::filesystem::remove(dataDir + "/schema.ini");
    int16_t job = JobOpen(saved.c_str());
    ASSERT_NE(job, 0) << ErrorText(0);
    // With schema.ini gone, a checked query would fail with kErrorDataSource. Success shows that
    // the text is only stored.
    ASSERT_TRUE(JobSetQuery(job, kQuery)) << ErrorText(job);
    // Applied, this formula would remove the router rows, and the comparison with the unfiltered
    // text two lines below would fail.
    ASSERT_TRUE(JobSetSelectionFormula(job, "not({_.DEVICE} startswith [\"router\"])"));
    EXPECT_TRUE(JobCheck(job));
    EXPECT_EQ(exportTo(job, "u2ftext.dll", 0, dataDir + "/saved.txt"), text);
    job = JobOpen(saved.c_str());
    EXPECT_EQ(exportTo(job, "u2fsepv.dll", 0, dataDir + "/saved.csv"), csv);

    // In the preview: the same pages and counts.
    job = JobOpen(saved.c_str());
    ASSERT_TRUE(JobShowInWindow(job, "Saved", 0, 0, 0, 0, 0, nullptr));
    ASSERT_TRUE(JobStart(job, 1)) << ErrorText(job);
    auto* window = static_cast<PreviewWindow*>(JobWindowForTesting(job));
    ASSERT_NE(window, nullptr);
    // The same page count and status line as PreviewShowsPagesAtTheZoom expects from the live
    // data.
    EXPECT_EQ(window->PageCount(), 2);
    EXPECT_EQ(window->StatusText().toStdString(), "5 records");
    JobStatusRecord status;
    EXPECT_EQ(JobStatus(job, &status), kJobCompleted);
    // The count comes from the saved file, as there is no data file left to read.
    EXPECT_EQ(status.rowsRead, 5u);

    // A saved file cut short does not open.
    std::string whole = testsupport::ReadFile(saved);
    // Cuts the file just before its last End line, leaving the rows before it complete, so only
    // the missing end mark can reveal the damage.
    testsupport::WriteFile(saved, whole.substr(0, whole.rfind("End\t")));
    EXPECT_EQ(JobOpen(saved.c_str()), 0);
    EXPECT_EQ(JobErrorCode(0), kErrorReportDefinition);
    EXPECT_EQ(ErrorText(0), saved + ": saved rows line 17: the saved rows end without their End line (the file is "
                                    "cut short)");
}

TEST_F(EngineTest, BadDataFailsTheRunWithTheLine) {
    testsupport::WriteFile(dataDir + "/qvnstatdata.tab",
                           "20011105\t1830\tM\tr\t10\t14\t8\t0\n20011105\t1830\tM\tr\tslow\t14\t8\t0\n");
    // Setting the query succeeds although the data is bad: the check covers the tables of
    // schema.ini, and the rows are read only by the run.
    int16_t job = OpenWithQuery();
    ASSERT_TRUE(SetExport(job, "crxf_pdf.dll", 0, testsupport::SandboxDir() + "/x.pdf"));
    EXPECT_FALSE(JobStart(job, 1));
    EXPECT_EQ(JobStatus(job, nullptr), kJobFailed);
    EXPECT_EQ(JobErrorCode(job), kErrorDataFile);
    EXPECT_EQ(ErrorText(job), "qvnstatdata.tab line 2: AVGRTT is not a number: \"slow\"");
    // A failed run must leave no export file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(testsupport::SandboxDir() + "/x.pdf"));
}

TEST_F(EngineTest, ReportsMoreRowsThanTheOldLimit) {
    // 5,000,001 rows, one more than the engine once refused: six lines of
    // three devices, repeated. Two short columns keep the file small (25 MB)
    // and the run quick; without a date every row of a device is one group.
    testsupport::WriteFile(dataDir + "/schema.ini",
                           "[big.tab]\nFormat=TabDelimited\nCol1=DEVICE Char Width 8\nCol2=AVGRTT Integer\n");
    testsupport::WriteFile(dataDir + "/big.rpt",
                           "QVNREPORT 1\nTitle=Big: rows\nGroup=day\nMeasures=avg,samples\nChart=none\n");
    const std::string lines[] = {"a\t1\n", "b\t2\n", "c\t3\n", "a\t4\n", "b\t5\n", "c\t9\n"};
    constexpr long long kRows = 5'000'001;
    {
        std::string block;
        // 60000 is a multiple of the six lines, so blocks can follow each other without disturbing
        // the pattern.
        for (int i = 0; i < 60000; ++i) block += lines[i % 6];
        std::ofstream out(dataDir + "/big.tab", std::ios::binary);
        long long written = 0;
        for (; written + 60000 <= kRows; written += 60000) out << block;
        // 83 blocks give 4,980,000 rows. The remaining 20,001 are written one by one and end on
        // the third line, so "1", "2" and "3" each occur once more than "4", "5" and "9".
        for (; written < kRows; ++written) out << lines[written % 6];
    }
    int16_t job = JobOpen((dataDir + "/big.rpt").c_str());
    ASSERT_NE(job, 0) << ErrorText(0);
    // Descending on purpose: the expected file lists c, b, a, which shows that the report follows
    // the order of the query.
    ASSERT_TRUE(JobSetQuery(job, "SELECT A.`DEVICE`, A.`AVGRTT` FROM `big.tab` A ORDER BY A.`DEVICE` DESC"))
        << ErrorText(job);
    std::string path = testsupport::SandboxDir() + "/big.csv";
    ASSERT_TRUE(SetExport(job, "u2fsepv.dll", 0, path));
    ASSERT_TRUE(JobStart(job, 1)) << ErrorText(job);
    // a: 833,334 times 1 and 833,333 times 4; c: 3 and 9.
    EXPECT_EQ(testsupport::ReadFile(path),
              "Device,Date,AvgRTT,Samples\r\n"
              "c,,6.0,1666667\r\nb,,3.5,1666667\r\na,,2.5,1666667\r\n");
    JobStatusRecord status;
    EXPECT_EQ(JobStatus(job, &status), kJobCompleted);
    EXPECT_EQ(status.rowsRead, kRows);
    EXPECT_EQ(status.rowsSelected, kRows);
}

TEST_F(EngineTest, ExportFileThatCannotBeWrittenFails) {
    // A plain file stands where a folder is needed. This fails for every user, whereas a folder
    // without write permission would not stop root.
    testsupport::WriteFile(testsupport::SandboxDir() + "/blocked", "a file, not a folder");
    int16_t job = OpenWithQuery();
    // The path is accepted here. Whether it can be written shows only when the run produces the
    // file.
    ASSERT_TRUE(SetExport(job, "crxf_pdf.dll", 0, testsupport::SandboxDir() + "/blocked/Reports/x.pdf"));
    EXPECT_FALSE(JobStart(job, 1));
    EXPECT_EQ(JobErrorCode(job), kErrorExportWrite);
}

TEST_F(EngineTest, PreviewShowsPagesAtTheZoom) {
    int16_t job = OpenWithQuery();
    WindowOptions options;
    ASSERT_TRUE(JobGetWindowOptions(job, &options));
    // These are the words named in WindowOptionWord, so every control the preview knows is turned
    // on.
    for (int word : {1, 2, 8, 11, 13, 14}) options.words[word] = 1;
    ASSERT_TRUE(JobSetWindowOptions(job, &options));
    EXPECT_FALSE(JobSetZoom(job, 75));  // no window yet
    // Position and size are all the lowest 32-bit value. They are only wishes, so the window must
    // still come up.
    ASSERT_TRUE(JobShowInWindow(job, "Daily Performance Report", int32_t(0x80000000), int32_t(0x80000000),
                                int32_t(0x80000000), int32_t(0x80000000), 0x51CF0000u, nullptr));
    ASSERT_TRUE(JobStart(job, 1)) << ErrorText(job);
    ASSERT_TRUE(JobSetZoom(job, 75));
    auto* window = static_cast<PreviewWindow*>(JobWindowForTesting(job));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Daily Performance Report");
    EXPECT_EQ(window->Zoom(), 75);
    EXPECT_EQ(window->PageCount(), 2);  // three devices with a chart each
    EXPECT_EQ(window->StatusText().toStdString(), "5 records");
    window->ShowPage(1);
    EXPECT_EQ(window->CurrentPage(), 1);
    // Below the lower limit of 10 percent, so it is refused even though the window exists.
    EXPECT_FALSE(JobSetZoom(job, 5));
    QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Closing the engine closes the window.
    EngineClose();
    // Reopened so that the lookup below asks a working engine, which no longer knows the job.
    EngineOpen();
    EXPECT_EQ(JobWindowForTesting(job), nullptr);
}

// Holds the worker inside the run hook while a timer, fired by the event loop that JobStart keeps
// turning, acts on the job from the GUI thread. Both flags are atomic because the two threads
// share them.
TEST_F(EngineTest, RunningJobIsBusyAndCanBeCancelled) {
    std::atomic<bool> release{false}, held{false};
    SetRunHookForTesting([&] {
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    int16_t first = OpenWithQuery();
    ASSERT_TRUE(JobShowInWindow(first, "First", 0, 0, 0, 0, 0, nullptr));
    int16_t statusSeen = 0;
    // Starts as true so that the test fails if the timer code never runs.
    bool secondStart = true;
    QString progress;
    QTimer::singleShot(50, [&] {
        // While JobStart waits, the job runs and refuses a second start; its
        // window's progress line counts the rows read and selected.
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto* window = static_cast<PreviewWindow*>(JobWindowForTesting(first));
        // Refreshes the window by hand, so the status text read next does not depend on when the
        // window would update itself.
        window->Poll();
        progress = window->StatusText();
        statusSeen = JobStatus(first, nullptr);
        secondStart = JobStart(first, 1);
        // Cancel before letting the worker go. The other way round the run could finish first and
        // end as completed.
        JobCancel(first);
        release = true;
    });
    EXPECT_FALSE(JobStart(first, 1));
    EXPECT_EQ(statusSeen, kJobRunning);
    EXPECT_EQ(progress.toStdString(), "Reading data: 5 rows, 5 selected");
    EXPECT_FALSE(secondStart);
    EXPECT_EQ(JobStatus(first, nullptr), kJobCancelled);
    EXPECT_EQ(JobErrorCode(first), kErrorCancelled);
    EXPECT_EQ(ErrorText(first), "The report was cancelled.");

    // A job closed while it runs ends its JobStart at once.
    release = false;
    int16_t second = OpenWithQuery();
    ASSERT_TRUE(JobShowInWindow(second, "Second", 0, 0, 0, 0, 0, nullptr));
    QTimer::singleShot(50, [&] {
        EXPECT_EQ(JobStatus(second, nullptr), kJobRunning);
        // Set before JobRelease: the hook does not return while release is false, and the job's
        // worker could not stop.
        release = true;
        JobRelease(second);
    });
    EXPECT_FALSE(JobStart(second, 1));
    // The handle is forgotten, so the answer is kNoJob and not kJobCancelled as for the first job.
    EXPECT_EQ(JobStatus(second, nullptr), kNoJob);
}

// Needs no fixture, because the table of addresses works whether or not the engine is open.
TEST(EngineRecordsTest, AddressesComeBack) {
    const char* text = "Not Required";
    uint32_t a = RecordAddress(text);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(RecordAddress(text), a);
    EXPECT_EQ(AddressedText(a), "Not Required");
    EXPECT_EQ(RecordAddress(nullptr), 0u);
    EXPECT_EQ(ResolveAddress(0), nullptr);
    // A token far beyond the table gives null instead of an access outside it, and AddressedText
    // turns that null into an empty string.
    EXPECT_EQ(ResolveAddress(0xFFFFFFFF), nullptr);
    EXPECT_EQ(AddressedText(0xFFFFFFF0), "");
}

}  // namespace
}  // namespace reportengine
