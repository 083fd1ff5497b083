// The launcher's dialogs under Wine, driven without a person: a CBT hook
// sees each dialog activate and posts the next step of a script (commands,
// list selections, Escape, the system menu); a watchdog closes the dialogs
// of a run that is still open after a minute and fails the test (a run takes
// a few seconds on an idle machine, and many times that on a busy one).
#include <windows.h>

#include <atomic>
#include <thread>

#include "displaysetup.h"
#include "enginecore.h"
#include "launcher.h"
#include "launcher_fixture.h"

namespace {

// One input for a dialog. id names the control for COMMAND, CLICK and SELECT; the two closing
// kinds ignore it and carry 0.
struct Step
{
    enum Kind
    {
        COMMAND,
        CLICK,
        SELECT,
        ESCAPE,
        SYSTEM_CLOSE
    } kind;
    int id;
    int index;  // SELECT: the list entry (-1: none)
};

Step Command(int id) { return Step{Step::COMMAND, id, 0}; }
Step Select(int id, int index) { return Step{Step::SELECT, id, index}; }
Step Click(int id) { return Step{Step::CLICK, id, 0}; }

// One list of steps for each dialog shown, in order.
struct Script
{
    // One entry is used up per dialog activation, so a start dialog that becomes active again
    // after the settings dialog needs an entry of its own: a visit to the settings takes three.
    std::vector<std::vector<Step>> dialogs;
    size_t next = 0;
    std::vector<std::string> captions;
    std::vector<bool> pictures;  // whether the start dialog showed a picture
};

// A hook procedure gets no user data, so the running script is reached through this global. While
// it is null, OnCbt only passes calls on.
Script* script = nullptr;
HHOOK hook = nullptr;

// Posts the input instead of sending it, because the hook calls this in the middle of an
// activation. The dialog's message loop handles the messages later, in the order they were posted.
void Perform(HWND dialog, const Step& s)
{
    switch (s.kind) {
    case Step::COMMAND:
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(s.id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, s.id));
        break;
    // BM_CLICK makes the button act as if pressed, so an automatic check box also flips its mark.
    // COMMAND only notifies the dialog and would leave the mark as it was.
    case Step::CLICK: PostMessageA(GetDlgItem(dialog, s.id), BM_CLICK, 0, 0); break;
    case Step::SELECT: {
        HWND list = GetDlgItem(dialog, s.id);
        // CB_SETCURSEL does not notify the parent window, so the CBN_SELCHANGE a user's choice
        // would cause is posted after it. An index of -1 clears the selection.
        PostMessageA(list, CB_SETCURSEL, (WPARAM)s.index, 0);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(s.id, CBN_SELCHANGE), (LPARAM)list);
        break;
    }
    // This is the command the dialog manager makes of the Escape key. It differs from
    // Command(IDCANCEL) only in its null control handle.
    case Step::ESCAPE: PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); break;
    case Step::SYSTEM_CLOSE: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && script) {
        HWND window = (HWND)wParam;
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        // "#32770" is the window class of system dialogs. Once the script is used up, a further
        // dialog gets no steps and stays open until the watchdog closes it, which makes Run return
        // false.
        if (strcmp(name, "#32770") == 0 && script->next < script->dialogs.size()) {
            char caption[128] = {};
            GetWindowTextA(window, caption, sizeof caption);
            script->captions.push_back(caption);
            if (GetDlgItem(window, IDC_SETUP_PICTURE))
                script->pictures.push_back(
                    SendDlgItemMessageA(window, IDC_SETUP_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0);
            for (const Step& s : script->dialogs[script->next])
                Perform(window, s);
            ++script->next;
        }
    }
    // A nonzero result from a CBT hook would forbid the activation, so the decision is left to the
    // next hook.
    return CallNextHookEx(hook, code, wParam, lParam);
}

// Closes every dialog of the thread once time runs out.
const DWORD WATCHDOG_MS = 60000;

// Guards one run from a second thread, since the test's own thread is inside the dialogs' message
// loop. It lives as long as the scope of Run.
class Watchdog
{
public:
    explicit Watchdog(DWORD thread) : m_thread(thread)
    {
        m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_worker = std::thread([this] { Run(); });
    }
    ~Watchdog()
    {
        // The order matters: the event wakes the worker, the join waits until it has ended, and
        // only then may the handle it waits on be closed.
        SetEvent(m_stop);
        m_worker.join();
        CloseHandle(m_stop);
    }
    bool fired() const { return m_fired; }

private:
    void Run()
    {
        // The wait is both timer and stop signal. It starts over after each timeout, because
        // closing one dialog can bring up another that must be closed too.
        while (WaitForSingleObject(m_stop, WATCHDOG_MS) == WAIT_TIMEOUT) {
            // Set before the closing messages go out, so a run that ends because of them already
            // finds it true.
            m_fired = true;
            EnumThreadWindows(
                m_thread,
                [](HWND w, LPARAM) -> BOOL {
                    PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    return TRUE;
                },
                0);
        }
    }

    DWORD m_thread;
    HANDLE m_stop;
    std::atomic<bool> m_fired{false};
    std::thread m_worker;
};

// Both depth formats are on offer with each mode, so the depth a test finds saved shows which one
// was picked.
FakeAdapter Adapter(const char* description, std::vector<D3DDISPLAYMODE> modes)
{
    FakeAdapter a;
    a.description = description;
    a.modes = modes;
    a.depthFormats = {D3DFMT_D16, D3DFMT_D24X8};
    return a;
}

}  // namespace

class DialogTest : public LauncherTest
{
protected:
    void SetUp() override
    {
        LauncherTest::SetUp();
        setup.adapters = {
            Adapter("First card", {Mode(640, 480, 60, D3DFMT_R5G6B5), Mode(800, 600, 60, D3DFMT_X8R8G8B8),
                                   Mode(1024, 768, 60, D3DFMT_X8R8G8B8)}),
            Adapter("Second card", {Mode(1024, 768, 60, D3DFMT_R5G6B5), Mode(1280, 1024, 60, D3DFMT_X8R8G8B8)})};
        CreateDirectoryA("data", nullptr);
        ConfigureFirstCard();
        // Limited to this thread, the one that calls RunLauncher and that the watchdog watches.
        hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
        ASSERT_NE(nullptr, hook);
    }
    // The configured mode exists: 800 x 600 x X8R8G8B8 with D24X8.
    void ConfigureFirstCard()
    {
        engineCore.vidAdapter.Set("0");
        engineCore.vidWidth.Set("800");
        engineCore.vidHeight.Set("600");
        // The numbers are D3DFORMAT values: 22 is X8R8G8B8 and 77 is D24X8. The tables below also
        // use 23 for R5G6B5 and 80 for D16.
        engineCore.vidBkFormat.Set("22");
        engineCore.vidDsFormat.Set("77");
        engineCore.vidVSync.Set("0");
    }
    void TearDown() override
    {
        UnhookWindowsHookEx(hook);
        script = nullptr;
        LauncherTest::TearDown();
    }
    // Runs the launcher on the script; false when the watchdog had to act.
    bool Run(std::vector<std::vector<Step>> dialogs, bool* result)
    {
        // Only the steps are replaced. A second run in the same test must first reset next, or
        // assign a fresh Script to drop the captions and pictures as well.
        m_script.dialogs = dialogs;
        script = &m_script;
        Watchdog watchdog(GetCurrentThreadId());
        *result = RunLauncher(engineCore, m_folder.substr(0, m_folder.size() - 1).c_str());
        return !watchdog.fired();
    }
    bool ConfigSaved()
    {
        return GetFileAttributesA((m_folder + "data\\config.cfg").c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    Script m_script;
};

TEST_F(DialogTest, EndingsOfTheStartDialog)
{
    struct Case
    {
        const char* name;
        Step step;
        bool result;
    } cases[] = {
        {"Start Game", Command(IDOK), true},
        {"Quit", Command(IDCANCEL), false},
        {"Escape", Step{Step::ESCAPE, 0, 0}, false},
        {"system menu", Step{Step::SYSTEM_CLOSE, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // Starts as the wrong answer, so the check passes only on a value the run has written.
        bool result = !c.result;
        m_script = Script();
        ASSERT_TRUE(Run({{c.step}}, &result)) << c.name;
        EXPECT_EQ(c.result, result) << c.name;
        ASSERT_EQ(1u, m_script.captions.size()) << c.name;
        EXPECT_EQ("Brine Delver 3D [Quellmark-Games]", m_script.captions[0]);
    }
    EXPECT_FALSE(ConfigSaved());
}

TEST_F(DialogTest, SettingsCancelKeepsTheCheckedModeAndSavesNothing)
{
    bool result = false;
    // The third list is for the start dialog, active again after Cancel. Entry 2 is 1024 x 768, so
    // a width still at 800 shows that the selection was dropped.
    ASSERT_TRUE(
        Run({{Command(ID_START_SETTINGS)}, {Select(IDC_MODE_LIST, 2), Command(IDCANCEL)}, {Command(IDOK)}}, &result));
    EXPECT_TRUE(result);
    EXPECT_EQ((std::vector<std::string>{"Brine Delver 3D [Quellmark-Games]", "Game Settings",
                                        "Brine Delver 3D [Quellmark-Games]"}),
              m_script.captions);
    EXPECT_EQ(800, engineCore.vidWidth.GetInt());
    EXPECT_EQ(77, engineCore.vidDsFormat.GetInt());
    EXPECT_EQ(64, engineCore.vidBehaviour.GetInt());  // hardware T&L without a pure device
    EXPECT_FALSE(ConfigSaved());
}

// Each case runs start dialog, settings, start dialog. In the adapter case entry 2 of the first
// card is 1024 x 768 in format 22, and the second card's first mode has the same size in format
// 23, so the format tells a reset from a size carried over.
TEST_F(DialogTest, SettingsOkWritesTheChoiceAndSaves)
{
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int adapter, width, height, format, depth, vsync;
    } cases[] = {
        {"untouched", {Command(IDOK)}, 0, 800, 600, 22, 77, 0},
        {"another mode and vsync", {Select(IDC_MODE_LIST, 0), Click(IDC_VSYNC), Command(IDOK)}, 0, 640, 480, 23, 80, 1},
        {"another adapter resets the mode",
         {Select(IDC_MODE_LIST, 2), Select(IDC_ADAPTER_LIST, 1), Command(IDOK)},
         1,
         1024,
         768,
         23,
         80,
         0},
        {"no mode selected reads as the first", {Select(IDC_MODE_LIST, -1), Command(IDOK)}, 0, 640, 480, 23, 80, 0},
    };
    for (const Case& c : cases) {
        // The case before has changed the variables and may have saved a file. Both are put back
        // so that the results belong to this case alone.
        ConfigureFirstCard();
        DeleteFileA((m_folder + "data\\config.cfg").c_str());
        bool result = false;
        m_script = Script();
        ASSERT_TRUE(Run({{Command(ID_START_SETTINGS)}, c.steps, {Command(IDOK)}}, &result)) << c.name;
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(c.adapter, engineCore.vidAdapter.GetInt()) << c.name;
        EXPECT_EQ(c.width, engineCore.vidWidth.GetInt()) << c.name;
        EXPECT_EQ(c.height, engineCore.vidHeight.GetInt()) << c.name;
        EXPECT_EQ(c.format, engineCore.vidBkFormat.GetInt()) << c.name;
        EXPECT_EQ(c.depth, engineCore.vidDsFormat.GetInt()) << c.name;
        EXPECT_EQ(c.vsync, engineCore.vidVSync.GetInt()) << c.name;
        EXPECT_TRUE(ConfigSaved()) << c.name;
    }
}

TEST_F(DialogTest, SetupPictureShownWhenGoodAndLeftOutWhenNot)
{
    CreateDirectoryA("data\\2d", nullptr);
    // 14 bytes of file header, 40 of info header and 48 of pixels make 102. A row of 4 pixels at 3
    // bytes is 12 bytes, already a multiple of 4, so it needs no padding.
    std::vector<unsigned char> bmp(14 + 40 + 4 * 4 * 3, 0x40);
    unsigned char header[54] = {'B', 'M'};
    // The fields are little-endian and their values fit in the low byte: pixel data at 54, info
    // header size 40, 4 x 4 pixels, 1 plane, 24 bits per pixel.
    header[10] = 54;
    header[14] = 40;
    header[18] = 4;
    header[22] = 4;
    header[26] = 1;
    header[28] = 24;
    memcpy(bmp.data(), header, sizeof header);
    FILE* f = fopen("data\\2d\\setupPic.bmp", "wb");
    ASSERT_NE(nullptr, f);
    fwrite(bmp.data(), 1, bmp.size(), f);
    fclose(f);
    bool result = false;
    ASSERT_TRUE(Run({{Command(IDOK)}}, &result));
    f = fopen("data\\2d\\setupPic.bmp", "wb");
    fwrite(bmp.data(), 1, 30, f);  // cut inside the header
    fclose(f);
    // Rewinds the script without clearing it, so pictures gathers one entry from each run: true
    // for the whole file, then false for the cut one.
    m_script.next = 0;
    ASSERT_TRUE(Run({{Command(IDOK)}}, &result));
    EXPECT_EQ((std::vector<bool>{true, false}), m_script.pictures);
}
