// What the D3DX tests that need a device share: a fake Direct3D 8 object on
// the test's setup and one device of it, both released after the test; and
// the largest difference between the channels of two ARGB colours.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include "fake_d3d8.h"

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
