// What the D3DX tests that need a device share: a fake Direct3D 8 object on
// the test's setup and one device of it, both released after the test; the
// largest difference between the channels of two ARGB colours; and the
// process's peak working set, to measure what a call costs.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "fake_d3d8.h"

#include <psapi.h>

class FakeDeviceFixture : public ::testing::Test
{
protected:
    // The object on setup (fill setup in first) and its device, the back
    // buffer width x height (0: the device's choice).
    void CreateDevice(UINT width = 0, UINT height = 0)
    {
        d3d = new FakeD3D8(&setup);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        IDirect3DDevice8* created = nullptr;
        ASSERT_EQ(D3D_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &created));
        device = static_cast<FakeDevice*>(created);
    }
    void TearDown() override
    {
        device->Release();
        d3d->Release();
    }
    FakeSetup setup;
    FakeD3D8* d3d = nullptr;
    FakeDevice* device = nullptr;
};

inline int MaxChannelDifference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int s = 0; s < 32; s += 8) {
        int d = abs((int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}

// The most memory the process has held resident so far (Wine takes it from
// the kernel's high-water mark, VmHWM), in bytes, and the memory it holds
// now; 0 if they cannot be read.
inline uint64_t PeakWorkingSet(uint64_t* now = nullptr)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        counters.PeakWorkingSetSize = counters.WorkingSetSize = 0;
    if (now)
        *now = counters.WorkingSetSize;
    return counters.PeakWorkingSetSize;
}

// The growth of the peak working set over call(), which counts what call()
// allocated and touched even if it freed it again. A block that brings
// the working set up to the peak is held meanwhile, so that an earlier,
// higher peak cannot hide what call() touches.
template <typename Call>
uint64_t PeakGrowthOver(Call call)
{
    uint64_t now = 0, peak = PeakWorkingSet(&now);
    std::vector<uint8_t> ballast(peak > now ? (size_t)(peak - now) : 0, 1);
    volatile uint8_t touched = ballast.empty() ? 0 : ballast[ballast.size() / 2];
    (void)touched;
    uint64_t before = PeakWorkingSet();
    call();
    return PeakWorkingSet() - before;
}

// What a refusal may cost in the peak working set: a 16384 x 16384
// picture of ARGB words is 1 GiB, its 8-bit palette indices alone 256 MiB.
const uint64_t REFUSAL_BYTES = 32ull << 20;
