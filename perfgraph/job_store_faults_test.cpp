// The job store under faults: job names the file may or may not hold, a
// job file edited by hand into broken lines, and two processes saving
// different jobs at the same moment. The rule every case checks: no other
// job is lost or changed.
#include "perfgraph/job_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "perfgraph/arguments.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace {

using namespace std::string_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

class JobStoreFaultsTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("install");
        program.installDir = "install";
        program.jobFilePath = JobFilePath(program.installDir);
    }

    // A job whose values show whether it came back whole.
    static JobSettings Marked(const std::string& mark, int exportFormat = 3) {
        JobSettings job;
        job.reportFile = "qvnstatdaily.rpt";
        job.dataFile = mark + ".tab";
        job.exportFormat = exportFormat;
        job.deviceText = "srv1";
        job.deviceCondition = 1;
        job.description = "job " + mark;
        return job;
    }

    // True when the job `name` loads with the marks of Marked(mark).
    ::testing::AssertionResult LoadsAs(const std::string& name, const std::string& mark,
                                       int exportFormat = 3) {
        JobSettings job;
        if (!LoadJob(job, program, name)) return ::testing::AssertionFailure() << name << " missing";
        if (job.dataFile != mark + ".tab" || job.description != "job " + mark ||
            job.exportFormat != exportFormat || job.deviceText != "srv1")
            return ::testing::AssertionFailure()
                   << name << " came back as " << job.dataFile << " / " << job.description
                   << " / -x" << job.exportFormat << " / " << job.deviceText;
        return ::testing::AssertionSuccess();
    }

    ProgramSettings program;
    platform::MessageBoxRecorder recorder;
};

// Names with the INI file's own marks either come back exactly or are
// refused before anything is written; the neighbour job "a" never changes.
TEST_F(JobStoreFaultsTest, JobNamesRoundTripOrAreRefused) {
    struct Case {
        const char* what;
        std::string name;
        bool storable;
    };
    const Case cases[] = {
        {"equals sign", "a=b", true},
        {"semicolon first", ";a", true},
        {"semicolon inside", "a;b", true},
        {"opening bracket", "[a", true},
        {"brackets inside", "a[b", true},
        {"high bytes", "caf\xc3\xa9", true},
        {"closing bracket", "a]b", false},
        {"closing bracket last", "a]", false},
        {"line feed", "a\nb", false},
        {"carriage return", "a\rb", false},
        {"tab", "a\tb", false},
        {"escape", "a\x1b[0m", false},
        {"delete", "a\x7f", false},
        {"zero byte", std::string("a\0b", 3), false},
        {"blanks only", "   ", false},
    };
    JobSettings neighbour = Marked("neighbour");
    ASSERT_TRUE(SaveJob(neighbour, program, "a"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.boxes.clear();
        const std::string before = ReadFile(program.jobFilePath);
        JobSettings job = Marked("named");
        EXPECT_EQ(SaveJob(job, program, c.name), c.storable);
        EXPECT_EQ(IsStorableJobName(c.name), c.storable);
        if (c.storable) {
            EXPECT_TRUE(recorder.boxes.empty());
            EXPECT_TRUE(LoadsAs(c.name, "named"));
            std::vector<std::string> names = ListJobs(program);
            EXPECT_EQ(names.back(), c.name);
            EXPECT_TRUE(DeleteJob(program, c.name));
        } else {
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].caption, "Fail to Save Job!");
            EXPECT_EQ(recorder.boxes[0].text, kBadJobNameText);
            EXPECT_EQ(ReadFile(program.jobFilePath), before);
        }
        EXPECT_TRUE(LoadsAs("a", "neighbour"));
        EXPECT_EQ(ListJobs(program), std::vector<std::string>{"a"});
    }
}

// A name with blanks at its ends is the name without them, as its section
// line reads back: one section, found under either spelling.
TEST_F(JobStoreFaultsTest, BlanksAtTheEndsNameTheSameJob) {
    JobSettings job = Marked("first");
    ASSERT_TRUE(SaveJob(job, program, " Weekly "));
    job = Marked("second", 5);
    ASSERT_TRUE(SaveJob(job, program, "Weekly"));
    EXPECT_EQ(ListJobs(program), std::vector<std::string>{"Weekly"});
    EXPECT_TRUE(LoadsAs(" Weekly ", "second", 5));
    EXPECT_TRUE(recorder.boxes.empty());
}

// A job file edited by hand: lines before any section, lines without "=",
// a line of a megabyte, NUL bytes, CR LF line ends, a section line without
// its "]". Every good job loads; saving and deleting another job leave the
// text of every other line as it was (a rewrite writes "\n" line ends).
TEST_F(JobStoreFaultsTest, HandBrokenFileKeepsEveryOtherJob) {
    const std::string longLine(1 << 20, 'x');
    const std::string broken =
        "stray line before any section\r\n"
        "KEY=before any section\r\n"
        "[CrLf]\r\n"
        "ARGS=-lcrlf.tab -x3 -dsrv1\r\n"
        "DESCRIPTION=job crlf\r\n"
        "\r\n"
        "[Long]\n" +
        longLine + "\n" + "ARGS=-llong.tab -x3 -dsrv1\n" + "DESCRIPTION=job long\n" +
        "NOTE=" + longLine + "\n" + "no equals sign here\n" +
        "[Nul]\nARGS=-lnul.tab -x3 -dsrv1\nJUNK=a\0b\nDESCRIPTION=job nul\n"s +
        "[Unclosed\n"
        "ARGS=-lunclosed.tab -x3 -dsrv1\n"
        "DESCRIPTION=job unclosed\n"
        "=value without a key\n"
        "[Last]\n"
        "ARGS=-llast.tab -x3 -dsrv1\n"
        "DESCRIPTION=job last";  // no line end at the very end
    WriteFile(program.jobFilePath, broken);

    const char* const good[] = {"CrLf", "Long", "Nul", "Unclosed", "Last"};
    auto allGood = [&] {
        for (const char* name : good) {
            SCOPED_TRACE(name);
            std::string mark = platform::Format("%s", name);
            for (char& c : mark) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(LoadsAs(name, mark));
        }
    };
    allGood();
    EXPECT_EQ(ListJobs(program), (std::vector<std::string>{"CrLf", "Long", "Nul", "Unclosed", "Last"}));

    // A rewrite writes "\n" line ends; every other line keeps its text.
    auto asWritten = [](std::string text) {
        std::string lf;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
        return lf + "\n";  // the last line gains its line end
    };
    const std::string kept = asWritten(broken);

    // Saving a new job adds its section after the last line.
    JobSettings added = Marked("added");
    ASSERT_TRUE(SaveJob(added, program, "Added"));
    const std::string afterSave = ReadFile(program.jobFilePath);
    EXPECT_EQ(afterSave.substr(0, kept.size()), kept);
    EXPECT_EQ(afterSave.substr(kept.size(), 9), "\n[Added]\n");
    allGood();
    EXPECT_TRUE(LoadsAs("Added", "added"));

    // Saving a job of the file again changes only that job's lines.
    JobSettings crlf = Marked("crlf", 7);
    ASSERT_TRUE(SaveJob(crlf, program, "CrLf"));
    const std::string afterResave = ReadFile(program.jobFilePath);
    EXPECT_EQ(afterResave.substr(0, afterResave.find("[CrLf]")), kept.substr(0, kept.find("[CrLf]")));
    EXPECT_NE(afterResave.find("[CrLf]\nARGS=" + FormatArguments(crlf) + "\nDESCRIPTION=job crlf\n"),
              std::string::npos);
    EXPECT_EQ(afterResave.substr(afterResave.find("[Long]")), afterSave.substr(afterSave.find("[Long]")));
    EXPECT_TRUE(LoadsAs("CrLf", "crlf", 7));

    // Deleting the new job leaves the other jobs' lines as they were.
    ASSERT_TRUE(DeleteJob(program, "Added"));
    const std::string afterDelete = ReadFile(program.jobFilePath);
    EXPECT_EQ(afterDelete.find("[Added]"), std::string::npos);
    EXPECT_EQ(afterDelete.substr(afterDelete.find("[Long]")) , kept.substr(kept.find("[Long]")) + "\n");
    EXPECT_TRUE(recorder.boxes.empty());
}

// Two processes save different jobs at the same time, over and over, into
// a file that holds a job of neither: every save lands, nothing else moves.
TEST_F(JobStoreFaultsTest, TwoProcessesSavingAtOnceLoseNoJob) {
    constexpr int kRounds = 40;
    constexpr int kJobsEach = 3;
    JobSettings kept = Marked("kept");
    ASSERT_TRUE(SaveJob(kept, program, "Kept"));
    const std::string keptSection = ReadFile(program.jobFilePath);

    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            platform::MessageBoxRecorder quiet;
            for (int round = 0; round < kRounds; ++round)
                for (int j = 0; j < kJobsEach; ++j) {
                    JobSettings job = Marked(platform::Format("p%dj%d", p, j), round % 19);
                    SaveJob(job, program, platform::Format("P%dJob%d", p, j));
                }
            _exit(quiet.boxes.empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed in a child";
    }

    EXPECT_EQ(ReadFile(program.jobFilePath).substr(0, keptSection.size()), keptSection);
    EXPECT_TRUE(LoadsAs("Kept", "kept"));
    for (int p = 0; p < 2; ++p)
        for (int j = 0; j < kJobsEach; ++j)
            EXPECT_TRUE(LoadsAs(platform::Format("P%dJob%d", p, j), platform::Format("p%dj%d", p, j),
                                (kRounds - 1) % 19));
    EXPECT_EQ(ListJobs(program).size(), 1u + 2 * kJobsEach);
}

}  // namespace
