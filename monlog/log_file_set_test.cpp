// Tests of the weekly log merge over real files in the test's own folder.
#include "monlog/log_file_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Stands in for a disk of a given size.
class FixedFreeSet : public LogFileSet {
public:
    explicit FixedFreeSet(int32_t freeKb) : freeKb(freeKb) {}
    // The merge asks this for the room on the output's disk, so a test can put it exactly on
    // either side of the limit. A negative value plays a disk whose free space is unknown.
    int32_t FreeKilobytes() override { return freeKb; }
    int32_t freeKb;
};

// Gives whole paths in the order the set holds them, so a comparison with a list checks the order
// as well as the names.
std::vector<std::string> GatheredNames(const LogFileSet& set) {
    std::vector<std::string> names;
    for (const auto& file : set.files) names.push_back(file->Path());
    return names;
}

// Each file holds its own name as a line, so a merge shows what it copied.
std::string Content(const std::string& name) { return name + "\n"; }

// Expects `set` to have gathered logs/<name> for each of `names`, in that
// order, and `output` to hold their contents one after the other.
void ExpectMerged(const LogFileSet& set, const std::string& output,
                  const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    std::string expected;
    for (const auto& name : names) {
        paths.push_back("logs/" + name);
        expected += Content(name);
    }
    // The set keeps its files after a merge, which is why the list can still be read from it here.
    // The two checks fail apart: a file gathered but not copied breaks only the second.
    EXPECT_EQ(GatheredNames(set), paths);
    EXPECT_EQ(ReadFile(output), expected);
}

class LogFileSetTest : public ::testing::Test {
protected:
    // The names that are not plain weekly ones each differ in one way: no date, a longer word,
    // lower case, another prefix, another extension. mkdir's result is not looked at, so a folder
    // that is already there does not stop the tests.
    void SetUp() override {
        mkdir("logs", 0755);
        for (const char* name : {"EV-2001-02-25.tab", "EV-2001-03-04.tab", "EV-2001-03-11.tab",
                                 "EV.tab", "EVENTS.tab", "ev-2001-03-04.tab",
                                 "ST-2001-03-04.tab", "EV-2001-03-04.txt"}) {
            WriteFile(std::string("logs/") + name, Content(name));
        }
        // The flag is shared by all the tests, so one that leaves it true would make the next one
        // show boxes.
        interactiveErrors = false;
    }
};

TEST(LogFileSetNamesTest, WeeklyNamesSortInDateOrder) {
    EXPECT_EQ(WeeklyFileName("logs/", "EV", 2001, 3, 4), "logs/EV-2001-03-04.tab");
    EXPECT_EQ(WeeklyFileName("", "ST", 1999, 12, 31), "ST-1999-12-31.tab");
    // Two-digit months keep text order equal to date order. Without the zero, 2001-9-30 would sort
    // after 2001-10-7.
    EXPECT_LT(WeeklyFileName("", "EV", 2001, 9, 30), WeeklyFileName("", "EV", 2001, 10, 7));
    // The undated file of a set sorts after every dated one: '.' > '-'.
    EXPECT_GT(std::string("EV.tab"), WeeklyFileName("", "EV", 2037, 12, 27));
}

TEST(LogFileSetNamesTest, SundayOnOrBefore) {
    struct Row {
        const char* zone;
        const char* day;   // yyyymmdd, local midnight
        const char* sunday;
    };
    // The New York rows step back over a day of 23 or 25 hours, so going back by multiples of 24
    // hours moves the clock by an hour and must still end on the right day.
    const Row rows[] = {
        {"UTC", "20010307", "20010304"},               // Wednesday
        {"UTC", "20010304", "20010304"},               // a Sunday keeps itself
        {"UTC", "20010310", "20010304"},               // Saturday
        {"UTC", "20010101", "20001231"},               // across the year
        {"America/New_York", "20010404", "20010401"},  // week of the spring change
        {"America/New_York", "20011031", "20011028"},  // week of the autumn change
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.day);
        // The zone has to be set before mktime, which reads the fields as local time.
        testsupport::SetTimeZone(row.zone);
        std::string day = row.day;
        struct tm fields {};
        fields.tm_year = std::stoi(day.substr(0, 4)) - 1900;
        fields.tm_mon = std::stoi(day.substr(4, 2)) - 1;
        fields.tm_mday = std::stoi(day.substr(6, 2));
        // Zero asks for standard time. On 4 April 2001 New York is on daylight time, so mktime
        // gives 01:00 by the local clock, still the same day.
        fields.tm_isdst = 0;
        time_t sunday = LogFileSet::SundayOnOrBefore(mktime(&fields));
        std::string expected = row.sunday;
        // The Sunday is compared through the file name made from it, so only its calendar day
        // counts and not its hour.
        EXPECT_EQ(RangeBound("", "EV", sunday),
                  "EV-" + expected.substr(0, 4) + "-" + expected.substr(4, 2) + "-" +
                      expected.substr(6, 2) + ".tab");
    }
    // The last row leaves New York in force, so the zone is put back for whatever runs next.
    testsupport::SetTimeZone("UTC");
}

TEST(LogFileSetNamesTest, DiskFullDecision) {
    struct Row {
        int64_t totalKb;
        int32_t freeKb;
        bool full;
    };
    // The limit is twice the total. INT32_MAX / 2 is 1073741823, which doubles to 2147483646 and
    // just fits. INT32_MAX doubles to 4294967294, which a 32-bit product could not hold.
    const Row rows[] = {
        {10, 20, false},        // exactly twice the size: room enough
        {10, 19, true},         // one kilobyte less
        {0, 0, false},          // nothing to copy
        {1, 0, true},
        {10, -1, false},        // free space unknown: the merge goes ahead
        {INT32_MAX, INT32_MAX, true},
        {INT32_MAX / 2, INT32_MAX, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.totalKb) + " kB in " + std::to_string(row.freeKb));
        EXPECT_EQ(DiskIsFull(row.totalKb, row.freeKb), row.full);
    }
}

TEST(LogFileSetNamesTest, KilobytesFromBytes) {
    struct Row {
        int64_t bytes;
        int32_t kb;
    };
    // The small values round to the nearest kilobyte with halves going up: 511 gives 0 and 512
    // gives 1. The -1 of an unknown size must come through unchanged, since the room check relies
    // on it.
    const Row rows[] = {
        {-1, -1},
        {0, 0},
        {511, 0},
        {512, 1},
        {1024, 1},
        {int64_t{2047} * 1024 * 1024 * 1024, 2146435072},     // 2047 GiB
        {int64_t{2} * 1024 * 1024 * 1024 * 1024, INT32_MAX},  // 2 TiB: one past the limit
        {int64_t{3} * 1024 * 1024 * 1024 * 1024, INT32_MAX},  // 3 TiB free: capped, not negative
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(KilobytesFromBytes(row.bytes), row.kb);
    }
}

TEST_F(LogFileSetTest, MergeRangeTakesTheWeeksOfThePeriod) {
    struct Row {
        const char* start;
        const char* end;
        std::vector<std::string> merged;
    };
    // The start is moved back to its Sunday and the end is taken as it stands. For 10 to 11 March
    // the bounds are 4 and 11 March, so two weeks are merged; 1 April 2001 is itself a Sunday, so
    // nothing earlier is taken.
    const Row rows[] = {
        // Wednesday to Friday: the week file of the Sunday before.
        {"20010307", "20010309", {"EV-2001-03-04.tab"}},
        {"20010304", "20010304", {"EV-2001-03-04.tab"}},
        {"20010310", "20010311", {"EV-2001-03-04.tab", "EV-2001-03-11.tab"}},
        {"20010226", "20010331", {"EV-2001-02-25.tab", "EV-2001-03-04.tab", "EV-2001-03-11.tab"}},
        {"20010312", "20010331", {"EV-2001-03-11.tab"}},
        {"20010401", "20010430", {}},
        // Neither EV.tab, EVENTS.tab nor the lower-case ev-... is ever in a range.
        {"19800101", "20380101", {"EV-2001-02-25.tab", "EV-2001-03-04.tab", "EV-2001-03-11.tab"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.start) + "-" + row.end);
        // The set is new for each row but out.tab is used again, so a merge that did not empty it
        // first would show the lines of the row before.
        LogFileSet set;
        std::string merged = set.MergeRange("out.tab", "EV", "logs/", row.start, row.end);
        // The name comes back even when no week matched, as in the April row, and the merged file
        // is then empty.
        EXPECT_EQ(merged, "out.tab");
        ExpectMerged(set, "out.tab", row.merged);
    }
}

TEST_F(LogFileSetTest, MergeAllTakesEveryFileOfTheSetInNameOrder) {
    LogFileSet set;
    EXPECT_EQ(set.Merge("all.tab", "EV", "logs/", std::nullopt, std::nullopt), "all.tab");
    // Gathering all ignores the case of the prefix, so the lower-case file is in, while the ST and
    // .txt files stay out. The order is by byte: '-', then '.', then 'E', with lower case last.
    ExpectMerged(set, "all.tab",
                 {"EV-2001-02-25.tab", "EV-2001-03-04.tab", "EV-2001-03-11.tab", "EV.tab",
                  "EVENTS.tab", "ev-2001-03-04.tab"});
}

TEST_F(LogFileSetTest, AbsentArgumentsAttemptNothing) {
    LogFileSet set;
    // A null date is not an open end: MergeRange gives up with an empty name, whereas Merge takes
    // two absent times to mean the whole set.
    EXPECT_EQ(set.MergeRange("x.tab", "EV", "logs/", nullptr, "20010309"), "");
    EXPECT_EQ(set.MergeRange("x.tab", "EV", "logs/", "20010307", nullptr), "");
    EXPECT_EQ(set.Merge("x.tab", nullptr, "logs/", std::nullopt, std::nullopt), "");
    EXPECT_EQ(set.Merge("x.tab", "EV", nullptr, std::nullopt, std::nullopt), "");
    // Opening the output would already create it, so the arguments have to be checked before that.
    EXPECT_FALSE(platform::FileExists("x.tab"));
    // No name: the default merged file in the working directory.
    EXPECT_EQ(set.MergeRange(nullptr, "EV", "logs/", "20010307", "20010309"), kDefaultMergedName);
    EXPECT_EQ(ReadFile(kDefaultMergedName), Content("EV-2001-03-04.tab"));
}

TEST_F(LogFileSetTest, EmptyDirectoryListsTheWorkingDirectoryOnlyForARange) {
    WriteFile("EV-2001-03-04.tab", "here\n");
    LogFileSet set;
    // 5 March 2001 is a Monday, so the range begins with the week file of 4 March.
    EXPECT_EQ(set.MergeRange("range.tab", "EV", "", "20010305", "20010306"), "range.tab");
    EXPECT_EQ(ReadFile("range.tab"), "here\n");

    // Old contents tell a file that the merge emptied from one it never touched.
    WriteFile("all.tab", "old contents\n");
    EXPECT_EQ(set.Merge("all.tab", "EV", "", std::nullopt, std::nullopt), "all.tab");
    EXPECT_TRUE(platform::FileExists("all.tab"));
    EXPECT_EQ(ReadFile("all.tab"), "");
    EXPECT_EQ(set.GatherAll(), 0);
}

TEST_F(LogFileSetTest, MissingDirectoryGivesAnEmptyMergedFile) {
    WriteFile("out.tab", "stale\n");
    LogFileSet set;
    // A directory that cannot be listed counts as one without files, not as a failure: the stale
    // output is emptied and its name returned.
    EXPECT_EQ(set.MergeRange("out.tab", "EV", "nowhere/", "20010307", "20010309"), "out.tab");
    EXPECT_EQ(ReadFile("out.tab"), "");
    EXPECT_TRUE(set.files.empty());
}

TEST_F(LogFileSetTest, DiskRoomIsCheckedOnWholeKilobytes) {
    mkdir("big", 0755);
    WriteFile("big/ST-2001-03-04.tab", std::string(2048, 'a'));  // 2 kB
    WriteFile("big/ST-2001-03-11.tab", std::string(1023, 'b'));  // counts as nothing
    struct Row {
        int32_t freeKb;
        bool copied;
    };
    // The files count as 2 and 0 kB, so the merge needs 4 kB free: 4 is enough and 3 is not.
    // Rounding the 1023 bytes up would raise the need to 6 and fail the first row.
    const Row rows[] = {{4, true}, {3, false}, {0, false}, {-1, true}, {INT32_MAX, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.freeKb);
        WriteFile("merged.tab", "left from the last run\n");
        platform::MessageBoxRecorder boxes;
        FixedFreeSet set(row.freeKb);
        EXPECT_EQ(set.MergeRange("merged.tab", "ST", "big/", "20010304", "20010317"),
                  "merged.tab");
        if (row.copied) {
            EXPECT_EQ(ReadFile("merged.tab"), std::string(2048, 'a') + std::string(1023, 'b'));
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            // Truncated before the check, and left empty.
            EXPECT_EQ(ReadFile("merged.tab"), "");
            // This box appears although interactiveErrors is false; that flag governs only the
            // write error box. The assertion stops the test before an empty list is indexed.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Disk is Full, Unable to Write Log File");
            EXPECT_EQ(boxes.boxes[0].type, MB_OK);
        }
    }
}

TEST_F(LogFileSetTest, FreeKilobytesMeasuresTheMergedFilesDisk) {
    LogFileSet set;
    // No merge has run, so the path is set by hand. Its folder decides which disk is measured.
    set.outputPath = "logs/out.tab";
    int32_t measured = set.FreeKilobytes();
    // Both readings are in kilobytes, so the gap allowed below, 1024 * 1024, is one gibibyte.
    int32_t direct = KilobytesFromBytes(platform::FreeDiskBytes("logs/"));
    // Two failed readings would agree with each other and pass the comparison, so an unknown size
    // is ruled out first.
    EXPECT_GT(measured, 0);
    // Other tests write meanwhile; the two readings are close, not equal.
    EXPECT_LT(std::abs(static_cast<int64_t>(measured) - direct), 1024 * 1024);
}

TEST_F(LogFileSetTest, UnopenableFileInARangeEndsTheGatheringSilently) {
    // A link to a missing target is listed but cannot be opened. symlink fails on a name that
    // exists, so the link is made beside the week file and renamed over it.
    ASSERT_EQ(symlink("missing-target", "logs/EV-2001-03-04.tab.tmp"), 0);
    std::rename("logs/EV-2001-03-04.tab.tmp", "logs/EV-2001-03-04.tab");
    platform::MessageBoxRecorder boxes;
    // With boxes allowed, an empty recorder proves that the merge raised none, not that the flag
    // held one back.
    interactiveErrors = true;
    LogFileSet set;
    set.MergeRange("out.tab", "EV", "logs/", "20010225", "20010317");
    // The week of 11 March can be read but comes after the broken link, so it is never reached.
    // What was gathered before the link is still copied.
    EXPECT_EQ(ReadFile("out.tab"), Content("EV-2001-02-25.tab"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LogFileSetTest, FailuresShowTheWriteErrorBoxOnlyWhenAsked) {
    ASSERT_EQ(symlink("missing-target", "logs/EV-2001-03-04.tab.tmp"), 0);
    std::rename("logs/EV-2001-03-04.tab.tmp", "logs/EV-2001-03-04.tab");
    for (bool interactive : {false, true}) {
        SCOPED_TRACE(interactive);
        interactiveErrors = interactive;
        platform::MessageBoxRecorder boxes;
        LogFileSet set;
        // An unopenable file while gathering all: the merged file stays empty.
        EXPECT_EQ(set.Merge("all.tab", "EV", "logs/", std::nullopt, std::nullopt), "all.tab");
        // Unlike a range, gathering all fails as a whole: the copy never starts, so even the
        // readable week of 25 February is missing.
        EXPECT_EQ(ReadFile("all.tab"), "");
        // The merged file cannot be created: its path comes back all the same.
        EXPECT_EQ(set.MergeRange("none/out.tab", "EV", "logs/", "20010225", "20010317"),
                  "none/out.tab");
        std::vector<platform::MessageBoxRecorder::Box> expected;
        if (interactive) {
            platform::MessageBoxRecorder::Box box;
            // The text is fixed and names neither of the two outputs that failed here.
            box.text = "Could not write: qvnstatdata.tab";
            box.caption = "Write Error!";
            box.type = MB_OK;
            expected = {box, box};
        }
        ASSERT_EQ(boxes.boxes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(boxes.boxes[i].text, expected[i].text);
            EXPECT_EQ(boxes.boxes[i].caption, expected[i].caption);
        }
    }
    // The loop ends with the flag true, and tests outside this fixture do not reset it.
    interactiveErrors = false;
}

TEST_F(LogFileSetTest, WriteErrorEndsTheCopy) {
    // /dev/full opens like a file but fails writes with a full-disk error.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write into";
    interactiveErrors = true;
    platform::MessageBoxRecorder boxes;
    // This much room gets the merge past the room check, so the failure can come only from the
    // writing.
    FixedFreeSet set(INT32_MAX);
    EXPECT_EQ(set.MergeRange("/dev/full", "EV", "logs/", "20010225", "20010317"), "/dev/full");
    // Three weeks are in the range but there is one box, because the first failed write ends the
    // copy.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Write Error!");
    interactiveErrors = false;
}

TEST_F(LogFileSetTest, AddSortedKeepsPathOrderAndEveryGatheringStartsAfresh) {
    LogFileSet set;
    set.directory = "logs/";
    set.prefix = "EV";
    for (const char* path : {"logs/EV.tab", "logs/EV-2001-03-04.tab", "logs/EVENTS.tab",
                             "logs/EV-2001-02-25.tab"}) {
        set.AddSorted(path);
    }
    EXPECT_EQ(GatheredNames(set),
              (std::vector<std::string>{"logs/EV-2001-02-25.tab", "logs/EV-2001-03-04.tab",
                                        "logs/EV.tab", "logs/EVENTS.tab"}));
    // This file does not exist. It would sort first, so the count below shows whether the list was
    // changed before the open failed.
    EXPECT_THROW(set.AddSorted("logs/EV-1999-01-03.tab"), platform::FileError);
    EXPECT_EQ(set.files.size(), 4u);
    for (const auto& file : set.files) EXPECT_TRUE(file->IsOpen());

    struct tm day {};
    day.tm_year = 101;
    day.tm_mon = 2;
    day.tm_mday = 11;
    time_t march11 = mktime(&day);
    // 11 March 2001 is a Sunday, so both ends of the range name the same week file. The four files
    // added by hand must be dropped, not joined by this one.
    set.GatherRange(march11, march11);
    EXPECT_EQ(GatheredNames(set), std::vector<std::string>{"logs/EV-2001-03-11.tab"});
    set.CloseAll();
    EXPECT_TRUE(set.files.empty());
}

}  // namespace
