// Shared set-up of the headless render tests: a fake Direct3D object, a
// device initialised with engineCore as cfg, and the device's log lines
// captured (captured.lines; LogCapture::Record is the device's callback).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d8device.h"
#include "enginecore.h"
#include "fake_d3d8.h"
#include "logcapture.h"
#include "stringkvx.h"

// Puts the video console variables back to their defaults.
void ResetVideoVariables();

class FakeDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Init and CreateDevice; the fake device afterwards.
    FakeDevice* Create();
    // A draw that flushes the cache, with the recorded calls cleared first.
    void Draw();

    int CountLog(const std::string& prefix) const { return captured.Count(prefix); }

    LogCapture captured;
    FakeSetup setup;
    D3D8Device* device = nullptr;
    FakeDevice* fake = nullptr;
};
