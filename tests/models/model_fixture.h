// Shared set-up of the model and particle tests: the render device on the
// recording fake Direct3D 8, a strip builder of the test's own, a temporary
// folder for the files the writers make, and a log the test can read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d8device.h"
#include "fake_d3d8.h"
#include "frametimer.h"
#include "samwriter.h"
#include "strip_device.h"

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the test's folder; the path returned is what loaders take.
    std::string WriteSam(const std::string& name, const std::string& description, const char* format = "SAM",
                         unsigned version = 1);
    std::string WriteSamChunks(const std::string& name, const SamChunkImages& chunks);
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    // The text of the log so far.
    std::string LogText();
    // Draw calls recorded by the fake device since the last ClearCalls.
    std::vector<FakeCall> Calls(const char* name) const;

    FakeSetup setup;
    TestStripDevice* device = nullptr;
    FakeDevice* fake = nullptr;
    FrameTimer timer;
    std::string folder;
    std::string logPath;
};
