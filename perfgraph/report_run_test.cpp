// Report runs in the process: messages in perfgraph.out and in boxes, the
// export names, the busy engine at a second preview, the selection check,
// and closing the engine.
#include "perfgraph/report_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "perfgraph/job_store.h"
#include "perfgraph/run_test_setup.h"
#include "platform/message_box.h"
#include "reportengine/engine.h"
#include "testsupport/test_environment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// Takes report jobs through the engine inside the test process and checks what they leave behind:
// the out file, recorded message boxes, export files and the engine's job status. SetUp prepares
// the folders, reads the program settings and gives each test a fixed one-week range; TearDown
// closes the engine so that no job reaches the next test. RunJob writes defaults and names back
// into the shared job settings, so a second run within a test starts from what the first one left
// there.
class ReportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup = PrepareRunSetup();
        program = ReadProgramSettings();
        job.rangeStart = "20011104";
        job.rangeEnd = "20011110";
        job.dateOption = kDateCustom;
        job.runStamp = "20011105 1830";
        // Tests of one process share its sandbox and the engine.
        fs::remove(program.installDir + "/perfgraph.out");
        // The handle is process-wide and keeps its number after a close; the test of a batch job
        // without export relies on finding 0.
        jobHandle = 0;
    }
    void TearDown() override {
        // The hook goes first: hooks set by the tests refer to local variables that no longer
        // exist here. The engine is then closed in batch mode, which asks no question.
        reportengine::SetRunHookForTesting(nullptr);
        CloseEngine(false, program);
        chdir(testsupport::SandboxDir().c_str());
    }
    std::string Out() { return ReadFile(program.installDir + "/perfgraph.out"); }

    RunSetup setup;
    ProgramSettings program;
    JobSettings job;
    LogFileSet fileSet;
};

// Covers both dates, either one missing, and none. "Daily: x: y" shows that the cut is at the
// first colon, not the last.
TEST(RunTitleTest, Titles) {
    struct Case {
        const char* title;
        const char* start;
        const char* end;
        const char* expected;
    } cases[] = {
        {"Daily Performance Report: line chart", "20011104", "20011110",
         "Daily Performance Report: 20011104 - 20011110"},
        {"Daily", "", "20011110", "Daily: n/a - 20011110"},
        {"Daily", "20011104", "", "Daily: 20011104 - n/a"},
        {"Daily: x: y", "", "", "Daily: All Dates"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunTitle(c.title, c.start, c.end), c.expected);
    // The name alone exceeds the limit, so the dates are lost and exactly 500 letters remain.
    EXPECT_EQ(RunTitle(std::string(600, 'T'), "1", "2").size(), 500u);
}

TEST_F(ReportRunTest, OutFileKeepsTheLastMessage) {
    WriteOutFile(program, "first");
    WriteOutFile(program, "second");
    EXPECT_EQ(Out(), "second\n");
}

TEST_F(ReportRunTest, BatchMessagesGoToTheOutFile) {
    job.interactive = false;
    // The unknown name ends the run before any data file or engine step.
    EXPECT_FALSE(RunJob(job, program, fileSet, "Nope"));
    EXPECT_EQ(Out(), "Invalid job name: Nope\n");

    job.rangeStart = job.rangeEnd = "19900101";   // no weekly file for 1990
    EXPECT_FALSE(RunJob(job, program, fileSet, ""));
    EXPECT_EQ(Out(), "No data for this report!\n");

    // A data file that is neither registered nor valid: reported, the run
    // goes on (and here fails in the engine, the last message).
    testsupport::WriteFile(program.dataDir + "/other.tab", "not a statistics line\n");
    // Naming a data file other than the default skips the merge, so the 1990 dates still set from
    // above no longer end the run early.
    job.dataFile = program.dataDir + "/other.tab";
    job.exportFormat = 2;
    EXPECT_TRUE(RunJob(job, program, fileSet, ""));
    // The warning about the data file was written first and then replaced. The 0 after the colon
    // is the step that ExportReport gives for every failure.
    EXPECT_EQ(Out(), "Report Job Failed. Error: 506:0\n");
}

TEST_F(ReportRunTest, InteractiveMessagesAreBoxes) {
    // Collects the boxes for as long as it lives, so that no window waits for an answer. The job's
    // interactive flag is left at its default, which sends messages to boxes.
    platform::MessageBoxRecorder boxes;
    EXPECT_FALSE(RunJob(job, program, fileSet, "Nope"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Invalid job name: Nope");
    EXPECT_EQ(boxes.boxes[0].caption, "Warning");
    EXPECT_EQ(boxes.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(fs::exists(program.installDir + "/perfgraph.out"));
}

TEST_F(ReportRunTest, ExportNamedAfterJobOrReport) {
    job.interactive = false;
    job.exportFormat = 2;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));  // no job name: the report's base name
    // ExportReport has stored the base name in the settings, which is why the later parts set
    // jobName themselves.
    EXPECT_EQ(job.jobName, "qvnstatall");
    std::string pdf = setup.webDir + "/Reports/qvnstatall.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << Out();
    // The PDF is turned back into text so that its title and contents can be searched.
    auto text = testsupport::Run({"/usr/bin/pdftotext", "-layout", pdf, "-"});
    EXPECT_NE(text.out.find("Comprehensive Performance Report: 20011104 - 20011110"), std::string::npos)
        << text.out;
    // A server name from the data shows that rows reached the report, not just its title.
    EXPECT_NE(text.out.find("server3"), std::string::npos);

    // A named job exporting HTML: index.html in the job's folder, nothing
    // written under the disk name "Not Required".
    job.jobName = "Daily";
    job.exportFormat = 1;
    job.reportFile = "qvnstatdaily.rpt";
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_TRUE(fs::exists(setup.webDir + "/Reports/Daily/index.html")) << Out();
    EXPECT_TRUE(fs::exists(setup.webDir + "/Reports/Daily/chart1.svg"));
    EXPECT_FALSE(fs::exists(program.dataDir + "/Not Required"));
    EXPECT_FALSE(fs::exists(program.installDir + "/Not Required"));

    // Stamped, and a job name that tries to leave the Reports folder.
    job.stampName = true;
    job.exportFormat = 8;
    // Each slash becomes an underscore, so the name turns into ".._.._escape" and stays one file
    // in Reports; the stamp follows after a space.
    job.jobName = "../../escape";
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_TRUE(fs::exists(setup.webDir + "/Reports/.._.._escape 20011105 1830.csv")) << Out();
    EXPECT_FALSE(fs::exists(setup.webDir + "/../escape 20011105 1830.csv"));
    EXPECT_FALSE(fs::exists(program.installDir + "/perfgraph.out"));  // no message on success
}

TEST_F(ReportRunTest, ExportFailuresAreEngineErrors) {
    job.interactive = false;
    job.exportFormat = 30;   // no such format
    // RunJob returns true although the export failed; only the message tells.
    EXPECT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_EQ(Out(), "Report Job Failed. Error: 509:0\n");

    job.exportFormat = 2;    // the web directory cannot be made
    // The failed run above has already stored the report's base name as job name.
    job.jobName.clear();
    testsupport::WriteFile(program.installDir + "/blocker", "a file where a folder should be");
    // The web directory lies below a plain file, so no folder can be made there. ExportReport
    // ignores the result of its own mkdir, and the failure surfaces as the engine's error 510.
    SetWebDir(program.installDir + "/blocker/web");
    EXPECT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_EQ(Out(), "Report Job Failed. Error: 510:0\n");

    // A file where the Reports folder should be: the engine's text in a box,
    // nothing written.
    platform::MessageBoxRecorder boxes;
    SetWebDir(setup.webDir);
    fs::remove_all(setup.webDir + "/Reports");
    fs::create_directories(setup.webDir);
    testsupport::WriteFile(setup.webDir + "/Reports", "a file where a folder should be");
    job.interactive = true;
    job.exportFormat = 3;
    EXPECT_TRUE(RunJob(job, program, fileSet, ""));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Report Job Failed. Error: 510:0");
    // rfind with position 0 compares only the start of the text, as the system's reason after the
    // colon may differ.
    EXPECT_EQ(boxes.boxes[0].text.rfind("cannot create directory " + setup.webDir + "/Reports: ", 0), 0u)
        << boxes.boxes[0].text;
    EXPECT_EQ(ReadFile(setup.webDir + "/Reports"), "a file where a folder should be");
    fs::remove(setup.webDir + "/Reports");   // the tests of this process share the folder
}

TEST_F(ReportRunTest, SavedReportRunsWithoutData) {
    // Saved from the data, then run again with no weekly file left: the
    // same report, and the run's dates do not apply to saved rows.
    job.interactive = false;
    job.reportFile = "qvnstatdaily.rpt";
    job.exportFormat = 3;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    const std::string saved = setup.webDir + "/Reports/qvnstatdaily.rpt";
    // This line marks the rows stored in the exported file, which are what later lets it run
    // without data.
    ASSERT_NE(ReadFile(saved).find("\nQVNROWS 1\n"), std::string::npos) << Out();
    // Exported as text from the live data, this is the reference for the saved report's output
    // below.
    job.exportFormat = 10;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    const std::string text = ReadFile(setup.webDir + "/Reports/qvnstatdaily.txt");
    EXPECT_NE(text.find("Daily Performance Report: 20011104 - 20011110\n"), std::string::npos) << text;

    // Log files and the merged data file both go, so a run that still needed data would end with
    // "No data for this report!" and return false.
    for (const auto& entry : fs::directory_iterator(setup.logDir)) fs::remove(entry.path());
    fs::remove(program.dataDir + "/qvnstatdata.tab");
    job.rangeStart = job.rangeEnd = "19900101";
    job.reportFile = saved;    // an absolute path is used as it is
    job.jobName = "again";
    ASSERT_TRUE(RunJob(job, program, fileSet, "")) << Out();
    // Equality of the whole text covers the title too: it still shows the week of 2001 although
    // the run asked for 1990.
    EXPECT_EQ(ReadFile(setup.webDir + "/Reports/again.txt"), text);
    EXPECT_FALSE(fs::exists(program.installDir + "/perfgraph.out")) << Out();

    // Shown in the preview from its rows.
    job.interactive = true;
    job.exportFormat = 0;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_EQ(reportengine::JobStatus(jobHandle, nullptr), reportengine::kJobCompleted);
    EXPECT_NE(reportengine::JobWindowForTesting(jobHandle), nullptr);

    // A damaged saved file is the engine's error, in a box or in perfgraph.out.
    platform::MessageBoxRecorder boxes;
    std::string whole = ReadFile(saved);
    // A row behind the end of the saved rows makes the file invalid, so it already fails at
    // JobOpen: step 1 in the preview, step 0 in the export further down.
    testsupport::WriteFile(saved, whole + "Row\tlate\n");
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Report Job Failed. Error: 504:1");
    size_t lateLine = std::count(whole.begin(), whole.end(), '\n') + 1;
    EXPECT_EQ(boxes.boxes[0].text, saved + ": saved rows line " + std::to_string(lateLine) + ": text after the End line");
    job.interactive = false;
    job.exportFormat = 8;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_EQ(Out(), "Report Job Failed. Error: 504:0\n");
}

// Only a leading slash makes a path absolute; ".." is kept as written and not resolved.
TEST(ReportPathTest, RelativeToTheInstallationUnlessAbsolute) {
    EXPECT_EQ(ReportPath("/opt/qvn", "qvnstatdaily.rpt"), "/opt/qvn/qvnstatdaily.rpt");
    EXPECT_EQ(ReportPath("/opt/qvn", "../web/Reports/x.rpt"), "/opt/qvn/../web/Reports/x.rpt");
    EXPECT_EQ(ReportPath("/opt/qvn", "/web/Reports/x.rpt"), "/web/Reports/x.rpt");
}

TEST_F(ReportRunTest, NoWebDirExportsUnderTheDataDirectory) {
    // With an empty web directory the export is expected in a "Web" folder below the data
    // directory.
    SetWebDir("");
    job.interactive = false;
    job.exportFormat = 10;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_TRUE(fs::exists(program.dataDir + "/Web/Reports/qvnstatall.txt")) << Out();
}

TEST_F(ReportRunTest, BatchJobWithoutExportDoesNothing) {
    job.interactive = false;
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    // RunJob prepares the data and builds the query, but with export format 0 in batch mode it
    // calls neither ExportReport nor PreviewReport, so the handle is still the 0 from SetUp.
    EXPECT_EQ(jobHandle, 0);
    EXPECT_EQ(reportengine::JobStatus(jobHandle, nullptr), reportengine::kEngineClosed);
    EXPECT_FALSE(fs::exists(program.installDir + "/perfgraph.out"));
}

TEST_F(ReportRunTest, SecondPreviewMeetsTheBusyEngine) {
    platform::MessageBoxRecorder boxes;
    std::atomic<bool> release{false};
    // Holds the first job in its running state until the flag is set. The flag is atomic because
    // the hook and the timer may run on different threads.
    reportengine::SetRunHookForTesting([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    job.reportFile = "qvnstatdaily.rpt";
    bool secondResult = false;
    int16_t firstJob = 0;
    // The timer can fire only while the outer RunJob handles events, so the second run is nested
    // in the first. It has to set the flag at its end, or the first run would never finish.
    QTimer::singleShot(50, [&] {
        firstJob = jobHandle;
        secondResult = RunJob(job, program, fileSet, "");  // the first job still runs
        release = true;
    });
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_TRUE(secondResult);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Report Engine Busy");
    EXPECT_EQ(boxes.boxes[0].text,
              "The report engine is busy!\n No futher report jobs can start until the current report completes.");
    // A refused preview returns before JobOpen, so the handle still belongs to the first job.
    EXPECT_EQ(jobHandle, firstJob);
    EXPECT_EQ(reportengine::JobStatus(jobHandle, nullptr), reportengine::kJobCompleted);

    // With the first job completed and its window open, the next preview
    // opens a new job in the same engine.
    reportengine::SetRunHookForTesting(nullptr);
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_NE(jobHandle, firstJob);
    // Opening another job leaves the earlier job's window in place, and the unchanged box count
    // below shows that no busy message came this time.
    EXPECT_NE(reportengine::JobWindowForTesting(firstJob), nullptr);
    EXPECT_NE(reportengine::JobWindowForTesting(jobHandle), nullptr);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ReportRunTest, SelectionTextRefused) {
    platform::MessageBoxRecorder boxes;
    // The quote and the bracket are left open, which the engine's check rejects. A given formula
    // is passed on as it is, so the text reaches the check unchanged.
    job.selectionFormula = "{_.DEVICE} like [\"router";
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error: 555:8");
    EXPECT_EQ(boxes.boxes[0].text, "The search string contains invalid characters!\n");
    EXPECT_EQ(boxes.boxes[0].type, MB_OK);
    // PreviewReport closes the engine itself after the refusal and reports true, so RunJob has
    // nothing left to close.
    EXPECT_EQ(reportengine::JobStatus(jobHandle, nullptr), reportengine::kEngineClosed);
}

TEST_F(ReportRunTest, PreviewFailureIsReportedWithItsStep) {
    platform::MessageBoxRecorder boxes;
    job.reportFile = "missing.rpt";
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // 503 is the engine's code and 1 the step, opening the job. RunJob still returns true, as it
    // does not pass on the preview's failure.
    EXPECT_EQ(boxes.boxes[0].caption, "Report Job Failed. Error: 503:1");
    EXPECT_EQ(boxes.boxes[0].text, "Cannot open the report file " + program.installDir + "/missing.rpt.");
}

TEST_F(ReportRunTest, CloseEngineAsksWhileAJobRuns) {
    platform::MessageBoxRecorder boxes;
    std::atomic<bool> release{false};
    reportengine::SetRunHookForTesting([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // Both start with the opposite of what is expected, so the test fails if the timer never
    // fires.
    bool firstClose = true, secondClose = false;
    // The answers are used in order: No keeps the job running and gives false, Yes abandons it and
    // closes the engine.
    boxes.answers = {IDNO, IDYES};
    QTimer::singleShot(50, [&] {
        firstClose = CloseEngine(true, program);
        release = true;   // the abandoned job may finish its wait
        secondClose = CloseEngine(true, program);
    });
    // The result does not matter here: the job is taken away while this call is still waiting for
    // it.
    RunJob(job, program, fileSet, "");
    EXPECT_FALSE(firstClose);
    EXPECT_TRUE(secondClose);
    // More than two boxes are accepted, since the abandoned run may still report a failure of its
    // own.
    ASSERT_GE(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "The report engine is busy!\nClick 'Yes' to abort the current report process.");
    EXPECT_EQ(boxes.boxes[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(reportengine::JobStatus(jobHandle, nullptr), reportengine::kEngineClosed);
}

}  // namespace
