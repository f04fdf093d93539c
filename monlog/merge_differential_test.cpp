// The merge against its first version over generated folders of weekly
// files: every gathered list, merged byte and returned path must agree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "monlog/log_file_set.h"
#include "monlog/reference_merge.h"
#include "monlog/report_utilities.h"
#include "platform/local_time.h"
#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace {
namespace fs = std::filesystem;

// Both sets list the same folder, so whole paths can be compared between them.
std::vector<std::string> Gathered(const LogFileSet& set) {
    std::vector<std::string> paths;
    for (const auto& file : set.files) paths.push_back(file->Path());
    return paths;
}

// Bytes of every kind a log may hold: text, tabs, CR LF, NUL, high bytes.
std::string RandomBytes(std::mt19937& random, size_t size) {
    // sizeof counts the closing NUL as one more character to draw, which is how NUL bytes get into
    // the files. The repeated \n makes line ends more frequent.
    static const char kAlphabet[] = "abcXYZ0129\t\r\n\n\n \xe9";
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i += 4) {
        // One 32-bit draw serves four bytes, eight bits each. The inner test on size cuts the last
        // group short: for 6 bytes the second draw fills only bytes 4 and 5.
        uint32_t r = random();
        for (size_t j = i; j < i + 4 && j < size; ++j, r >>= 8)
            bytes[j] = kAlphabet[(r & 0xff) % sizeof kAlphabet];
    }
    return bytes;
}

// A folder of weekly files with dated, undated, case-variant and foreign
// names, of sizes from empty to beyond one copy block.
void WriteFolder(std::mt19937& random, const std::string& folder) {
    // Files left from the round before would be gathered too. The folder name must end in a slash,
    // as file names are appended to it directly.
    fs::remove_all(folder);
    fs::create_directory(folder);
    int files = static_cast<int>(random() % 7);
    // A name can be drawn twice, so a folder may hold fewer files than this count, or none at all.
    for (int i = 0; i < files; ++i) {
        std::string name;
        switch (random() % 6) {
            case 0: name = "EV.tab"; break;
            case 1: name = "ev-2001-03-04.tab"; break;
            case 2: name = "ST-2001-03-04.tab"; break;
            default:
                // Half the draws land here. Days stop at 28 so that the date exists in February as
                // well, and April lies after every end date drawn, so some files fall outside the
                // range.
                name = WeeklyFileName("", "EV", 2001, 2 + static_cast<int>(random() % 3),
                                      1 + static_cast<int>(random() % 28));
        }
        // About one file in twenty has 1100000 bytes or more, many times the 64000-byte block of
        // the reference merge. The others stay below 3000 and may be empty.
        size_t size = random() % 20 == 0 ? 1100000 + random() % 100000 : random() % 3000;
        testsupport::WriteFile(folder + name, RandomBytes(random, size));
    }
}
}  // namespace

TEST(MergeDifferentialTest, SameFilesAndBytesAsTheFirstMerge) {
    // With a fixed seed, the round number in the trace is enough to find a failing folder again.
    std::mt19937 random(20010304);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        WriteFolder(random, "logs/");
        bool all = random() % 4 == 0;
        // Starts fall in February and ends in March, so a range never runs backwards.
        std::string startText = platform::Format("200102%02d", 1 + static_cast<int>(random() % 28));
        std::string endText = platform::Format("200103%02d", 1 + static_cast<int>(random() % 28));

        // Each merge gets its own set, so neither reads from files the other has already read to
        // the end.
        LogFileSet fast;
        LogFileSet slow;
        std::string fastPath;
        std::string slowPath;
        if (all) {
            fastPath = fast.Merge("fast.tab", "EV", "logs/", std::nullopt, std::nullopt);
            slowPath = reference::Merge(slow, "slow.tab", "EV", "logs/", std::nullopt, std::nullopt);
        } else {
            fastPath = fast.MergeRange("fast.tab", "EV", "logs/", startText.c_str(), endText.c_str());
            // MergeRange's own date reading, then the first merge.
            struct tm start {};
            // For 20010228 the fields become 101, 1 and 28, as tm counts years from 1900 and
            // months from 0.
            start.tm_year = platform::AtoLN(startText.c_str(), 4) - 1900;
            start.tm_mon = platform::AtoLN(startText.c_str() + 4, 2) - 1;
            start.tm_mday = platform::AtoLN(startText.c_str() + 6, 2);
            struct tm end {};
            end.tm_year = platform::AtoLN(endText.c_str(), 4) - 1900;
            end.tm_mon = platform::AtoLN(endText.c_str() + 4, 2) - 1;
            end.tm_mday = platform::AtoLN(endText.c_str() + 6, 2);
            // The reference takes times and not text, so the start is moved back to its Sunday
            // here, while the end is passed as read.
            slowPath = reference::Merge(
                slow, "slow.tab", "EV", "logs/",
                LogFileSet::SundayOnOrBefore(platform::MakeLocalTime(start)),
                platform::MakeLocalTime(end));
        }
        EXPECT_EQ(fastPath, "fast.tab");
        EXPECT_EQ(slowPath, "slow.tab");
        EXPECT_EQ(Gathered(fast), Gathered(slow));
        EXPECT_EQ(testsupport::ReadFile("fast.tab"), testsupport::ReadFile("slow.tab"));
    }
}

TEST(MergeDifferentialTest, WriteErrorKeepsWhatWasWrittenLikeTheFirstMerge) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write into";
    std::mt19937 random(7);
    WriteFolder(random, "logs/");
    // The random folder may be empty, and then nothing would be written and nothing could fail. At
    // 200000 bytes this file takes the reference four reads.
    testsupport::WriteFile("logs/EV-2001-03-04.tab", RandomBytes(random, 200000));
    LogFileSet fast;
    LogFileSet slow;
    EXPECT_EQ(fast.Merge("/dev/full", "EV", "logs/", std::nullopt, std::nullopt), "/dev/full");
    EXPECT_EQ(reference::Merge(slow, "/dev/full", "EV", "logs/", std::nullopt, std::nullopt),
              "/dev/full");
    // /dev/full keeps nothing to compare, so the gathered lists have to show that both merges got
    // equally far.
    EXPECT_EQ(Gathered(fast), Gathered(slow));
}

TEST(SortLinesDifferentialTest, SameOrderAsRepeatedAdjacentExchanges) {
    std::mt19937 random(5);
    const char* const kWords[] = {"router", "Router", "ROUTER", "r", "", "  12!a", "   5!b",
                                  "10000!c", "\xe9", "switch1", "Switch10", "ap"};
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> lines(random() % 12);
        for (std::string& line : lines) line = kWords[random() % (sizeof kWords / sizeof *kWords)];
        for (bool ascending : {true, false}) {
            std::vector<std::string> bubbled = lines;
            // Passes repeat until one makes no exchange, which ends only if equal lines are never
            // exchanged. Equal lines therefore keep their order, and SortLines has to keep it too.
            // Writing i + 1 < size avoids size - 1, which would wrap on an empty list.
            for (int swapped = 1; swapped;) {
                swapped = 0;
                for (size_t i = 0; i + 1 < bubbled.size(); ++i)
                    swapped |= SwapIfOutOfOrder(bubbled, i, ascending);
            }
            std::vector<std::string> sorted = lines;
            // SortLines takes its direction from this global, where SwapIfOutOfOrder gets it as an
            // argument. It is reset before the assertion, because a failing ASSERT leaves the test
            // at once.
            sortAscending = ascending;
            SortLines(sorted);
            sortAscending = true;
            ASSERT_EQ(sorted, bubbled) << round;
        }
    }
}
