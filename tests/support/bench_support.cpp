/*
 * Runs benchmarks on the engine's real window and render device and times several ways of drawing
 * against each other. The window has to be opened before the device is created, because the device
 * is initialised from the engine core that the window function fills in. The timing adds up
 * seconds and frames per path over alternating rounds and divides them only at the end.
 */
#include "bench_support.h"

#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "enginecore.h"
#include "stringkvx.h"
#include "test_window.h"

int BenchStart(int argc, char** argv, int fallback)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    setvbuf(stdout, nullptr, _IONBF, 0);
    // An argument that is no number reads as 0 and so becomes 1.
    int count = argc > 1 ? atoi(argv[1]) : fallback;
    return count < 1 ? 1 : count;
}

double BenchSeconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

HWND BenchOpenWindow(const char* className, const char* title, int width, int height)
{
    HWND window = MakeTestWindow(className, title, width, height);
    engineCore.m_mainWnd = (HWND__*)window;
    engineCore.vidWidth.Set(String::format("%d", width).text());
    engineCore.vidHeight.Set(String::format("%d", height).text());
    return window;
}

void BenchDeviceLine(const String& line) { printf("d3d: %s\n", line.text()); }

bool BenchCreateDevice(RenderDevice* device)
{
    return device->Init(BenchDeviceLine, &engineCore) && device->CreateDevice();
}

void BenchTimePaths(int paths, int frames, const BenchRounds& how, const std::function<void(int)>& prepare,
                    const std::function<void(int, bool)>& frame, double* fps)
{
    std::vector<double> elapsed(paths, 0.0);
    std::vector<int> counted(paths, 0);
    double begin = BenchSeconds();
    int round = -1;
    for (; round < how.rounds; ++round) {
        // The warm-up is round -1, and the budget is first tested before round 1, so round 0 runs
        // even on a very slow machine.
        if (round > 0 && BenchSeconds() - begin > how.budgetSeconds)
            break;
        // Rounds up: 101 frames in 5 rounds give 21 a round, 105 in all.
        int n = round < 0 ? how.warmUp : (frames + how.rounds - 1) / how.rounds;
        for (int p = 0; p < paths; ++p) {
            prepare(p);
            double start = BenchSeconds();
            for (int f = 0; f < n; ++f)
                frame(p, round >= 0);
            if (round >= 0) {
                elapsed[p] += BenchSeconds() - start;
                counted[p] += n;
            }
        }
    }
    if (round < how.rounds)
        printf("note: %d of %d rounds counted (time budget of %.0f s used up)\n", round, how.rounds,
               how.budgetSeconds);
    for (int p = 0; p < paths; ++p)
        fps[p] = elapsed[p] > 0 ? counted[p] / elapsed[p] : 0;
}

void BenchPrintRatio(const char* label, double a, double b) { printf("%s%8.3f\n", label, b > 0 ? a / b : 0); }
