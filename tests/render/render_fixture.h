// Shared set-up of the headless render tests: a fake Direct3D object, a
// device initialised with engineCore as cfg, and a log that records lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d8device.h"
#include "enginecore.h"
#include "fake_d3d8.h"
#include "stringkvx.h"

extern std::vector<std::string> renderLog;
void RecordRenderLog(const String& line);
int CountLog(const std::string& prefix);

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

    FakeSetup setup;
    D3D8Device* device = nullptr;
    FakeDevice* fake = nullptr;
};
