// The window soak in short: a few cycles of the whole window against the simulated
// processor and the loopback feed, with the gates of the long run (tools/run-soak.sh
// --window). It shows that every step of a cycle still comes about and that a few
// cycles after a warm-up leave no thread, descriptor or more than 8 MiB behind.

#include "WindowSoak.h"

using namespace window_soak;

TEST_F(WindowSoakTest, AFewCyclesOfTheWholeWindowLeaveNothingBehind)
{
    Options options;
    options.warmUpCycles = 2;
    options.cycles = 3;
    options.reportEvery = 1;
    const Result result = run(options);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(result.gatesHeld);
    EXPECT_LE(result.end.process.threadCount, result.baseline.process.threadCount);
    EXPECT_LE(result.end.process.handleCount, result.baseline.process.handleCount);
    EXPECT_LE(result.end.process.privateBytes - result.baseline.process.privateBytes, result.privateLimitBytes);
}
