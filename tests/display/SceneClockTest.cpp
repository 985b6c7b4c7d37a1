/*
 * Checks scene timing by stepping a fixed-rate tick counter by hand, so no test waits on real
 * time. A clock is started, sometimes shifted back, frames are advanced, and Update then refreshes
 * elapsed and reports whether the scene still runs. The rate and tick offset outlive a clock, so
 * each test ends by resetting what it set.
 */
#include <gtest/gtest.h>

#include "display/SceneClock.h"
#include "platform/Time.h"

namespace {

// Fixed-rate time: every AdvanceFrame moves the counter by 1000/fps ms.
class SceneClockTest : public ::testing::Test {
protected:
    // Quarter seconds are exact in binary, so the boundary checks don't hinge on rounding.
    void SetUp() override { platform::UseFixedFrameRate(4); }  // 250 ms per frame
    void TearDown() override {
        platform::SetTickOffset(0);
        platform::UseFixedFrameRate(0);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::AdvanceFrame();
    }
};

TEST_F(SceneClockTest, EndTestIsInclusive) {
    SceneClock clock;
    clock.Start(0.5f);
    EXPECT_TRUE(clock.Update());
    EXPECT_FLOAT_EQ(clock.elapsed, 0.0f);
    Frames(2);
    EXPECT_TRUE(clock.Update()) << "elapsed equal to the duration is still drawn";
    EXPECT_FLOAT_EQ(clock.elapsed, 0.5f);
    Frames(1);
    EXPECT_FALSE(clock.Update());
    // The failing Update still refreshes elapsed.
    EXPECT_FLOAT_EQ(clock.elapsed, 0.75f);
}

TEST_F(SceneClockTest, StartMovedIntoThePastReadsFromTheOffset) {
    SceneClock clock;
    clock.Start(214.0f);
    clock.ShiftStart(200.0f);
    EXPECT_TRUE(clock.Update());
    EXPECT_FLOAT_EQ(clock.elapsed, 200.0f);
    // 56 frames of 250 ms add 14 s, landing exactly on 214.
    Frames(4 * 14);
    EXPECT_TRUE(clock.Update());
    EXPECT_FLOAT_EQ(clock.elapsed, 214.0f);
    Frames(1);
    EXPECT_FALSE(clock.Update());
}

TEST_F(SceneClockTest, TickCountWrapBetweenStartAndUpdate) {
    platform::SetTickOffset(4294967296u - 300u);  // wraps 300 ms from now
    SceneClock clock;
    clock.Start(10.0f);
    Frames(3);  // 750 ms: across the wrap
    // 750 ms from 300 before the wrap leaves about 450.
    ASSERT_LT(platform::TickCount(), 1000.0) << "the counter should have wrapped";
    EXPECT_TRUE(clock.Update());
    EXPECT_FLOAT_EQ(clock.elapsed, 0.75f);
}

TEST_F(SceneClockTest, ShiftAcrossTheWrapStaysPositive) {
    SceneClock clock;
    clock.Start(300.0f);   // tick count near 0
    // Puts the start before tick zero, so the difference must be taken modulo the wrap.
    clock.ShiftStart(0.2f);
    EXPECT_TRUE(clock.Update());
    EXPECT_NEAR(clock.elapsed, 0.2f, 1e-6);
}

TEST(FixedFrameRate, FramesAreExactlyOneNthApart) {
    platform::UseFixedFrameRate(30);
    double t0 = platform::TickCount();
    for (int i = 0; i < 30; ++i) platform::AdvanceFrame();
    // Steps cut to whole milliseconds would give 990.
    EXPECT_DOUBLE_EQ(platform::TicksBetween(t0, platform::TickCount()), 1000.0);
    platform::UseFixedFrameRate(0);
}

}  // namespace
