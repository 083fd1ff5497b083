/*
 * Drives FrameTimer with a settable clock, so that frame times, the frame rate and clock
 * wrap-around can be checked to the millisecond. The tests share fakeNow, so each sets it before
 * the timer's first Update(). That first update yields a fixed 10 ms, and later ones move the
 * frame time a quarter of the way towards the measured one.
 */
#include <gtest/gtest.h>

#include "frametimer.h"

namespace {

uint32_t fakeNow;
uint32_t FakeClock() { return fakeNow; }

// A timer whose first update happened at start with the given frame time.
struct TimerAt
{
    FrameTimer timer{FakeClock};
    explicit TimerAt(uint32_t start)
    {
        fakeNow = start;
        timer.Update();
    }
    void Step(uint32_t ms)
    {
        fakeNow += ms;
        timer.Update();
    }
};

}  // namespace

TEST(FrameTimer, FirstFrameIsTenMilliseconds)
{
    FrameTimer timer(FakeClock);
    EXPECT_EQ(timer.m_frameTime, 0);
    EXPECT_EQ(timer.m_fps, 0.0f);
    fakeNow = 5000;
    timer.Update();
    EXPECT_EQ(timer.m_frameTime, 10);
    EXPECT_EQ(timer.m_frameCount, 1u);
    EXPECT_EQ(timer.m_last, 5000u);
    EXPECT_DOUBLE_EQ(timer.m_seconds, 5.0);

    fakeNow += 200;
    timer.Update();
    // Whole-number division: 190 / 4 is 47, so the frame time becomes 57.
    EXPECT_EQ(timer.m_frameTime, 10 + 190 / 4);
    timer.OnActivate(false);
    EXPECT_EQ(timer.m_last, 5200u);
    timer.OnActivate(true);
    // The 5000 ms after reactivation must not count as a long frame; the next update starts again
    // at 10.
    fakeNow += 5000;
    timer.Update();
    EXPECT_EQ(timer.m_frameTime, 10);
}

TEST(FrameTimer, QuarterStepSmoothing)
{
    // old frame time, raw frame time, expected new frame time
    struct Case
    {
        int old;
        uint32_t raw;
        int expect;
    } cases[] = {
        {10, 30, 15}, {20, 10, 18}, {20, 2, 18}, {10, 13, 10}, {13, 10, 13},
        {10, 0, 10},  {20, 3, 18},  {20, 4, 16}, {10, 14, 11},
    };
    // The quarter step is cut towards zero, so 13 stays 13 at a raw 10. Raw times of 0, 2 and 3
    // act like 10: 20 becomes 18, while a raw 4 gives 20 - 16 / 4 = 16.
    for (const Case& c : cases) {
        TimerAt t(1000);
        // Set after the first update, which would otherwise replace it with 10.
        t.timer.m_frameTime = c.old;
        t.Step(c.raw);
        EXPECT_EQ(t.timer.m_frameTime, c.expect) << "old " << c.old << " raw " << c.raw;
    }
}

TEST(FrameTimer, FpsWindowClosesAfterMoreThanOneSecond)
{
    TimerAt t(100);
    for (int i = 0; i < 9; ++i)
        t.Step(100);  // 900 ms elapsed, 10 updates
    t.Step(100);      // exactly 1000 ms: still open
    EXPECT_EQ(t.timer.m_fps, 0.0f);
    EXPECT_EQ(t.timer.m_windowFrames, 11u);
    t.Step(1);  // 1001 ms
    // The opening update counts as a frame too: 1 + 9 + 1 + 1 = 12 frames over 1001 ms.
    EXPECT_FLOAT_EQ(t.timer.m_fps, 12 * 1000.0f / 1001.0f);
    EXPECT_EQ(t.timer.m_windowFrames, 0u);
    EXPECT_EQ(t.timer.m_windowStart, fakeNow);
}

TEST(FrameTimer, WrapAroundKeepsPositiveDifferences)
{
    TimerAt t(0xFFFFFF00u);
    t.Step(0x200);  // the clock wrapped past zero
    // Unsigned subtraction still gives 512 ms across the wrap, so the result is 10 + 502 / 4 =
    // 135.
    EXPECT_EQ(t.timer.m_frameTime, 10 + (0x200 - 10) / 4);
    EXPECT_EQ(t.timer.m_fps, 0.0f);
    t.Step(1000);  // 1512 ms since the window opened
    EXPECT_FLOAT_EQ(t.timer.m_fps, 3 * 1000.0f / 1512.0f);
}

TEST(FrameTimer, NowStoresTheReading)
{
    FrameTimer timer(FakeClock);
    fakeNow = 777;
    EXPECT_EQ(timer.Now(), 777u);
    EXPECT_EQ(timer.NowValue(), 777u);
    FrameTimer real;
    EXPECT_NE(real.Now(), 0u);
}
