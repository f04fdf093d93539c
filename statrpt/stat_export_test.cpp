// Tests of the export's order and device selection.
#include "statrpt/stat_export.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "statrpt/stat_log_reader.h"
#include "testsupport/test_environment.h"

namespace {

// The export of `log` over every map and device, sorted descending (which
// the export does not follow).
std::string Export(const std::string& log) {
    testsupport::WriteFile("st.tab", log);
    StatRun run;
    run.mapPattern = ".";
    run.endDate = kOpenEndDate;
    run.firstRecordPending = true;
    StatTally tally(StatReportKind::exportLines);
    EXPECT_EQ(ReadStatLog(run, "st.tab", tally), 0) << run.failureText;
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    EXPECT_EQ(WriteStatExport(run, tally, out), 0);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    EXPECT_FALSE(platform::FileExists(run.tempPath));  // deleted
    return printed;
}

TEST(WriteStatExportTest, DevicesInFirstSeenOrder) {
    EXPECT_EQ(Export("20010105\t0930\tM\tb\t1\t2\t3\t4\n"
                     "20010105\t0935\tM\ta\t5\t6\t7\t8\n"
                     "20010106\t0930\tM\tb\t9\t9\t9\t9\n"),
              "b\t20010105\t930\t1\t2\t3\t4\n"
              "b\t20010106\t930\t9\t9\t9\t9\n"
              "a\t20010105\t935\t5\t6\t7\t8\n");
}

TEST(WriteStatExportTest, SpellingsOfOneNameSelectEachOther) {
    EXPECT_EQ(Export("20010105\t0930\tM\tRouter\t1\t2\t3\t4\n"
                     "20010105\t0935\tM\trouter\t5\t6\t7\t8\n"),
              "Router\t20010105\t930\t1\t2\t3\t4\n"
              "router\t20010105\t935\t5\t6\t7\t8\n"
              "Router\t20010105\t930\t1\t2\t3\t4\n"
              "router\t20010105\t935\t5\t6\t7\t8\n");
}

// A record of exactly one line piece before its line feed was read back as
// two pieces, and the line feed alone printed nothing.
TEST(WriteStatExportTest, RecordOfAWholePieceLosesItsLineFeed) {
    const std::string rest(kLinePieceLimit - 6, '7');
    // "\t\tM\td\t" + rest is 2047 characters; its record "d\t0\t0\t" + rest too.
    const std::string longLine = "\t\tM\td\t" + rest;
    ASSERT_EQ(longLine.size(), kLinePieceLimit);
    EXPECT_EQ(Export(longLine + "\n20010105\t0930\tM\td\t1\n"),
              "d\t0\t0\t" + rest + "d\t20010105\t930\t1\n");
}

}  // namespace
