// Shared set-up of the GUI tests: an Application that is never initialised
// serves as the window station, on a render device over the recording fake
// Direct3D 8 with an 800 x 600 back buffer; events go through its ring. The
// process log of each test is captured in its temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "fake_d3d8.h"
#include "logcapture.h"
#include "tempfolder.h"
#include "wndstation.h"

class GuiApp : public Application
{
public:
    std::vector<Event> messages;  // what reached OnMessage

    bool OnInit() override { return true; }
    void OnShutdown() override {}
    void Render() override {}
    void Update() override {}
    void OnPollInput() override {}
    int OnMessage(const Event* e) override
    {
        messages.push_back(*e);
        return 1;
    }
    void SetDevice(RenderDevice* device) { m_device = device; }
    // Delivers every queued event as the main loop does; how many there were.
    int Deliver();
};

// A window that records its slot calls.
class ProbeWnd : public Wnd
{
public:
    std::vector<std::string> calls;
    Point2 lastPoint = {0, 0};
    bool keyResult = false;
    int notifies = 0;
    intptr_t lastParameter = 0;

    bool OnMouseEnter() override;
    bool OnMouseLeave() override;
    bool OnMouseMove(Point2 p, Point2 motion) override;
    bool OnLButton(int down, Point2 p) override;
    bool OnRButton(int down, Point2 p) override;
    bool OnKey(intptr_t key, int pressed) override;
    bool OnFocusLost() override;
    bool OnFocusGained() override;
    bool OnActivate(int active) override;
    bool OnNotify(Wnd* sender, int senderId, intptr_t parameter) override;
    int Count(const std::string& call) const;
};

// A window made and linked in one step.
Wnd* MakeWnd(Wnd* parent, const char* name, Rect rect, uint32_t style = WND_VISIBLE, Wnd* window = nullptr);

class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The log lines written since SetUp, without time stamps.
    std::vector<std::string> LogLines();
    // A file in the test's folder.
    std::string Path(const char* name) const;
    void Write(const char* name, const std::string& text);

    // Mouse events at back-buffer pixels.
    void Mouse(int type, int x, int y, intptr_t p2 = 0);
    void Key(int keyChar, bool down = true);

    FakeSetup setup;
    RenderDevice* device = nullptr;
    GuiApp* app = nullptr;
    TempFolder temp;
    std::string folder;  // "." inside the entered temporary folder
    std::unique_ptr<LogCapture> log;
};
