/*
 * Checks how a computed pressure matrix is sorted into time slices and averaged over the nodes of
 * each well. The collection is made twice into the same containers, which hold stale entries at
 * the start, so results that were appended instead of replaced would show.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/ResultCollection.h"
#include "support/ModelRecords.h"

using namespace welltest;

TEST(CollectResults, SlicesAndWellAveragesReplaceWhatWasThere) {
    const std::vector<double> times{0.0, 1.0, 2.0};
    auto history = [] {
        // Three nodes, column 0 unused.
        return PressureHistory{{-1, 30, 30, 30}, {-1, 29, 28, 27}, {-1, 28, 26, 25}};
    };

    std::vector<WellRecord> wells(3);
    wells[0].nodes = {1, 3};
    wells[1].nodes = {2, 2, 3};  // node 2 counts twice
    // wells[2] has no production node
    std::vector<TimeSlice> slices(5);  // stale entries from an earlier call
    wells[0].history.resize(9);

    for (int call = 0; call < 2; ++call) {
        // A fresh matrix for each pass, so that whatever the call does to its argument cannot
        // reach the next.
        PressureHistory h = history();
        collectResults(slices, wells, times, h, 3, 3);
        ASSERT_EQ(slices.size(), 3u);
        EXPECT_EQ(slices[1].time, 1.0);
        EXPECT_EQ(slices[1].pressures, (std::vector<double>{29, 28, 27})) << "node 1 first";
        EXPECT_EQ(slices[0].pressures.size(), 3u);

        ASSERT_EQ(wells[0].history.size(), 3u);
        EXPECT_EQ(wells[0].history[0].x, 0.0);
        EXPECT_EQ(wells[0].history[0].y, 30.0);
        EXPECT_EQ(wells[0].history[2].y, (28.0 + 25.0) / 2);
        EXPECT_TRUE(wells[0].history[2].extra.empty());
        EXPECT_DOUBLE_EQ(wells[1].history[2].y, (26.0 + 26.0 + 25.0) / 3);
        ASSERT_EQ(wells[2].history.size(), 3u);
        // A mean over no nodes is NaN, yet the well still gets one point per time.
        for (const DataPoint& p : wells[2].history) EXPECT_TRUE(std::isnan(p.y));
    }
}
