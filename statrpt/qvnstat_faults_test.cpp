// qvnstat under faults, as a program: the weekly file still being appended
// to while the run merges it, a disk that fills up during the merge, a
// temporary folder nobody can write in, and a log that is a FIFO or a
// folder. Every run ends (each is killed after a minute at the latest);
// a failure is said and exits with 1, never passed off as a report.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/text.h"
#include "testsupport/scratch_mount.h"
#include "testsupport/log_settings.h"
#include "testsupport/test_environment.h"

namespace {
namespace fs = std::filesystem;
using testsupport::RunResult;

// A run killed after 60 seconds: a hang shows as exit code 137.
RunResult Qvnstat(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), {"/usr/bin/timeout", "-s", "KILL", "60", testsupport::BinPath("qvnstat")});
    return testsupport::Run(args, {}, env);
}

std::string Absolute(const std::string& path) {
    return std::filesystem::absolute(path).string();
}

// Sample n, of one of 40 devices: its round-trip time is n, so that a cut
// line shows in the export.
std::string SampleLine(long n) {
    return platform::Format("20010305\t0930\tMain\td%08ld\t%ld\t14\t8\t0\r\n", n % 40, n);
}
std::string ExportRecord(long n) {
    return platform::Format("d%08ld\t20010305\t930\t%ld\t14\t8\t0\n", n % 40, n);
}
// The sample number of an export record: its fourth field.
long SampleNumber(const std::string& record) {
    size_t at = 0;
    for (int tab = 0; tab < 3 && at != std::string::npos; ++tab) at = record.find('\t', at + 1);
    return at == std::string::npos ? -1 : platform::AtoL(record.substr(at + 1));
}

// A process appending statistics lines to `path`, one write per line, until it
// has written `count` lines or is stopped.
class Appender {
public:
    Appender(const std::string& path, long count) {
        pid = fork();
        if (pid == 0) {
            int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            for (long n = 0; fd >= 0 && n < count; ++n) {
                std::string line = SampleLine(n);
                if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
                if (n % 64 == 0) usleep(1000);
            }
            _exit(0);
        }
    }
    ~Appender() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

private:
    pid_t pid;
};

}  // namespace

// Export runs while the monitor appends to the week's file: each ends, and
// each prints the records of whole lines only.
TEST(QvnstatFaultsTest, WeeklyFileAppendedDuringTheRun) {
    fs::create_directory("logs");
    testsupport::SetLogPath(Absolute("logs/"));
    const std::string weekly = "logs/ST-2001-03-04.tab";
    testsupport::WriteFile(weekly, SampleLine(0));
    Appender appender(weekly, 60000);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        RunResult r = Qvnstat({"-mMain", "-rexport", "-s20010304", "-e20010310"});
        ASSERT_EQ(r.exitCode, 0) << r.out.substr(0, 200) << r.err;
        std::istringstream records(r.out);
        std::string record;
        for (long lines = 0; lines < 60000 && std::getline(records, record); ++lines) {
            ASSERT_EQ(record + "\n", ExportRecord(SampleNumber(record)));
        }
    }
}

// The merged file sits on a disk with room for part of it: the files of a
// year under one kilobyte each count as nothing in the room check, so the
// copy starts and fails.
TEST(QvnstatFaultsTest, DiskFullDuringTheMerge) {
    testsupport::ScratchMount disk("small", 256);
    if (!disk.Mounted()) GTEST_SKIP() << disk.SkipReason();
    testsupport::SetLogPath(Absolute("small/"));
    std::string week;
    while (week.size() + SampleLine(1).size() < 1000) week += SampleLine(week.size());
    for (int weekNumber = 0; weekNumber < 40; ++weekNumber) {
        time_t sunday = 946771200 + weekNumber * 7 * 86400;  // from Sunday 2 January 2000
        struct tm date;
        gmtime_r(&sunday, &date);
        testsupport::WriteFile(platform::Format("small/ST-%d-%02d-%02d.tab", date.tm_year + 1900,
                                                date.tm_mon + 1, date.tm_mday),
                               week);
    }
    // 40 pages of weekly files and 16 of filler leave 8 pages: 32 KB
    // for a merge of some 39 KB.
    testsupport::WriteFile("small/filler", std::string(64 * 1024, 'f'));

    RunResult r = Qvnstat({"-mMain", "-rexport"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Qvn Report Failed:Failed to write " + Absolute("small/qvnstatdata.tab") + "\n");

    // With room again, the same run makes its report.
    fs::remove("small/filler");
    r = Qvnstat({"-mMain", "-rexport"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find(ExportRecord(0)), std::string::npos) << r.out.substr(0, 300) << r.err;
}

// Every report goes through a temporary file in TMPDIR; a read-only TMPDIR
// fails the run with the temporary file's message.
TEST(QvnstatFaultsTest, TemporaryFolderNotWritable) {
    testsupport::ScratchMount readOnly("rotmp", 64, true);
    if (!readOnly.Mounted()) GTEST_SKIP() << readOnly.SkipReason();
    testsupport::WriteFile("stats.tab", SampleLine(1) + SampleLine(2));
    RunResult r = Qvnstat({"-mMain", "-rexport", "-lstats.tab"},
                         {"TMPDIR=" + Absolute("rotmp") + "/"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Qvn Report Failed:Failed to write temp file \n");
}

// A log named with -l, or the merged log, that is a FIFO (nobody at its
// other end, or a writer there) or a folder: a clear failure at once.
TEST(QvnstatFaultsTest, LogThatIsAFifoOrAFolder) {
    ASSERT_EQ(mkfifo("quiet.fifo", 0644), 0);
    ASSERT_EQ(mkfifo("written.fifo", 0644), 0);
    int writer = ::open("written.fifo", O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, SampleLine(1).data(), SampleLine(1).size()),
              static_cast<ssize_t>(SampleLine(1).size()));
    fs::create_directory("folder.log");
    for (const char* log : {"quiet.fifo", "written.fifo", "folder.log"}) {
        SCOPED_TRACE(log);
        RunResult r = Qvnstat({"-mMain", std::string("-l") + log});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, platform::Format("Qvn Report Failed:Failed to read %s\n", log));
    }
    ::close(writer);

    fs::create_directory("merged");
    testsupport::WriteFile("merged/ST-2001-03-04.tab", SampleLine(1));
    ASSERT_EQ(mkfifo("merged/qvnstatdata.tab", 0644), 0);
    testsupport::SetLogPath(Absolute("merged/"));
    RunResult r = Qvnstat({"-mMain", "-s20010304", "-e20010310"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Qvn Report Failed:Failed to write " + Absolute("merged/qvnstatdata.tab") + "\n");
}

// A log whose reads fail (the program's own memory file, unreadable at
// offset 0) fails the run instead of reporting on what came before.
TEST(QvnstatFaultsTest, ReadErrorInTheLogFailsTheRun) {
    for (const char* report : {"-rdaily", "-rdow", "-rexport"}) {
        SCOPED_TRACE(report);
        RunResult r = Qvnstat({"-mMain", "-l/proc/self/mem", report});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "Qvn Report Failed:Failed to read /proc/self/mem\n");
    }
}
