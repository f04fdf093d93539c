// The data file of a report run when the merge behind it fails part way:
// the run gets no data rather than a period with weeks missing.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "perfgraph/data_source.h"
#include "testsupport/test_environment.h"

TEST(DataSourceFaultsTest, ShortMergeGivesNoData) {
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("logs");
    ProgramSettings program;
    program.dataDir = "data";
    program.logDir = "logs/";
    JobSettings job;
    job.rangeStart = "20011104";
    job.rangeEnd = "20011117";
    testsupport::WriteFile("logs/ST-2001-11-04.tab", "20011105\t1830\tMain\trouter\t12\t40\t3\t0\n");
    ASSERT_EQ(mkfifo("logs/ST-2001-11-11.tab", 0644), 0);  // a week that cannot be read

    LogFileSet fileSet;
    EXPECT_FALSE(PrepareDataFile(job, program, fileSet, false));
    EXPECT_EQ(fileSet.mergeFailure, "Failed to read logs/ST-2001-11-11.tab\n");

    std::filesystem::remove("logs/ST-2001-11-11.tab");
    EXPECT_TRUE(PrepareDataFile(job, program, fileSet, false));
}
