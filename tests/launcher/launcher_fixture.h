// Shared set-up of the launcher tests: the engine's video variables back at
// their defaults, a fake Direct3D 8 with adapter tables behind the loader
// seam, and the process log captured into a file of the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_d3d8.h"
#include "tempfolder.h"

class LogFile;

D3DDISPLAYMODE Mode(unsigned w, unsigned h, unsigned hz, D3DFORMAT f);

class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the capture and returns the log's lines without their time stamps.
    std::vector<std::string> LogLines();
    bool Logged(const std::string& line);
    // A new empty capture after LogLines.
    void RestartLog();

    FakeSetup setup;
    TempFolder m_temp;
    std::string m_folder;  // the test's own folder, the working directory
    LogFile* m_log = nullptr;
};
