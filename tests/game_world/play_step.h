// One play frame as the Game's play mode runs it, for the world's tests and
// fuzzers alike (no test framework here): the world's own actor pass
// (TickActors) and lifetimes, so no test steps the actors its own way.
#pragma once

#include "contacts.h"
#include "frametimer.h"
#include "world.h"

// The world's timer (when it has one) advanced by dt ms, as clock and frame
// time; the actor pass unless the level has ended; then the lifetimes. A
// test that drives the hero calls StepHeroControls before it. True when the
// actors were ticked.
inline bool StepPlayFrame(World& world, int dt)
{
    if (FrameTimer* timer = world.m_services.timer) {
        timer->m_last += (uint32_t)dt;
        timer->m_frameTime = dt;
    }
    bool ticked = !LevelEnded(world);
    if (ticked)
        TickActors(world, dt);
    world.UpdateLifetimes(dt);
    return ticked;
}
