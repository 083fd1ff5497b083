// The frame clock, in milliseconds of timeGetTime.
//
// The Application owns one instance, calls Update once at the start of every
// frame and OnActivate on every activation; other modules read it through
// CoreServices::m_timer. Now() may be called from the input thread while the
// main thread is in Update: m_now is one atomic 32-bit word, and every writer
// stores a fresh clock reading.
#pragma once

#include <atomic>
#include <stdint.h>

class FrameTimer
{
public:
    // The clock source; tests hand in their own.
    typedef uint32_t (*Clock)();

    explicit FrameTimer(Clock clock = nullptr);

    // Advances the clock: smoothed frame time, counters and the fps window.
    void Update();
    // After an activation the next frame time is 10 ms again; false does
    // nothing.
    void OnActivate(bool active);
    // Reads the clock into m_now and returns it.
    uint32_t Now();

    uint32_t NowValue() const { return m_now.load(std::memory_order_relaxed); }
    // Replaces the clock source (null: the system clock again); tests run
    // a whole program on a clock of their own.
    void SetClock(Clock clock);

    std::atomic<uint32_t> m_now;
    uint32_t m_last;
    int32_t m_frameTime;
    float m_fps;
    uint32_t m_frameCount;
    uint32_t m_windowFrames;
    uint32_t m_windowStart;
    double m_seconds;

private:
    Clock m_clock;
};
