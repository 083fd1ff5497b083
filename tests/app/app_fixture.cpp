/*
 * Gives each application test an isolated world: its own folder and config file, scripted sound
 * and CPUID answers, a fake Direct3D 8 and a host window. The fakes write their calls as text into
 * the global soundScript and take their answers from it, so a test changes the scripts before
 * Start and compares the records afterwards. SetUp resets that shared state and installs the
 * fakes; TearDown shuts the application down before it removes them. The log helpers reduce a log
 * file to lines that can be compared.
 */
#include "app_fixture.h"

#include <fstream>
#include <sstream>
#include <string.h>

#include "console.h"
#include "enginecore.h"
#include "logfile.h"

SoundScript soundScript;
CpuScript cpuScript;

namespace {

// Unused arguments are written as zeros, so a recorded GetInfo reads like GetInfo(48,0,0). Tests
// must match the text exactly.
std::string Call(const char* name, long long a = 0, long long b = 0, long long c = 0)
{
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")";
}

uint32_t FakeGetVersion()
{
    soundScript.calls.push_back("GetVersion");
    return soundScript.version;
}

// Each call consumes one scripted result. With results 0 and 1 the first call returns 0, the
// second 1, and later ones 1 because the list is empty.
int FakeInit(int device, uint32_t frequency, uint32_t flags, HWND__*)
{
    soundScript.calls.push_back(Call("Init", device, frequency, flags));
    if (soundScript.initResults.empty())
        return 1;
    int result = soundScript.initResults.front();
    soundScript.initResults.erase(soundScript.initResults.begin());
    return result;
}

int FakeGetInfo(SoundInfo* info)
{
    // Records the size the caller filled in, before the next line overwrites the whole structure.
    soundScript.calls.push_back(Call("GetInfo", info->size));
    *info = soundScript.info;
    // Set after the copy, so the size reported does not depend on the script.
    info->size = 48;
    return 1;
}

int FakeStart()
{
    soundScript.calls.push_back("Start");
    return 1;
}

int FakeStop()
{
    soundScript.calls.push_back("Stop");
    return 1;
}

void FakeFree() { soundScript.calls.push_back("Free"); }

int FakeUpdate()
{
    soundScript.calls.push_back("Update");
    return 1;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Keeps folder names apart when tests in one process share a name.
int folderCounter = 0;

}  // namespace

const SoundApi RECORDING_SOUND = {FakeGetVersion, FakeInit, FakeGetInfo, FakeStart, FakeStop, FakeFree, FakeUpdate};

// regs holds EAX, EBX, ECX and EDX in that order. Leaves other than 0 and 1 return all zeros.
void ScriptedCpuid(unsigned leaf, unsigned regs[4])
{
    // "GenuineTests": EBX, EDX, ECX.
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) {
        memcpy(&regs[1], "Genu", 4);
        memcpy(&regs[3], "ineT", 4);
        memcpy(&regs[2], "ests", 4);
    } else if (leaf == 1) {
        // In leaf 1, EDX bit 23 reports MMX and bit 4 the time stamp counter; with both set the
        // value is 0x00800010.
        regs[3] = (cpuScript.mmx ? 1u << 23 : 0) | (cpuScript.tsc ? 1u << 4 : 0);
    }
}

bool TestApp::OnInit()
{
    calls.push_back("OnInit");
    return initResult;
}

void TestApp::Update()
{
    calls.push_back("Update");
    // The current call is already recorded, so a limit of 1 leaves the loop in the first Update. A
    // limit of 0 never does.
    if (exitAfterUpdates > 0 && Count("Update") >= exitAfterUpdates)
        ExitLoop();
}

int TestApp::Count(const std::string& call) const
{
    int n = 0;
    for (const std::string& c : calls)
        n += c == call;
    return n;
}

// A file that cannot be opened gives an empty list, the same as an empty log.
std::vector<std::string> ReadLog(const char* name)
{
    std::vector<std::string> lines;
    std::ifstream in(name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so the carriage return of each line end is still there.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A stamp is recognised by its separators alone: 12:34:56 Ready becomes Ready. The length
        // test comes first because the indexes reach up to 8.
        bool stamped = line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ';
        lines.push_back(stamped ? line.substr(9) : line);
    }
    return lines;
}

std::vector<std::string> AppLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.compare(0, 5, "d3d: ") != 0 && l.compare(0, 7, "input: ") != 0)
            out.push_back(l);
    return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

void WriteWhole(const char* name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << text;
}

bool FileExists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

HWND CreateHostWindow(int width, int height)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AppTestHost";
    // Fails from the second test on, as the class stays registered; the result is ignored because
    // the existing class serves.
    RegisterClassA(&wc);
    RECT rect = {0, 0, width, height};
    // Grows the rectangle outwards from the wanted client area, so left and top turn negative and
    // the window size has to be taken as differences.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, "AppTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
}

void AppTest::SetUp()
{
    // Saved before the folder changes, so that TearDown can return and the next test's folder is
    // not created inside this one.
    GetCurrentDirectoryA(sizeof previousFolder, previousFolder);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    CreateDirectoryA("runs", nullptr);
    folder = std::string("runs\\") + info->name() + "_" + std::to_string(++folderCounter);
    CreateDirectoryA(folder.c_str(), nullptr);
    // Everything after this uses relative paths, so a failure here must end the set-up before
    // files land in the wrong folder.
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    CreateDirectoryA("data", nullptr);
    WriteWhole("data\\config.cfg", "<config vidWidth=\"640\" vidHeight=\"480\" vidFullScreen=\"0\" vidRefresh=\"0\" "
                                   "codePageName=\"windows-1251\" sndVolume=\"18\" musVolume=\"1\" />");
    soundScript = SoundScript();
    cpuScript = CpuScript();
    SetSoundApi(&RECORDING_SOUND);
    SetCpuidFunction(ScriptedCpuid);
    setup.caps.MaxActiveLights = 8;
    setup.caps.MaxPointSize = 64.0f;
    InstallFakeD3D8(&setup);
    host = CreateHostWindow(640, 480);
    ASSERT_NE(nullptr, host);
    app = new TestApp;
}

void AppTest::TearDown()
{
    // Shutdown has to run while the fakes and the host window still exist, and only if neither
    // Stop nor a failed Init has cleared started.
    if (started)
        app->Shutdown();
    started = false;
    delete app;
    app = nullptr;
    // Without a host the application has a window of its own, which may survive it. The host is
    // excluded because it is destroyed separately below.
    if (engineCore.m_mainWnd && engineCore.m_mainWnd != host && IsWindow(engineCore.m_mainWnd))
        DestroyWindow(engineCore.m_mainWnd);
    engineCore.m_mainWnd = nullptr;
    DestroyWindow(host);
    MSG msg;
    // Messages left in the thread's queue, a WM_QUIT for instance, would otherwise reach the loop
    // of the next test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
    InstallFakeD3D8(nullptr);
    SetSoundApi(nullptr);
    SetCpuidFunction(nullptr);
    SetCurrentDirectoryA(previousFolder);
    // Checked last, when the application has had its chance to release every device and buffer.
    EXPECT_EQ(0, fakeLiveBuffers);
    EXPECT_EQ(0, fakeLiveDevices);
}

bool AppTest::Start(bool external)
{
    started = app->Init(GetModuleHandleA(nullptr), nullptr, "data\\config.cfg", external ? host : nullptr, "log.txt");
    return started;
}

// Reads the log after Shutdown, so its closing lines are included. Clearing started keeps TearDown
// from shutting down a second time.
std::vector<std::string> AppTest::Stop()
{
    if (started)
        app->Shutdown();
    started = false;
    return ReadLog("log.txt");
}
