/*
 * Builds the surroundings of a GUI test and records what happens to its windows. SetUp lays a
 * render device over the fake Direct3D and hands it to a GuiApp; TearDown deletes the app before
 * it releases that device. Mouse and Key post one event and drain the queue at once, so a test can
 * check the effects as soon as they return. Most ProbeWnd slots note the call before passing it to
 * Wnd, so the list keeps the order even when one call leads to another.
 */
#include "gui_fixture.h"

#include <fstream>

#include "enginecore.h"

int GuiApp::Deliver()
{
    int n = 0;
    Event e;
    while (TakeEvent(&e)) {
        OnEvent(&e);
        ++n;
    }
    return n;
}

bool ProbeWnd::OnMouseEnter()
{
    calls.push_back("enter");
    return Wnd::OnMouseEnter();
}
bool ProbeWnd::OnMouseLeave()
{
    calls.push_back("leave");
    return Wnd::OnMouseLeave();
}
bool ProbeWnd::OnMouseMove(Point2 p, Point2 motion)
{
    calls.push_back("move");
    lastPoint = p;
    return Wnd::OnMouseMove(p, motion);
}
bool ProbeWnd::OnLButton(int down, Point2 p)
{
    calls.push_back(down ? "ldown" : "lup");
    lastPoint = p;
    return Wnd::OnLButton(down, p);
}
bool ProbeWnd::OnRButton(int down, Point2 p)
{
    calls.push_back("rbutton");
    lastPoint = p;
    // Ends here without Wnd::OnRButton; press and release leave the same word.
    return true;
}
bool ProbeWnd::OnKey(intptr_t key, int pressed)
{
    calls.push_back("key");
    // Wnd::OnKey runs first, so keyResult can only turn a false into true and does not suppress
    // the base handling.
    return Wnd::OnKey(key, pressed) || keyResult;
}
bool ProbeWnd::OnFocusLost()
{
    calls.push_back("focus-lost");
    return Wnd::OnFocusLost();
}
bool ProbeWnd::OnFocusGained()
{
    calls.push_back("focus-gained");
    return Wnd::OnFocusGained();
}
bool ProbeWnd::OnActivate(int active)
{
    calls.push_back(active ? "activate" : "deactivate");
    return Wnd::OnActivate(active);
}
bool ProbeWnd::OnNotify(Wnd* sender, int senderId, intptr_t parameter)
{
    ++notifies;
    lastParameter = parameter;
    return true;
}
int ProbeWnd::Count(const std::string& call) const
{
    int n = 0;
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

Wnd* MakeWnd(Wnd* parent, const char* name, Rect rect, uint32_t style, Wnd* window)
{
    if (!window)
        window = new ProbeWnd;
    window->Create(name, style, rect, 0);
    window->SetName(name);
    if (parent)
        parent->AddChild(window);
    return window;
}

void GuiTest::SetUp()
{
    // The tests work inside the folder with relative names: a prefab
    // reference splits at its first ':', which a drive letter would take.
    ASSERT_TRUE(temp.Create("gui"));
    ASSERT_TRUE(temp.Enter());
    folder = ".";
    // Opened only after Enter, because the path is relative to the current folder.
    log.reset(new LogCapture(Path("log.txt").c_str()));

    setup.caps.MaxActiveLights = 8;
    setup.caps.MaxPointSize = 64.0f;
    InstallFakeD3D8(&setup);
    engineCore.vidWidth.Set("800");
    engineCore.vidHeight.Set("600");
    engineCore.vidFullScreen.Set("0");
    device = CreateRenderDevice();
    ASSERT_TRUE(device->Init([](const String&) {}, &engineCore));
    ASSERT_TRUE(device->CreateDevice());
    app = new GuiApp;
    app->SetDevice(device);
}

void GuiTest::TearDown()
{
    delete app;
    app = nullptr;
    // Deleting the app must clear the global station pointer, or the next test would meet a dead
    // station.
    EXPECT_EQ(nullptr, wndStationPtr);
    // Null when SetUp stopped at an assertion before making the device.
    if (device)
        device->Release();
    device = nullptr;
    InstallFakeD3D8(nullptr);
    log.reset();
    temp.Leave();
    // engineCore outlives the test, so its settings go back to their defaults.
    engineCore.vidWidth.Set(engineCore.vidWidth.DefaultText());
    engineCore.vidHeight.Set(engineCore.vidHeight.DefaultText());
    engineCore.vidFullScreen.Set(engineCore.vidFullScreen.DefaultText());
}

std::vector<std::string> GuiTest::LogLines()
{
    std::vector<std::string> lines;
    std::string all = log->ProcessLog();
    for (size_t pos = 0, end; pos < all.size(); pos = end + 1) {
        end = all.find('\n', pos);
        std::string line = all.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string GuiTest::Path(const char* name) const { return folder + "\\" + name; }

void GuiTest::Write(const char* name, const std::string& text)
{
    // Binary mode keeps line ends as given.
    std::ofstream out(Path(name), std::ios::binary);
    out << text;
}

void GuiTest::Mouse(int type, int x, int y, intptr_t p2)
{
    app->PostEvent(type, PackPair(x, y), p2);
    app->Deliver();
}

void GuiTest::Key(int keyChar, bool down)
{
    app->PostEvent(down ? EVENT_KEY_DOWN : EVENT_KEY_UP, PackKey(keyChar, 0));
    app->Deliver();
}
