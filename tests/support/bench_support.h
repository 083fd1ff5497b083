// What the benchmark programs share: their start, the test window with the
// engine's render device on it, the clock, the rounds that time several
// paths side by side on one device (taking turns, so that a busy machine
// slows them alike) and the ratio lines they print.
#pragma once

#include <windows.h>

#include <functional>

#include "renderdevice.h"

// Unbuffered output and no error boxes. Returns argv[1] read as a count, or
// fallback when there is none; never less than 1.
int BenchStart(int argc, char** argv, int fallback);

// Seconds on the performance counter.
double BenchSeconds();

// Shows the test window with a client area of width x height and makes it
// the engine's main window at that video size. Null when it cannot be made.
HWND BenchOpenWindow(const char* className, const char* title, int width, int height);

// Initialises the device on the engine's main window and creates its
// Direct3D device; the device's log lines are printed as "d3d: ...".
bool BenchCreateDevice(RenderDevice* device);
void BenchDeviceLine(const String& line);

// How BenchTimePaths takes turns: a first round of warmUp frames a path that
// is not counted, then rounds rounds sharing the frames of each path. On a
// busy machine the counted rounds end early, after a whole round, once
// budgetSeconds have passed since the start (at least one round counts), so
// that every path keeps the same share of the time.
struct BenchRounds
{
    int rounds = 5;
    int warmUp = 5;
    double budgetSeconds = 60.0;
};

// Times paths 0 .. paths - 1 in turns. prepare(p) runs untimed before each
// turn of path p; frame(p, counted) draws one frame, counted being false in
// the warm-up round. fps[p] gets the counted frames a second of path p (0
// when it got no time).
void BenchTimePaths(int paths, int frames, const BenchRounds& how, const std::function<void(int)>& prepare,
                    const std::function<void(int, bool)>& frame, double* fps);

// Prints label and a / b (0 when b is not positive) as "<label>%8.3f".
void BenchPrintRatio(const char* label, double a, double b);
