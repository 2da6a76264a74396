// The window soak in short: a few cycles of the whole window against the simulated
// processor and the loopback feed (the long run: tools/run-soak.sh --window). Every step
// of a cycle must still come about, and after the warm-up no thread or descriptor may be
// left behind, nor an item of the window. Private memory is printed here and gated over
// the long run only: the graphics driver's buffers for the scene graph grow by several
// MiB a cycle over the first dozens of cycles.

#include "WindowSoak.h"

using namespace window_soak;

TEST_F(WindowSoakTest, AFewCyclesOfTheWholeWindowLeaveNoThreadDescriptorOrItemBehind)
{
    Options options;
    options.warmUpCycles = 2;
    options.cycles = 3;
    options.reportEvery = 1;
    const Result result = run(options);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(result.countsHeld);
    EXPECT_LE(result.end.process.threadCount, result.baseline.process.threadCount);
    EXPECT_LE(result.end.process.handleCount, result.baseline.process.handleCount);
    EXPECT_LE(result.end.items, result.baseline.items);
}
