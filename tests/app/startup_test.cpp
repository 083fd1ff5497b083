// Start-up and shutdown: the order of the log lines on a good start and on
// each failure path, what each failure undoes, and what shutdown saves.
#include "app_fixture.h"

#include "d3d8loader.h"

#include <fstream>
#include <string.h>
#include <iterator>

#include "console.h"
#include "enginecore.h"
#include "logfile.h"

namespace {

// The fixed head of every start: up to the processor check.
const std::vector<std::string> HEAD = {"Log start", "Version : 1002",
                                       "Pack data\\delver.dat: not found, reading loose files only"};

// Compares only the beginning of each line, so paths, names and clock values may differ between
// machines, and further lines may follow. The ASSERT keeps the loop inside the vector, but it
// leaves only this helper: the calling test goes on.
void ExpectPrefixes(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes)
{
    ASSERT_GE(lines.size(), prefixes.size());
    for (size_t i = 0; i < prefixes.size(); ++i)
        EXPECT_EQ(0u, lines[i].find(prefixes[i])) << "line " << i << ": " << lines[i];
}

// The first list is taken by value and extended as a copy, so the shared constants stay unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lines that follow HEAD on a start that gets past the processor check. Most are cut where the
// machine's own value begins; the processor name comes from the scripted cpuid and is therefore
// complete.
const std::vector<std::string> SYSTEM_LINES = {"Path: ",
                                               "Exe: ",
                                               "Windows version: ",
                                               "Computer name: ",
                                               "Cpu: GenuineTests",
                                               "Cpu clock: ~",
                                               "Processor is mmx able",
                                               "SetCodepage -- using codepage 1251 '"};

}  // namespace

// Follows one run from start to shutdown. The expected log joins HEAD, the system lines and the
// sound lines in that order, so moving a start-up step in the application shows up here.
TEST_F(AppTest, GoodStartLogsInOrderAndShutdownSavesAndCloses)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> running = AppLines(ReadLog("log.txt"));
    ExpectPrefixes(running,
                   Concat(Concat(HEAD, SYSTEM_LINES),
                          {"input module was not inited deliberately", "Initializing sound", "Bass was initialized",
                           "DSCAPS_EMULDRIVER = 0", "DSCAPS_CERTIFIED  = 0", "hwsize = 0", "hwfree = 0", "freesam = 0",
                           "free3d = 0", "min/max rate = 0/0", "EAX = 0", "dsver = 0", "latency = 0"}));
    EXPECT_TRUE(HasLine(ReadLog("log.txt"), "d3d: "));
    EXPECT_EQ(std::vector<std::string>{"OnInit"}, app->calls);
    // A start inside the host's window creates no input module, which is what the "not inited
    // deliberately" line reports.
    EXPECT_EQ(nullptr, app->Input());
    EXPECT_EQ(host, engineCore.m_mainWnd);
    // Windowed: the variables follow the real client area.
    EXPECT_EQ(640, engineCore.vidWidth.GetInt());
    EXPECT_EQ(480, engineCore.vidHeight.GetInt());
    // Six dynamic buffers of 3000 vertices: 28-byte screen ones first.
    FakeDevice* fake = LastFakeD3D8()->lastDevice;
    std::vector<uint64_t> lengths;
    for (const FakeCall& c : fake->calls)
        if (c.name == "CreateVertexBuffer")
            lengths.push_back(c.a);
    // 3000 * 28 = 84000 bytes for each screen buffer and 3000 * 24 = 72000 for each world buffer,
    // three of each kind.
    EXPECT_EQ((std::vector<uint64_t>{84000, 84000, 84000, 72000, 72000, 72000}), lengths);
    EXPECT_TRUE(engineCore.consolePtr->HasCommand("videomode"));
    EXPECT_EQ(Console::STATE_CLOSED, engineCore.consolePtr->State());

    // The configuration goes to the start-up folder even when the current
    // folder changed meanwhile.
    DeleteFileA("data\\config.cfg");
    CreateDirectoryA("elsewhere", nullptr);
    SetCurrentDirectoryA("elsewhere");
    std::vector<std::string> lines = Stop();
    // Going back comes before the checks, because their relative paths, log.txt included, are
    // meant from the start-up folder.
    SetCurrentDirectoryA("..");
    lines = AppLines(ReadLog("log.txt"));
    EXPECT_TRUE(FileExists("data\\config.cfg"));
    EXPECT_FALSE(FileExists("elsewhere\\data\\config.cfg"));
    ASSERT_GE(lines.size(), 2u);
    // Sound is stopped while the log is still open, so its line comes just before the closing one.
    EXPECT_EQ("Sound stopped", lines[lines.size() - 2]);
    EXPECT_EQ("Log end", lines.back());
    EXPECT_EQ(nullptr, app->Device());
    EXPECT_EQ(nullptr, logFilePtr);
    EXPECT_EQ((std::vector<std::string>{"OnInit", "OnShutdown"}), app->calls);
    // Only the last two calls matter here: the output is stopped first and the library freed after
    // it.
    std::vector<std::string> sound(soundScript.calls.end() - 2, soundScript.calls.end());
    EXPECT_EQ((std::vector<std::string>{"Stop", "Free"}), sound);
}

// The configuration is read before Direct3D, the sound and the game's OnInit, so a missing file
// leaves all three untouched.
TEST_F(AppTest, MissingConfigStopsRightAfterItsLine)
{
    DeleteFileA("data\\config.cfg");
    EXPECT_FALSE(Start());
    std::vector<std::string> lines = ReadLog("log.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Cannot open cfg: data\\config.cfg", lines.back());
    EXPECT_EQ(nullptr, LastFakeD3D8());
    EXPECT_EQ(nullptr, app->Device());
    EXPECT_TRUE(app->calls.empty());
    EXPECT_TRUE(soundScript.calls.empty());
    // A failed start must not write a configuration of its own in place of the missing one.
    EXPECT_FALSE(FileExists("data\\config.cfg"));
}

// A configuration that cannot be read ends start-up as a failure that the
// program reports (exit code 2); the file stays as it was.
TEST_F(AppTest, UnreadableConfigIsAStartFailureAndStaysAsItIs)
{
    struct Case
    {
        const char* what;
        const char* content;  // null: no file
    } cases[] = {{"missing", nullptr}, {"empty", ""}, {"damaged", "<config vidWidth=\"1024\" vid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.content)
            WriteWhole("data\\config.cfg", c.content);
        else
            DeleteFileA("data\\config.cfg");
        // Each case needs an application that was not started before. The old one is deleted
        // first, because its destruction sets the global appPtr to null.
        delete app;
        app = new TestApp;
        EXPECT_FALSE(Start());
        EXPECT_STREQ("Cannot open cfg: data\\config.cfg", app->StartFailure().text());
        EXPECT_EQ(2, app->StartExitCode());
        std::vector<std::string> lines = ReadLog("log.txt");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("Cannot open cfg: data\\config.cfg", lines.back());
        if (c.content) {
            // Opened as binary so that the comparison sees the exact bytes, without line-end
            // translation.
            std::ifstream in("data\\config.cfg", std::ios::binary);
            std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(c.content, left);
        } else {
            EXPECT_FALSE(FileExists("data\\config.cfg"));
        }
    }
}

// The counterpart of the failures above: an empty text and exit code 0 mean that there is nothing
// to report.
TEST_F(AppTest, AGoodStartHasNoFailureToReport)
{
    ASSERT_TRUE(Start());
    EXPECT_STREQ("", app->StartFailure().text());
    EXPECT_EQ(0, app->StartExitCode());
    Stop();
}

// The processor check comes before the configuration. As the file is deleted too, a start that
// read it first would end with the "Cannot open cfg" line instead of the mmx one.
TEST_F(AppTest, ProcessorWithoutMmxStopsBeforeTheConfiguration)
{
    cpuScript.mmx = false;
    // Without the counter the measured clock is 0, which makes the "~0" line below exact on every
    // machine.
    cpuScript.tsc = false;
    DeleteFileA("data\\config.cfg");  // not even read
    EXPECT_FALSE(Start());
    std::vector<std::string> lines = ReadLog("log.txt");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("Cpu clock: ~0", lines[lines.size() - 2]);
    EXPECT_EQ("Processor should support mmx in order to run this program", lines.back());
}

namespace {
// Stands in for Direct3DCreate8 and returns null, as the real function does when it fails.
IDirect3D8* WINAPI NoDirect3D(UINT) { return nullptr; }
}  // namespace

TEST_F(AppTest, DeviceThatCannotInitialiseIsReleased)
{
    SetDirect3DCreate8(NoDirect3D);
    EXPECT_FALSE(Start());
    std::vector<std::string> lines = AppLines(ReadLog("log.txt"));
    ASSERT_FALSE(lines.empty());
    // This line belongs to a missing Direct3D object; the next test gets past that point and ends
    // with a different line.
    EXPECT_EQ("Cannot create device", lines.back());
    EXPECT_EQ(nullptr, app->Device());
}

TEST_F(AppTest, Direct3DDeviceThatCannotBeCreatedIsReleased)
{
    // Here the Direct3D object exists but refuses to create its device.
    setup.createResult = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(Start());
    std::vector<std::string> lines = AppLines(ReadLog("log.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Cannot initialize 3d", lines.back());
    EXPECT_EQ(nullptr, app->Device());
    // Sound starts only after the device, so no sound call may have been made.
    EXPECT_TRUE(soundScript.calls.empty());
    // The host window belongs to the caller, and a failed start must leave it alone.
    EXPECT_TRUE(IsWindow(host));
}

namespace {
// Refuses the creation of every window of the class "Game".
LRESULT CALLBACK RefuseGameWindow(int code, WPARAM wParam, LPARAM lParam)
{
    // This hook code arrives before a window is created; a nonzero return makes Windows give up
    // the creation, so CreateWindowEx fails.
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        const char* name = create->lpcs->lpszClass;
        // lpszClass may hold a class atom, a number up to 0xFFFF, in place of a string pointer.
        // The range test has to come first, since strcmp on an atom would read from an invalid
        // address.
        if ((uintptr_t)name > 0xFFFF && strcmp(name, "Game") == 0)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST_F(AppTest, WindowThatCannotBeCreatedReleasesTheDevice)
{
    // The hook covers this thread only, so no module handle is needed and windows of other
    // programs are not affected.
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseGameWindow, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    bool started = Start(false);
    // The hook is removed before the first check: a failing ASSERT leaves the test at once and
    // would keep refusing "Game" windows in later tests.
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(started);
    std::vector<std::string> lines = AppLines(ReadLog("log.txt"));
    ASSERT_FALSE(lines.empty());
    // The error number may vary, so only the text before it is compared. The failure text checked
    // below leaves the number out.
    EXPECT_EQ(0u, lines.back().find("Cannot create the window (CreateWindowEx error ")) << lines.back();
    EXPECT_EQ(nullptr, app->Device());
    EXPECT_EQ(0, fakeLiveDevices);
    EXPECT_STREQ("Cannot create the window", app->StartFailure().text());
}

// The game's OnInit fails when everything else is already up, so the start has to undo the most
// here.
TEST_F(AppTest, FailedGameInitUndoesSoundInputAndDevice)
{
    app->initResult = false;
    EXPECT_FALSE(Start());
    std::vector<std::string> lines = AppLines(ReadLog("log.txt"));
    ASSERT_FALSE(lines.empty());
    // "Sound stopped" is the last line and no "Log end" follows, because a failed start leaves the
    // log open.
    EXPECT_EQ("Sound stopped", lines.back());
    EXPECT_EQ(nullptr, app->Device());
    EXPECT_EQ(nullptr, app->Input());
    EXPECT_FALSE(app->IsCreated());
    std::vector<std::string> sound(soundScript.calls.end() - 2, soundScript.calls.end());
    EXPECT_EQ((std::vector<std::string>{"Stop", "Free"}), sound);
}

// Shutdown and a failed game start clear the Application's device pointer
// before the release: whatever runs while the Direct3D device is being
// freed (a crash report, a window message) finds no device instead of a
// half-freed one.
TEST_F(AppTest, DeviceIsNoLongerTheApplicationsWhileItIsReleased)
{
    struct Case
    {
        const char* what;
        bool gameStarts;
    } cases[] = {{"shutdown", true}, {"failed game start", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete app;
        app = new TestApp;
        app->initResult = c.gameStarts;
        int releases = 0;
        RenderDevice* seen = nullptr;
        // Runs in the middle of the release and asks through the global appPtr, the way other code
        // would reach the device.
        setup.onDeviceRelease = [&] {
            ++releases;
            seen = appPtr->Device();
        };
        EXPECT_EQ(c.gameStarts, Start());
        // Also called after the failed start, where the device is already gone; the count below
        // shows that it is not released again.
        Stop();
        // The lambda refers to locals of this loop pass, so it has to be removed before they go
        // out of scope.
        setup.onDeviceRelease = nullptr;
        // seen is null from the beginning, so only the count proves that the callback ran.
        EXPECT_EQ(1, releases);
        EXPECT_EQ(nullptr, seen);
        EXPECT_EQ(nullptr, app->Device());
    }
}

namespace {
// Serves as a recognisable address for the filter that was installed before the application; it
// passes each exception on.
LONG WINAPI OuterFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
}  // namespace

TEST_F(AppTest, FailedInitGetsThePreviousCrashFilterBackOnDestruction)
{
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(OuterFilter);
    DeleteFileA("data\\config.cfg");
    EXPECT_FALSE(Start());
    // Windows hands out the current filter only when another one is set. The check therefore
    // displaces the application's filter, and the next line puts it back before the destructor
    // runs.
    EXPECT_EQ((LPTOP_LEVEL_EXCEPTION_FILTER)Application::ExceptionFilter, SetUnhandledExceptionFilter(OuterFilter));
    SetUnhandledExceptionFilter((LPTOP_LEVEL_EXCEPTION_FILTER)Application::ExceptionFilter);
    delete app;
    app = nullptr;
    // Reads the filter that the destructor restored and, in the same call, gives back the one that
    // was active before the test.
    EXPECT_EQ(OuterFilter, SetUnhandledExceptionFilter(before));
    // The fixture expects an application, so a new one replaces the deleted one.
    app = new TestApp;
}

TEST_F(AppTest, OwnWindowHasTheConfiguredClientSizeAndAnInputModule)
{
    // With false the application creates its own window instead of using the host's, and that
    // brings an input module with it.
    ASSERT_TRUE(Start(false));
    HWND window = engineCore.m_mainWnd;
    ASSERT_NE(nullptr, window);
    EXPECT_NE(host, window);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ("Game", name);
    GetWindowTextA(window, name, sizeof name);
    EXPECT_STREQ("Game", name);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(engineCore.vidWidth.GetInt(), client.right);
    EXPECT_EQ(engineCore.vidHeight.GetInt(), client.bottom);
    EXPECT_EQ(640, client.right);
    EXPECT_EQ(480, client.bottom);
    uint32_t style = (uint32_t)GetWindowLongA(window, GWL_STYLE);
    // The mask joins popup (0x80000000), visible (0x10000000), caption (0xC00000), system menu
    // (0x80000), sizing frame (0x40000) and minimize box (0x20000). Other bits may be set, but the
    // maximize box is checked to be absent.
    EXPECT_EQ(0x90CE0000u, style & 0x90CE0000u);
    EXPECT_EQ(0u, style & WS_MAXIMIZEBOX);
    EXPECT_NE(nullptr, app->Input());
    // The console has to share the application's input module, not own a second one.
    EXPECT_EQ(app->Input(), engineCore.consolePtr->GetInputModule());
    std::vector<std::string> lines = Stop();
    EXPECT_EQ(nullptr, app->Input());
    EXPECT_EQ("Log end", lines.back());
    EXPECT_FALSE(HasLine(lines, "input module was not inited deliberately"));
}

// A window larger than its display: the frame is clipped to the screen, so
// the running program and its device see the smaller client area, but the
// configuration keeps the mode it started with (the one the launcher
// validated): a saved client size would be refused by the next start.
TEST_F(AppTest, ClippedWindowRunsAtItsClientSizeAndSavesTheConfiguredMode)
{
    WriteWhole("data\\config.cfg", "<config vidWidth=\"2048\" vidHeight=\"1536\" vidFullScreen=\"0\" "
                                   "vidRefresh=\"0\" codePageName=\"windows-1251\" />");
    ASSERT_TRUE(Start(false));
    RECT client;
    GetClientRect(engineCore.m_mainWnd, &client);
    // The test needs a display lower than 1536 pixels; on a larger one nothing is clipped and it
    // stops here.
    ASSERT_LT(client.bottom, 1536) << "the test display is expected to be smaller than the window";
    EXPECT_EQ(client.right, engineCore.vidWidth.GetInt());
    EXPECT_EQ(client.bottom, engineCore.vidHeight.GetInt());
    // Shutdown writes the file, so it is read only afterwards. vidHeight holds the smaller client
    // height by now, so the saved 1536 has to come from the mode remembered at start-up.
    Stop();
    std::ifstream in("data\\config.cfg", std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, saved.find("vidWidth=\"2048\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("vidHeight=\"1536\"")) << saved;
}

// Guards the record size: adding a field to Event or widening one can change its layout and fail
// here.
TEST(AppSize, EventRecordsAreFortyBytes)
{
    EXPECT_EQ(40u, sizeof(Event));
}
