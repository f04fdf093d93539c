// The zoom list pairs, both ways, and the starting record.
#include "perfgraph/job_settings.h"

#include <gtest/gtest.h>

namespace {

// Checks each listed pair through both lookups, then unlisted values for their fallbacks; a second
// test ties the record's zoom defaults together.
TEST(ZoomPairsTest, PercentAndPosition) {
    const struct {
        int percent;
        int index;
    } pairs[] = {{400, 0}, {300, 1}, {200, 2}, {150, 3}, {100, 4}, {75, 5}, {50, 6}, {25, 7}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.percent);
        EXPECT_EQ(ZoomIndexFromPercent(p.percent), p.index);
        EXPECT_EQ(ZoomPercentFromIndex(p.index), p.percent);
    }
    // 80 lies between the listed 100 and 75: only an exact match counts, not the nearest entry.
    for (int percent : {0, 80, 101, -100, 1000}) EXPECT_EQ(ZoomIndexFromPercent(percent), 4) << percent;
    for (int index : {-1, 8, 100}) EXPECT_EQ(ZoomPercentFromIndex(index), 100) << index;
}

TEST(JobSettingsTest, StartingZoomPositionAgreesWithPercent) {
    JobSettings job;
    EXPECT_EQ(job.zoomPercent, 100);
    // The two defaults are separate literals, so changing one alone fails here.
    EXPECT_EQ(ZoomPercentFromIndex(job.zoomIndex), job.zoomPercent);
    EXPECT_TRUE(job.interactive);
}

}  // namespace
