// Mail jobs end to end against a real SMTP server on loopback: the export
// arrives as an attachment byte for byte with the job's recipients, subject
// and message text; a line break in a header value is refused; missing
// settings, a refused sender, a refused recipient and no connection are
// engine errors that say what happened; the password is never shown; and
// no export file is left behind by a mail, sent or not.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "perfgraph/job_store.h"
#include "perfgraph/program_settings.h"
#include "perfgraph/report_run.h"
#include "perfgraph/run_test_setup.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "testsupport/smtp_sink.h"
#include "testsupport/test_environment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// Relative to HKEY_CURRENT_USER. The expected error texts below spell out the same path, so the
// two have to change together.
constexpr char kMailKey[] = "Software\\Keldane\\Quorvane\\Mail";

// Writes one mail setting, or removes it when the value is empty, so a test can tell a missing
// setting from a wrong one. The ASSERT needs a void function and leaves only this helper, not the
// calling test.
void SetMailValue(const char* name, const std::string& value) {
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise, so the first call needs no preparation.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMailKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value.empty()) {
        RegDeleteValueA(key, name);
    } else {
        // The size passed for a REG_SZ value counts the terminating null, hence the + 1.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(key);
}

// Every file below `dir` (relative names), to see that a run left nothing.
std::set<std::string> FilesBelow(const std::string& dir) {
    std::set<std::string> files;
    std::error_code ec;
    // The error_code forms keep a missing directory from throwing: it simply gives an empty set,
    // which suits a Reports folder that no run has made yet.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.insert(fs::relative(it->path(), dir).string());
    return files;
}

// A loopback port nothing listens on.
int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves the port at 0, which asks the system to pick a free one at bind; getsockname
    // then tells which it was. The socket never listens and is closed before the return, so a
    // connection to that port is refused.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Joins a prepared run setup, a local mail server and a complete mail job. Each test changes just
// the fields it is about and runs the job; what arrived is then read from the server's folder, and
// what failed from a message box or from perfgraph.out.
class MailExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but gtest still calls TearDown.
        if (!testsupport::SmtpSink::Available())
            GTEST_SKIP() << "python3-aiosmtpd is not installed (apt-get install python3-aiosmtpd): "
                            "no SMTP server to mail to";
        setup = PrepareRunSetup();
        program = ReadProgramSettings();
        std::string error;
        // Static, so it counts on through all tests of the process and each server gets a folder
        // of its own. Mail 1 of one test can then never be mistaken for mail 1 of another.
        static int servers = 0;
        ASSERT_TRUE(sink.Start(testsupport::SandboxDir() + "/mails-" + std::to_string(++servers), &error)) << error;
        // Has to follow Start, since the address includes the port the server got.
        SetMailValue("Server", sink.Url());
        SetMailValue("From", "PerfGraph <perfgraph@example.com>");
        // Empty values delete the settings, so no login from an earlier test remains.
        SetMailValue("User", "");
        SetMailValue("Password", "");
        job = JobSettings{};
        // A fixed week and run stamp keep the exported figures independent of the day the test
        // runs.
        job.rangeStart = "20011104";
        job.rangeEnd = "20011110";
        job.dateOption = kDateCustom;
        job.runStamp = "20011105 1830";
        job.jobName = "Weekly";
        job.interactive = false;
        job.mailDestination = true;
        // One bare address and one with a display name, to show that the envelope gets the address
        // alone while the header keeps the full form.
        job.mailTo = "a@example.com, Bob <b@example.com>";
        job.mailCc = "c@example.com";
        job.mailSubject = "Weekly performance";
        // Removed so that its absence after a batch run means that the run reported no error.
        fs::remove(program.installDir + "/perfgraph.out");
        // Not a member of the fixture: it outlives the test and has to be reset for the next one.
        jobHandle = 0;
    }
    void TearDown() override {
        CloseEngine(false, program);
        // The working directory belongs to the whole process, so it is put back for whatever runs
        // next.
        chdir(testsupport::SandboxDir().c_str());
    }
    std::string Out() { return ReadFile(program.installDir + "/perfgraph.out"); }
    // Runs the job interactively and gives the one box it showed.
    platform::MessageBoxRecorder::Box RunShowingBox() {
        // A recorder local to this call sees the boxes of this run alone, which is what makes the
        // count of exactly one meaningful.
        platform::MessageBoxRecorder boxes;
        // Stays set after the call; a test that goes on with a batch run has to clear it again.
        job.interactive = true;
        // RunJob gives true even for a job that fails, so the box is the only evidence of the
        // failure.
        EXPECT_TRUE(RunJob(job, program, fileSet, ""));
        CloseEngine(true, program);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        // The count check above does not stop the function, so an empty box is returned rather
        // than reading the first element of an empty list.
        return boxes.boxes.empty() ? platform::MessageBoxRecorder::Box{} : boxes.boxes[0];
    }
    // Nothing of a mail is left: no export under Reports, no private folder.
    void ExpectNothingLeft(const std::set<std::string>& reportsBefore) {
        EXPECT_EQ(FilesBelow(setup.webDir + "/Reports"), reportsBefore);
        // rfind with position 0 can match only at the start of the name, so a result of 0 means
        // that the name begins with the prefix. The loop throws if the sandbox has no tmp folder.
        for (const auto& entry : fs::directory_iterator(testsupport::SandboxDir() + "/tmp"))
            EXPECT_NE(entry.path().filename().string().rfind("qvnmail", 0), 0u) << entry.path();
    }

    RunSetup setup;
    ProgramSettings program;
    JobSettings job;
    LogFileSet fileSet;
    testsupport::SmtpSink sink;
};

TEST_F(MailExportTest, ExportArrivesAsAttachmentByteForByte) {
    struct Case {
        int format;
        std::string diskFile;                 // the same export to disk, under Reports
        std::vector<std::string> attachments; // as mailed, the main file first
    } cases[] = {
        {8, "Weekly.csv", {"qvnstatdaily.csv"}},
        {11, "Weekly.txt", {"qvnstatdaily.txt"}},
        {1, "Weekly/index.html", {"index.html", "chart1.svg"}},
    };
    job.reportFile = "qvnstatdaily.rpt";
    int mails = 0;
    // Each format runs twice with the same job, first to disk and then by mail, so the disk file
    // supplies the bytes the attachment must have.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diskFile);
        job.exportFormat = c.format;
        job.mailDestination = false;
        ASSERT_TRUE(RunJob(job, program, fileSet, ""));
        std::string diskPath = setup.webDir + "/Reports/" + c.diskFile;
        ASSERT_TRUE(fs::exists(diskPath)) << Out();
        // Taken after the disk export and before the mail, so the disk file counts as already
        // there and anything the mail run adds shows up.
        std::set<std::string> reportsBefore = FilesBelow(setup.webDir + "/Reports");

        job.mailDestination = true;
        ASSERT_TRUE(RunJob(job, program, fileSet, ""));
        EXPECT_FALSE(fs::exists(program.installDir + "/perfgraph.out")) << Out();
        // The counter is raised once per case and then serves both as the number of mails to wait
        // for and as the number of the newest mail's folder.
        ASSERT_TRUE(sink.WaitForMails(++mails, 10000));
        std::string mail = sink.MailDir(mails);
        std::string diskDir = fs::path(diskPath).parent_path().string();
        for (const std::string& name : c.attachments) {
            // The main file is named after the job on disk but after the report in the mail:
            // Weekly.csv against qvnstatdaily.csv. Further files, such as chart1.svg, have the
            // same name in both places.
            std::string diskName = name == c.attachments[0] ? fs::path(diskPath).filename().string() : name;
            std::string bytes = ReadFile(mail + "/attachments/" + name);
            // Checked first, because an empty attachment would also equal an empty disk file.
            EXPECT_FALSE(bytes.empty()) << name;
            EXPECT_EQ(bytes, ReadFile(diskDir + "/" + diskName)) << name;
        }
        ExpectNothingLeft(reportsBefore);
    }

    // Recipients, copies, subject and the message text of a job without a
    // description.
    std::string mail = sink.MailDir(1);
    // The copy recipient is an ordinary recipient here, after those of To. The display name of Bob
    // is gone, although the To header searched for below still has it.
    EXPECT_EQ(ReadFile(mail + "/envelope.txt"),
              "from perfgraph@example.com\nrcpt a@example.com\nrcpt b@example.com\nrcpt c@example.com\n");
    std::string headers = ReadFile(mail + "/headers.txt");
    for (const char* line : {"From: PerfGraph <perfgraph@example.com>\n", "To: a@example.com, Bob <b@example.com>\n",
                             "Cc: c@example.com\n", "Subject: Weekly performance\n"})
        EXPECT_NE(headers.find(line), std::string::npos) << line << headers;
    EXPECT_EQ(ReadFile(mail + "/body.txt"), "Quorvane Performance Graph Report: Weekly");
}

TEST_F(MailExportTest, DescriptionIsTheMessageAndSubjectMayBeAnyText) {
    // No report file is set in this test; the attachment then has the name qvnstatall.csv.
    job.exportFormat = 9;
    job.description = "Last week, main map";
    // The semicolon separates addresses too, and one at the end adds no empty recipient, as the
    // envelope shows.
    job.mailTo = "ops@example.com;";
    // An empty CC leaves out the header line altogether instead of writing an empty one.
    job.mailCc = "";
    job.mailSubject = "R\xC3\xA9sum\xC3\xA9 de la semaine";
    ASSERT_TRUE(RunJob(job, program, fileSet, ""));
    ASSERT_TRUE(sink.WaitForMails(1, 10000)) << Out();
    std::string mail = sink.MailDir(1);
    EXPECT_EQ(ReadFile(mail + "/envelope.txt"), "from perfgraph@example.com\nrcpt ops@example.com\n");
    std::string headers = ReadFile(mail + "/headers.txt");
    EXPECT_NE(headers.find("Subject: R\xC3\xA9sum\xC3\xA9 de la semaine\n"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Cc:"), std::string::npos) << headers;
    EXPECT_EQ(ReadFile(mail + "/body.txt"), "Last week, main map");
    EXPECT_TRUE(fs::exists(mail + "/attachments/qvnstatall.csv"));
}

TEST_F(MailExportTest, LineBreakInAHeaderValueIsRefused) {
    struct Case {
        std::string to, cc, subject;
        const char* text;
    } cases[] = {
        {"a@example.com", "", "Weekly\r\nBcc: evil@example.com",
         "The mail's Subject holds a line break, which would start a new header line; the mail is not sent."},
        {"a@example.com\nRCPT TO:<evil@example.com>", "", "Weekly",
         "The mail's To holds a line break, which would start a new header line; the mail is not sent."},
        {"a@example.com", "c@example.com\r\nBcc: evil@example.com", "Weekly",
         "The mail's CC holds a line break, which would start a new header line; the mail is not sent."},
    };
    job.exportFormat = 8;
    std::set<std::string> reportsBefore = FilesBelow(setup.webDir + "/Reports");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        job.mailTo = c.to;
        job.mailCc = c.cc;
        job.mailSubject = c.subject;
        platform::MessageBoxRecorder::Box box = RunShowingBox();
        EXPECT_EQ(box.caption, "Report Job Failed. Error: 514:0");
        EXPECT_EQ(box.text, c.text);
    }
    // The refusal comes before anything is handed to the server: no mail has arrived after all
    // three runs.
    EXPECT_EQ(sink.MailCount(), 0);
    ExpectNothingLeft(reportsBefore);
}

TEST_F(MailExportTest, MissingSettingsSayWhatToSet) {
    job.exportFormat = 8;
    SetMailValue("Server", "");
    platform::MessageBoxRecorder::Box box = RunShowingBox();
    EXPECT_EQ(box.caption, "Report Job Failed. Error: 515:0");
    EXPECT_EQ(box.text,
              "Mail is not set up: set the value \"Server\" (smtp://host:port or smtps://host:port) of "
              "HKEY_CURRENT_USER\\Software\\Keldane\\Quorvane\\Mail.");

    // Host and port are right and just the scheme is wrong, so the text about the URL can only
    // come from the check of the scheme.
    SetMailValue("Server", "http://127.0.0.1:" + std::to_string(sink.Port()));
    box = RunShowingBox();
    EXPECT_EQ(box.text,
              "The value \"Server\" of HKEY_CURRENT_USER\\Software\\Keldane\\Quorvane\\Mail is no mail server URL: "
              "write smtp://host:port or smtps://host:port.");

    // The server is put right before the sender is removed, so that one setting at a time is at
    // fault and the box names that one.
    SetMailValue("Server", sink.Url());
    SetMailValue("From", "");
    box = RunShowingBox();
    EXPECT_EQ(box.text,
              "Mail is not set up: set the value \"From\" (the sender's address) of "
              "HKEY_CURRENT_USER\\Software\\Keldane\\Quorvane\\Mail.");

    // In batch mode the code says it.
    job.interactive = false;
    EXPECT_TRUE(RunJob(job, program, fileSet, ""));
    EXPECT_EQ(Out(), "Report Job Failed. Error: 515:0\n");
    EXPECT_EQ(sink.MailCount(), 0);
}

TEST_F(MailExportTest, RefusalsAndNoConnectionAreEngineErrors) {
    // Kept from the start because the loop overwrites the setting, and the last case points it at
    // the closed port.
    std::string server = sink.Url();
    int closed = ClosedPort();
    struct Case {
        std::string from, to, serverUrl;
        std::string text;   // the whole text, or its start when it ends in "..."
    } cases[] = {
        {"refused@example.com", "a@example.com", server,
         "The mail server " + server + " refused the sender refused@example.com: 550 5.7.1 Sender address refused"},
        {"perfgraph@example.com", "a@example.com, refused.b@example.com", server,
         "The mail server " + server +
             " refused the recipient refused.b@example.com: 550 5.1.1 No such user here"},
        {"perfgraph@example.com", "a@example.com", "smtp://127.0.0.1:" + std::to_string(closed),
         "Cannot connect to the mail server smtp://127.0.0.1:" + std::to_string(closed) + ": ..."},
    };
    job.exportFormat = 8;
    std::set<std::string> reportsBefore = FilesBelow(setup.webDir + "/Reports");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both values are written for every case, so none depends on what the one before it left
        // behind.
        SetMailValue("From", c.from);
        SetMailValue("Server", c.serverUrl);
        // In the second case the first recipient is acceptable and the other is refused. The mail
        // is then not sent to either, as the count of zero after the loop shows.
        job.mailTo = c.to;
        platform::MessageBoxRecorder::Box box = RunShowingBox();
        EXPECT_EQ(box.caption, "Report Job Failed. Error: 516:0");
        // The reason for a failed connection comes from below and can differ, so the expected text
        // ends in "..." and the box is compared only up to there. The size check keeps compare
        // from starting before the beginning of a short text.
        if (c.text.size() > 3 && c.text.compare(c.text.size() - 3, 3, "...") == 0)
            EXPECT_EQ(box.text.substr(0, c.text.size() - 3), c.text.substr(0, c.text.size() - 3)) << box.text;
        else
            EXPECT_EQ(box.text, c.text);
        ExpectNothingLeft(reportsBefore);
    }
    EXPECT_EQ(sink.MailCount(), 0);
}

TEST_F(MailExportTest, PasswordIsNeverShownNorSentInTheClear) {
    const std::string password = "s3cret-Pw0rd";
    SetMailValue("User", "perf");
    SetMailValue("Password", password);
    // The registry's current-user part is a file here, and its mode decides whether the password
    // in it is used.
    std::string hive = platform::HivePath(HKEY_CURRENT_USER);
    // Mode 0644 lets group and others read the file, and the job stops with the setup error 515
    // before any talk with the server.
    chmod(hive.c_str(), 0644);
    job.exportFormat = 8;

    // A hive others can read holds no usable password.
    platform::MessageBoxRecorder::Box box = RunShowingBox();
    EXPECT_EQ(box.caption, "Report Job Failed. Error: 515:0");
    EXPECT_EQ(box.text, "The mail password (\"Password\") lies in " + hive +
                            ", which other users can read: make the file private (chmod 600 " + hive + ").");

    // A private hive: the login goes over TLS only, and this server offers none.
    chmod(hive.c_str(), 0600);
    box = RunShowingBox();
    EXPECT_EQ(box.caption, "Report Job Failed. Error: 516:0");
    // The text is compared whole, so nothing beyond the address and the reason can be in it; the
    // search for the password states that rule outright.
    EXPECT_EQ(box.text, "The mail server " + sink.Url() +
                            " offers no STARTTLS, and the login (User) is only sent over TLS; the mail is not sent.");
    EXPECT_EQ(box.text.find(password), std::string::npos);
    EXPECT_EQ(sink.MailCount(), 0);
}

// The built program runs a mail job of perfgraph.ini in batch mode.
TEST_F(MailExportTest, PerfGraphMailsAJobOfTheJobFile) {
    // The section holds the same options as the direct run below, so both produce the same export.
    // The mail settings written by SetUp reach the separate program through the registry.
    testsupport::WriteFile(program.installDir + "/perfgraph.ini",
                           "[Weekly]\n"
                           "ARGS=-rqvnstatdaily.rpt -s20011104 -e20011110 -x8\n"
                           "DESCRIPTION=Daily figures of the week\n"
                           "MAPI_To=ops@example.com; lead@example.com\n"
                           "MAPI_CC=\n"
                           "MAPI_Subject=Daily report\n");
    std::string perfgraph = testsupport::BinPath("PerfGraph");
    auto disk = testsupport::Run({perfgraph, "-rqvnstatdaily.rpt", "-s20011104", "-e20011110", "-x8"});
    ASSERT_EQ(disk.exitCode, 0) << disk.err;
    // Run without a job name, the program names the file after the report, not Weekly.csv as in
    // the runs above with a named job.
    std::string diskFile = setup.webDir + "/Reports/qvnstatdaily.csv";
    std::string diskBytes = ReadFile(diskFile);
    ASSERT_FALSE(diskBytes.empty()) << disk.err;
    // Removed before the snapshot. If it stayed, an export that the mail run left under the same
    // name would not stand out.
    fs::remove(diskFile);
    std::set<std::string> reportsBefore = FilesBelow(setup.webDir + "/Reports");

    // An argument without a leading "-" names a stored job, whose ARGS then take the place of
    // command line options.
    auto mailed = testsupport::Run({perfgraph, "Weekly"});
    EXPECT_EQ(mailed.exitCode, 0) << mailed.err;
    // As a separate process the program shows its caller no recorder of boxes, so the exit code
    // and the absence of perfgraph.out are the signs of success, and the mail itself is the proof.
    EXPECT_FALSE(fs::exists(program.installDir + "/perfgraph.out")) << Out();
    ASSERT_TRUE(sink.WaitForMails(1, 10000));
    std::string mail = sink.MailDir(1);
    EXPECT_EQ(ReadFile(mail + "/envelope.txt"),
              "from perfgraph@example.com\nrcpt ops@example.com\nrcpt lead@example.com\n");
    EXPECT_NE(ReadFile(mail + "/headers.txt").find("Subject: Daily report\n"), std::string::npos);
    EXPECT_EQ(ReadFile(mail + "/body.txt"), "Daily figures of the week");
    EXPECT_EQ(ReadFile(mail + "/attachments/qvnstatdaily.csv"), diskBytes);
    ExpectNothingLeft(reportsBefore);
}

}  // namespace
