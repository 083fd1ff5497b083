// The Game on the recording fake Direct3D 8 over the packed run data the
// build made (BRINE_PACK_FILE), for headless tests and tools of its
// start-up: PackedGameTest mounts the pack, attaches the Game to the fake
// device's render device and detaches it again; its call log starts empty.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coreservices.h"
#include "game.h"
#include "render2d_fixture.h"
#include "text.h"
#include "vfs.h"
#include "xml.h"
#include "xmlini.h"

inline std::string PackWindowsPath(const std::string& path)
{
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

class InitGame : public Game
{
public:
    void Attach(RenderDevice* device, QuadBufferSource* buffers)
    {
        m_device = device;
        Quads()->Init(device, buffers);
        Text()->Init(device, Quads());
        // "-map" skips the splash screens, which wait on the clock.
        m_commandLine = "BrineDelver.exe -map data\\levels\\level";
    }
    void Detach()
    {
        OnShutdown();
        Text()->ReleaseFonts();
        Text()->Init(nullptr, nullptr);
        Quads()->Init(nullptr, nullptr);
        m_device = nullptr;
    }
};

class PackedGameTest : public Fake2dTest
{
protected:
    void SetUp() override
    {
        Fake2dTest::SetUp();
        coreServices->CreateXmlDocument = NewXmlDocument;
        coreServices->CreateXmlIni = NewXmlIni;
        VfsRemoveAllSources();
        ASSERT_NE(nullptr, VfsAddSource(PackWindowsPath(BRINE_PACK_FILE).c_str(), "", VFS_PACK));
        game.Attach(device, &buffers);
        fake->ClearCalls();
    }
    void TearDown() override
    {
        game.Detach();
        VfsRemoveAllSources();
        Fake2dTest::TearDown();
    }

    InitGame game;
};
