// The merge and the block line reader under faults: a weekly file still
// being appended to, a disk that fills up during the copy, and weekly or
// merged files that are FIFOs or folders. The merge never hangs and never
// passes a short merged file off as a whole one; a growing file is taken
// in whole lines only.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "monlog/append_in_progress.h"
#include "monlog/block_line_reader.h"
#include "monlog/log_file_set.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "testsupport/scratch_mount.h"
#include "testsupport/test_environment.h"

namespace {
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A line of the weekly file: numbered, so that a cut one shows.
std::string NumberedLine(long n) {
    return platform::Format("20010305\t0930\tMain\td%08ld\t10\t14\t8\t0\r\n", n);
}

constexpr long kAppendedLines = 100000;

// Every line the appender writes, in order.
const std::string& AllLines() {
    static const std::string all = [] {
        std::string text;
        for (long n = 0; n < kAppendedLines; ++n) text += NumberedLine(n);
        return text;
    }();
    return all;
}

// A process that appends the numbered lines to `path`, one write per line
// with a pause now and then, until it is done or stopped.
class Appender {
public:
    explicit Appender(const std::string& path) {
        const std::string& all = AllLines();
        pid = fork();
        if (pid == 0) {
            int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            size_t at = 0;
            for (long n = 0; fd >= 0 && n < kAppendedLines; ++n) {
                size_t size = all.find('\n', at) + 1 - at;
                if (::write(fd, all.data() + at, size) != static_cast<ssize_t>(size)) break;
                at += size;
                if (n % 64 == 0) usleep(500);
            }
            _exit(0);
        }
    }
    ~Appender() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // True once the appender has written every line.
    bool Done() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
        return pid <= 0;
    }

private:
    pid_t pid;
};

// True when `text` is a run of whole lines of the appender, from its first.
::testing::AssertionResult WholeLinesFromTheStart(const std::string& text) {
    if (AllLines().compare(0, text.size(), text) != 0)
        return ::testing::AssertionFailure() << "not what the appender wrote";
    if (!text.empty() && text.back() != '\n')
        return ::testing::AssertionFailure()
               << "ends inside a line: " << text.substr(text.rfind('\n') + 1);
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(AppendInProgressTest, ReadsOnOnlyInsideALineThatGrows) {
    struct Row {
        const char* what;
        uint64_t end;
        char last;
        int64_t length;
        bool readOn;
    } rows[] = {
        {"ends with a line", 4096, '\n', 9000, false},
        {"grew past a cut line", 100, 'x', 150, true},
        {"cut line, no growth, off a page boundary", 100, 'x', 100, false},
        {"cut line on a page boundary, no growth", 8192, 'x', 8192, false},
        {"length unknown", 100, 'x', -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AppendInProgress(row.end, row.last, [&] { return row.length; }), row.readOn);
    }
    // On a page boundary the rest of the line is waited for.
    int calls = 0;
    EXPECT_TRUE(AppendInProgress(4096, 'x', [&] { return ++calls < 5 ? 4096 : 4100; }));
    EXPECT_EQ(calls, 5);
}

// Merges and reads taken while a writer appends whole lines hold whole
// lines only: a prefix of what the writer wrote.
TEST(MergeFaultsTest, GrowingWeeklyFileIsTakenInWholeLines) {
    fs::create_directory("logs");
    const std::string weekly = "logs/ST-2001-03-04.tab";
    WriteFile(weekly, "");
    Appender appender(weekly);
    for (int round = 0; round < 400 && !appender.Done(); ++round) {
        SCOPED_TRACE(round);
        LogFileSet set;
        set.MergeRange("merged.tab", "ST", "logs/", "20010304", "20010310");
        EXPECT_EQ(set.mergeFailure, "");
        ASSERT_TRUE(WholeLinesFromTheStart(ReadFile("merged.tab")));

        int fd = ::open(weekly.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        BlockLineReader reader(fd, 4096, BlockLineReader::LineEnds::kAsRead);
        std::string_view piece;
        std::string read;
        for (long pieces = 0; pieces <= kAppendedLines && reader.NextPiece(200, piece); ++pieces)
            read.append(piece);
        ::close(fd);
        ASSERT_TRUE(WholeLinesFromTheStart(read));
    }
}

// A tmpfs with room for part of the merge: files under a kilobyte count as
// nothing in the room check, so the copy starts and the disk fills up.
TEST(MergeFaultsTest, DiskFullDuringTheCopyIsAFailure) {
    testsupport::ScratchMount disk("small", 32);
    if (!disk.Mounted()) GTEST_SKIP() << disk.SkipReason();
    fs::create_directory("logs");
    std::string line = NumberedLine(1);
    std::string week;
    while (week.size() + line.size() < 1000) week += line;
    for (int day = 4; day <= 25; day += 7)
        for (int month = 1; month <= 12; ++month)
            WriteFile(WeeklyFileName("logs/", "EV", 2000, month, day), week);

    LogFileSet set;
    const std::string merged = set.Merge("small/merged.log", "EV", "logs/", std::nullopt, std::nullopt);
    EXPECT_EQ(merged, "small/merged.log");
    EXPECT_EQ(set.mergeFailure, "Failed to write small/merged.log\n");
    EXPECT_LT(fs::file_size("small/merged.log"), 48 * week.size());

    // A merge that fits, after the failed one, is whole again.
    set.MergeRange("small/merged.log", "EV", "logs/", "20000101", "20000201");
    EXPECT_EQ(set.mergeFailure, "");
    EXPECT_EQ(ReadFile("small/merged.log"), week + week + week + week);
}

// The room check's own failure (the box) leaves the merged file empty and
// is a failure as well.
TEST(MergeFaultsTest, NoRoomForTheMergeIsAFailure) {
    struct NoRoom : LogFileSet {
        int32_t FreeKilobytes() override { return 1; }
    } set;
    platform::MessageBoxRecorder boxes;
    fs::create_directory("logs");
    WriteFile("logs/EV-2001-03-04.tab", std::string(4096, 'x'));
    set.MergeRange("merged.log", "EV", "logs/", "20010304", "20010310");
    EXPECT_EQ(set.mergeFailure, "Failed to write merged.log\n");
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(ReadFile("merged.log"), "");
}

// FIFOs and folders among the weekly files or as the merged file: the
// merge ends at once (no wait for a FIFO's other end) and names the file.
TEST(MergeFaultsTest, FifosAndFoldersAreRefusedAtOnce) {
    fs::create_directory("logs");
    WriteFile("logs/EV-2001-03-04.tab", NumberedLine(1));
    ASSERT_EQ(mkfifo("logs/EV-2001-03-11.tab", 0644), 0);
    ASSERT_EQ(mkfifo("fifo.log", 0644), 0);
    fs::create_directory("folder.log");

    // A FIFO weekly file, with nobody at its other end and with a writer.
    LogFileSet set;
    set.MergeRange("merged.log", "EV", "logs/", "20010304", "20010317");
    EXPECT_EQ(set.mergeFailure, "Failed to read logs/EV-2001-03-11.tab\n");
    EXPECT_EQ(ReadFile("merged.log"), NumberedLine(1));  // what came before it
    int writer = ::open("logs/EV-2001-03-11.tab", O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    set.Merge("merged.log", "EV", "logs/", std::nullopt, std::nullopt);
    EXPECT_EQ(set.mergeFailure, "Failed to read logs/EV-2001-03-11.tab\n");
    ::close(writer);

    // A FIFO or a folder where the merged file goes.
    fs::remove("logs/EV-2001-03-11.tab");
    for (const char* output : {"fifo.log", "folder.log"}) {
        SCOPED_TRACE(output);
        set.MergeRange(output, "EV", "logs/", "20010304", "20010310");
        EXPECT_EQ(set.mergeFailure, platform::Format("Failed to write %s\n", output));
    }
    int reader = ::open("fifo.log", O_RDWR | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    set.MergeRange("fifo.log", "EV", "logs/", "20010304", "20010310");
    EXPECT_EQ(set.mergeFailure, "Failed to write fifo.log\n");
    ::close(reader);
}
