/*
 * Update reads a millisecond clock once per frame and derives a smoothed frame time and a frame
 * rate averaged over windows of just over a second. An m_last of 0 means no previous frame;
 * OnActivate(true) sets it so that time spent inactive stays out of the average. Now refreshes
 * m_now without touching the frame state.
 */
#include "frametimer.h"

#include <windows.h>
#include <mmsystem.h>

static uint32_t SystemClock() { return timeGetTime(); }

FrameTimer::FrameTimer(Clock clock)
    : m_now(0), m_last(0), m_frameTime(0), m_fps(0.0f), m_frameCount(0), m_windowFrames(0), m_windowStart(0),
      m_seconds(0.0), m_clock(clock ? clock : SystemClock)
{
}

void FrameTimer::SetClock(Clock clock) { m_clock = clock ? clock : SystemClock; }

void FrameTimer::Update()
{
    uint32_t now = m_clock();
    m_now.store(now, std::memory_order_relaxed);

    if (m_last == 0) {
        m_frameTime = 10;
    } else {
        // The unsigned difference survives a wrap of the clock. A quarter of the change is taken
        // over: from 10, a raw time of 30 gives 15.
        int32_t raw = (int32_t)(now - m_last);
        if (raw < 4)
            raw = 10;
        // Signed division rounds toward zero in both directions.
        m_frameTime = m_frameTime + (raw - m_frameTime) / 4;
    }
    m_seconds = now * 0.001;
    ++m_frameCount;
    ++m_windowFrames;
    m_last = now;

    if (m_windowStart == 0)
        m_windowStart = now;
    uint32_t elapsed = now - m_windowStart;
    if (elapsed > 1000) {
        m_fps = (float)m_windowFrames * 1000.0f / (float)elapsed;
        m_windowStart = now;
        m_windowFrames = 0;
    }
}

void FrameTimer::OnActivate(bool active)
{
    if (active)
        m_last = 0;
}

uint32_t FrameTimer::Now()
{
    uint32_t now = m_clock();
    m_now.store(now, std::memory_order_relaxed);
    return now;
}
