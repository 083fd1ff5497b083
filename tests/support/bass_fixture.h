// The fixture that runs the library on the no-sound device with a clock
// the test moves, and level measurement of the mixed output.
#pragma once

#include <math.h>

#include <vector>

#include <gtest/gtest.h>

#include "basstrace.h"
#include "soundmedia.h"

namespace basstest {

// The mixing rate the fixture opens the library at.
const DWORD kMixRate = 44100;

// The clock the library reads, moved by the tests.
inline DWORD& ClockMs()
{
    static DWORD now = 1000;
    return now;
}

inline DWORD BASS_CALL TestClock(void) { return ClockMs(); }

struct Level
{
    double left = 0, right = 0;  // mean absolute sample values
    double meanLeft = 0;         // mean signed left value (a constant offset)
};

// Runs the library on the no-sound device with tracing and the test clock.
class BassFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BassTraceSetClock(TestClock);
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_NOSOUND, kMixRate, 0, nullptr));
        ASSERT_TRUE(BASS_Start());
        BassTraceEnable(TRUE);
    }
    void TearDown() override
    {
        BASS_Free();
        BassTraceEnable(FALSE);
        BassTraceSetClock(nullptr);
    }
    // Moves the clock on and updates: the mixer runs `ms` of output.
    void Advance(DWORD ms)
    {
        ClockMs() += ms;
        ASSERT_TRUE(BASS_Update());
    }
    // Runs `ms` of output and returns its frames.
    std::vector<short> Render(DWORD ms)
    {
        std::vector<short> drop(1 << 20);
        while (BassTraceReadOutput(drop.data(), DWORD(drop.size() / 2)) > 0) {
        }
        Advance(ms);
        std::vector<short> out(size_t(ms) * kMixRate / 1000 * 2 + 2);
        out.resize(size_t(BassTraceReadOutput(out.data(), DWORD(out.size() / 2))) * 2);
        return out;
    }
    static Level Measure(const std::vector<short>& frames)
    {
        Level l;
        const size_t n = frames.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            l.left += fabs(double(frames[2 * i]));
            l.meanLeft += double(frames[2 * i]);
            l.right += fabs(double(frames[2 * i + 1]));
        }
        if (n) {
            l.left /= double(n);
            l.meanLeft /= double(n);
            l.right /= double(n);
        }
        return l;
    }
    HSAMPLE Load(const std::vector<uint8_t>& file, DWORD max, DWORD flags)
    {
        return BASS_SampleLoad(TRUE, file.data(), 0, DWORD(file.size()), max, flags);
    }
};

}  // namespace basstest
