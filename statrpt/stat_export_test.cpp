// Tests of the export's order and device selection.
#include "statrpt/stat_export.h"

#include <gtest/gtest.h>

#include "testsupport/test_environment.h"

namespace {

std::string Export(StatRun& run) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    EXPECT_EQ(WriteStatExport(run, out), 0);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

TEST(WriteStatExportTest, DevicesInFirstSeenOrder) {
    StatRun run;
    run.tempPath = "records.tmp";
    run.deviceList = "\tb\ta\t";
    run.deviceNames = {"a", "b"};  // sorted: the export does not follow it
    testsupport::WriteFile(run.tempPath, "b\t20010105\t930\t1\t2\t3\t4\n"
                                         "a\t20010105\t935\t5\t6\t7\t8\n"
                                         "b\t20010106\t930\t9\t9\t9\t9\n");
    EXPECT_EQ(Export(run), "b\t20010105\t930\t1\t2\t3\t4\n"
                           "b\t20010106\t930\t9\t9\t9\t9\n"
                           "a\t20010105\t935\t5\t6\t7\t8\n");
    EXPECT_EQ(testsupport::ReadFile(run.tempPath), "");  // deleted
}

TEST(WriteStatExportTest, SpellingsOfOneNameSelectEachOther) {
    StatRun run;
    run.tempPath = "records.tmp";
    run.deviceList = "\tRouter\trouter\t";
    testsupport::WriteFile(run.tempPath, "Router\t20010105\t930\t1\t2\t3\t4\n"
                                         "router\t20010105\t935\t5\t6\t7\t8\n");
    EXPECT_EQ(Export(run), "Router\t20010105\t930\t1\t2\t3\t4\n"
                           "router\t20010105\t935\t5\t6\t7\t8\n"
                           "Router\t20010105\t930\t1\t2\t3\t4\n"
                           "router\t20010105\t935\t5\t6\t7\t8\n");
}

TEST(WriteStatExportTest, UnreadableRecords) {
    StatRun run;
    run.tempPath = "absent.tmp";
    EXPECT_EQ(WriteStatExport(run, stdout), 1);
    EXPECT_EQ(run.failureText, "Qvn Report Failed:Failed to read absent.tmp\n");
}

}  // namespace
