// Sound start-up, the video-mode switch and its command, the code page, the
// volumes and the processor clock.
#include "app_fixture.h"

#include "appprivate.h"
#include "console.h"
#include "enginecore.h"

namespace {

// The log lines from the last one that starts with marker on.
std::vector<std::string> LinesFromLast(const std::string& marker)
{
    std::vector<std::string> lines = AppLines(ReadLog("log.txt"));
    // Starting at the end makes a missing marker give an empty vector. Each match overwrites
    // start, so the last one wins and older runs of the same step in the log are skipped.
    size_t start = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, marker.size(), marker) == 0)
            start = i;
    return std::vector<std::string>(lines.begin() + (long)std::min(start, lines.size()), lines.end());
}

// Counts in the recorded events without consuming them, so a test clears app->events first to
// count only its own switches.
int VideoModeEvents(const TestApp* app)
{
    int n = 0;
    for (const Event& e : app->events)
        n += e.type == EVENT_VIDEO_MODE;
    return n;
}

// Empties the application's queue while counting and throws away the other events. A second call
// therefore counts only quits queued since the first, which the tests below rely on.
int QueuedQuits(TestApp* app)
{
    int n = 0;
    Event e;
    while (app->TakeEvent(&e))
        n += e.type == EVENT_QUIT;
    return n;
}

}  // namespace

// Start has already run InitSound once. Each case then scripts the sound library anew, calls
// InitSound again and reads only the log from the last "Initializing sound" line on.
TEST_F(AppTest, SoundStartsOnTheFirstOutputThatOpens)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        uint32_t version;
        // One result for each Init call in turn, so {0, 1} fails the first attempt and lets the
        // second succeed. The attempts go from flags 420 to 416 when 3d is not available, then to
        // device -2 with flags 0. With {0, 0, 0} InitSound still returns true: a program without
        // sound output goes on running.
        std::vector<int> results;
        bool ok;
        const char* line;
        std::vector<std::string> inits;
    } cases[] = {
        {0x50002, {}, false, "BASS version 1.6 was not loaded, incorrect BASS.DLL", {}},
        {0x60001, {1}, true, "Bass was initialized", {"Init(-1,44100,420)"}},
        {0x60001,
         {0, 1},
         true,
         "Bass was opened, but no 3d is available",
         {"Init(-1,44100,420)", "Init(-1,44100,416)"}},
        {0x60001,
         {0, 0, 0},
         true,
         "Bass could not be initialized correctly, switching to no sound",
         {"Init(-1,44100,420)", "Init(-1,44100,416)", "Init(-2,44100,0)"}},
    };
    for (const Case& c : cases) {
        // The recorded calls must be emptied for each case, since the checks below compare the
        // whole list of Init calls and look at the last entries.
        soundScript.calls.clear();
        soundScript.version = c.version;
        soundScript.initResults = c.results;
        soundScript.info = SoundInfo{};
        soundScript.info.flags = 0x20;
        soundScript.info.minrate = 100;
        soundScript.info.maxrate = 48000;
        soundScript.info.eax = 1;
        soundScript.info.dsver = 8;
        soundScript.info.latency = 25;
        soundScript.info.hwfree = 7;
        EXPECT_EQ(c.ok, app->InitSound()) << c.line;
        std::vector<std::string> lines = LinesFromLast("Initializing sound");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(c.line, lines[1]);
        std::vector<std::string> inits;
        for (const std::string& call : soundScript.calls)
            if (call.compare(0, 5, "Init(") == 0)
                inits.push_back(call);
        EXPECT_EQ(c.inits, inits) << c.line;
        // A refused version ends the attempt at once: two log lines, and GetVersion is the only
        // call, so no output is opened with a library of the wrong version.
        if (!c.ok) {
            EXPECT_EQ(2u, lines.size());
            EXPECT_EQ(std::vector<std::string>{"GetVersion"}, soundScript.calls);
            continue;
        }
        // These ten lines follow the heading and the result line. The flags value 0x20 is the
        // DSCAPS_EMULDRIVER bit, so that line shows 1 and DSCAPS_CERTIFIED shows 0; fields left at
        // zero by the reset above are printed as 0.
        EXPECT_EQ((std::vector<std::string>{"DSCAPS_EMULDRIVER = 1", "DSCAPS_CERTIFIED  = 0", "hwsize = 0",
                                            "hwfree = 7", "freesam = 0", "free3d = 0", "min/max rate = 100/48000",
                                            "EAX = 1", "dsver = 8", "latency = 25"}),
                  std::vector<std::string>(lines.begin() + 2, lines.end()));
        // The capabilities are read after the last Init, and Start comes last of all.
        EXPECT_EQ("GetInfo(48,0,0)", soundScript.calls[soundScript.calls.size() - 2]);
        EXPECT_EQ("Start", soundScript.calls.back());
    }
}

// Switches the host window from its 640 x 480 start to 800 x 600 and checks that the variables,
// the window, the device's viewport and the recorded event agree.
TEST_F(AppTest, VideoModeSwitchesSizesTheClientAreaAndReports)
{
    ASSERT_TRUE(Start());
    app->events.clear();
    EXPECT_TRUE(app->SetVideoMode(host, 800, 600, 0, 0));
    EXPECT_EQ(800, engineCore.vidWidth.GetInt());
    EXPECT_EQ(600, engineCore.vidHeight.GetInt());
    EXPECT_EQ(1, VideoModeEvents(app));
    RECT client, window;
    GetClientRect(host, &client);
    GetWindowRect(host, &window);
    // The requested size is that of the client area, not of the outer window, while the outer
    // window's corner goes to the screen origin.
    EXPECT_EQ(800, client.right);
    EXPECT_EQ(600, client.bottom);
    EXPECT_EQ(0, window.left);
    EXPECT_EQ(0, window.top);
    Viewport viewport = {};
    app->Device()->GetViewport(&viewport);
    EXPECT_EQ(800u, viewport.width);
    // The same mode again does nothing and says nothing.
    EXPECT_TRUE(app->SetVideoMode(host, 800, 600, 0, 0));
    EXPECT_EQ(1, VideoModeEvents(app));
    // The depth counter has to return to zero after each switch, whether it worked, was skipped or
    // failed; the failing case below checks the same.
    EXPECT_EQ(0, videoModeDepth);
}

// Drives the switch through scripted Reset results: first one failure, which the previous mode
// recovers from, then nothing but failures.
TEST_F(AppTest, VideoModeFallsBackOnceThenGivesUpWithAQuit)
{
    ASSERT_TRUE(Start());
    app->events.clear();
    Event e;
    // Drops what start-up left in the queue, so that the quit counts below belong to the switches.
    while (app->TakeEvent(&e))
        ;
    // Only the first Reset fails. The switch to 800 x 600 is lost, the fallback to 640 x 480
    // works, and SetVideoMode still returns true although the size asked for was not set.
    setup.resetResults = {D3DERR_INVALIDCALL};
    EXPECT_TRUE(app->SetVideoMode(host, 800, 600, 0, 0));
    EXPECT_EQ(640, engineCore.vidWidth.GetInt());
    EXPECT_EQ(480, engineCore.vidHeight.GetInt());
    std::vector<std::string> lines = LinesFromLast("trying to fallback to previous mode");
    EXPECT_FALSE(lines.empty());
    EXPECT_FALSE(HasLine(lines, "failed to recover"));
    EXPECT_EQ(2, VideoModeEvents(app));  // the fallback and the switch
    EXPECT_EQ(0, QueuedQuits(app));

    app->events.clear();
    // Forty failures are meant to outlast every attempt of the switch, so no fallback can succeed.
    setup.resetResults = std::vector<HRESULT>(40, D3DERR_INVALIDCALL);
    EXPECT_FALSE(app->SetVideoMode(host, 800, 600, 0, 0));
    int fallbacks = 0, failed = 0;
    for (const std::string& l : AppLines(ReadLog("log.txt"))) {
        fallbacks += l == "trying to fallback to previous mode";
        failed += l == "failed to recover";
    }
    // The log holds both scenarios: one fallback line from the first and two from the second. Both
    // "failed to recover" lines belong to the second, since the first was checked to have none.
    EXPECT_EQ(1 + 2, fallbacks);
    EXPECT_EQ(2, failed);
    // The queue was emptied by the earlier count, so these two quits come from the failed switch
    // alone, one for each "failed to recover" line.
    EXPECT_EQ(2, QueuedQuits(app));
    EXPECT_EQ(2, VideoModeEvents(app));
    EXPECT_EQ(0, videoModeDepth);
    // Failures not yet used would otherwise be handed to later Resets.
    setup.resetResults.clear();
}

// The cases run one after another on the same application, so each starts in the mode that the one
// before it left.
TEST_F(AppTest, VideoModeCommandArguments)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* line;
        // Expected values after the command. Left-out optional arguments count as 0, and so do
        // both of them when there is one argument too many: "800 600 1 75 9" gives windowed with
        // refresh 0, not 1 and 75.
        int width, height, fullScreen, refresh;
    } cases[] = {
        {"videomode 800 600", 800, 600, 0, 0},   {"videomode 800 600 1", 800, 600, 1, 0},
        {"videomode 640 480", 640, 480, 0, 0},   {"videomode 800 600 1 75", 800, 600, 1, 75},
        {"videomode 640 480 0", 640, 480, 0, 0}, {"videomode 800 600 1 75 9", 800, 600, 0, 0},
    };
    for (const Case& c : cases) {
        CommandArgs args(c.line);
        app->OnCommand(APP_COMMAND_VIDEO_MODE, args);
        EXPECT_EQ(c.width, engineCore.vidWidth.GetInt()) << c.line;
        EXPECT_EQ(c.height, engineCore.vidHeight.GetInt()) << c.line;
        EXPECT_EQ(c.fullScreen, engineCore.vidFullScreen.GetInt()) << c.line;
        EXPECT_EQ(c.refresh, engineCore.vidRefresh.GetInt()) << c.line;
    }
    // Too few arguments: the usage text, nothing changes.
    app->events.clear();
    CommandArgs shortArgs("videomode 800");
    app->OnCommand(APP_COMMAND_VIDEO_MODE, shortArgs);
    EXPECT_EQ(0, VideoModeEvents(app));
    EXPECT_NE(std::string::npos, std::string(engineCore.consolePtr->GetText().text())
                                     .find("Usage: /videomode <width> <heigth> [<fullscreen> <refresh>]"));
    // 800 is what the last case of the table left behind.
    EXPECT_EQ(800, engineCore.vidWidth.GetInt());
}

// A size the device cannot serve is answered with one line on the console
// and in the log; the mode, the window and the device stay as they were.
TEST_F(AppTest, VideoModeCommandRefusesSizesTheDeviceCannotServe)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* line;
        // The answer shows the numbers as they were parsed, so "wide" appears as 0 and is refused
        // like a zero. 655390 is 10 * 65536 + 30: cut to 16 bits it would be 30 and pass the range
        // check, so the full value has to be compared.
        const char* answer;
    } cases[] = {
        {"videomode 99999 99999 0 0", "videomode 99999 x 99999 refused: sides 1 to 16384"},
        {"videomode 0 480 0 0", "videomode 0 x 480 refused: sides 1 to 16384"},
        {"videomode 640 0", "videomode 640 x 0 refused: sides 1 to 16384"},
        {"videomode -800 600", "videomode -800 x 600 refused: sides 1 to 16384"},
        {"videomode 800 -600 1 75", "videomode 800 x -600 refused: sides 1 to 16384"},
        {"videomode 16385 600", "videomode 16385 x 600 refused: sides 1 to 16384"},
        {"videomode 800 16385 1", "videomode 800 x 16385 refused: sides 1 to 16384"},
        {"videomode 655390 480", "videomode 655390 x 480 refused: sides 1 to 16384"},
        {"videomode wide 480", "videomode 0 x 480 refused: sides 1 to 16384"},
    };
    RECT before;
    GetClientRect(host, &before);
    for (const Case& c : cases) {
        app->events.clear();
        // The console is emptied for each case because its whole text is compared with the single
        // answer line below.
        engineCore.consolePtr->OnCommand(Console::CMD_CLEAR, CommandArgs(""));
        CommandArgs args(c.line);
        app->OnCommand(APP_COMMAND_VIDEO_MODE, args);
        EXPECT_EQ(0, VideoModeEvents(app)) << c.line;
        EXPECT_EQ(640, engineCore.vidWidth.GetInt()) << c.line;
        EXPECT_EQ(480, engineCore.vidHeight.GetInt()) << c.line;
        EXPECT_EQ(0, engineCore.vidFullScreen.GetInt()) << c.line;
        EXPECT_EQ(0, engineCore.vidRefresh.GetInt()) << c.line;
        EXPECT_EQ(std::string(c.answer) + "\n", std::string(engineCore.consolePtr->GetText().text())) << c.line;
        // The vector holds everything from the last "videomode " line to the end of the log, so
        // this also proves that nothing was logged after the refusal.
        EXPECT_EQ(std::vector<std::string>{c.answer}, LinesFromLast("videomode ")) << c.line;
        Viewport viewport = {};
        app->Device()->GetViewport(&viewport);
        EXPECT_EQ(640u, viewport.width) << c.line;
        EXPECT_EQ(480u, viewport.height) << c.line;
        RECT client;
        GetClientRect(host, &client);
        EXPECT_EQ(before.right, client.right) << c.line;
        EXPECT_EQ(before.bottom, client.bottom) << c.line;
    }
    // A refusal is decided before the mode is touched; a size that was tried and failed would have
    // left this line.
    EXPECT_FALSE(HasLine(AppLines(ReadLog("log.txt")), "trying to fallback to previous mode"));
    // The bounds themselves are served.
    for (const char* line : {"videomode 1 1", "videomode 16384 480", "videomode 640 16384"}) {
        app->events.clear();
        CommandArgs args(line);
        app->OnCommand(APP_COMMAND_VIDEO_MODE, args);
        EXPECT_EQ(1, VideoModeEvents(app)) << line;
        // Skips the ten characters of "videomode ", so "videomode 16384 480" is compared as "16384
        // 480" with the two variables joined by a space.
        EXPECT_EQ(std::string(line).substr(10),
                  engineCore.vidWidth.GetString() + std::string(" ") + engineCore.vidHeight.GetString())
            << line;
    }
}

// Both words arrive under the same command number and queue one quit each. The count in between
// empties the queue, so the final 1 belongs to "exit" alone and command number 7 adds nothing.
TEST_F(AppTest, QuitAndExitQueueOneQuitEvent)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(0, QueuedQuits(app));
    CommandArgs quit("quit"), exitArgs("exit");
    app->OnCommand(APP_COMMAND_QUIT, quit);
    EXPECT_EQ(1, QueuedQuits(app));
    app->OnCommand(APP_COMMAND_QUIT, exitArgs);
    app->OnCommand(7, exitArgs);
    EXPECT_EQ(1, QueuedQuits(app));
}

// A page is accepted only when the name has the "windows-" prefix and its number is an installed
// page. "cp1251" fails on the prefix, "windows-9999" on the number, and both fall back to the
// system's ANSI page.
TEST_F(AppTest, CodePageIsTakenOnlyFromWindowsAndAnInstalledNumber)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* name;
        unsigned page;  // 0: the system's ANSI page with the warning
    } cases[] = {
        {"windows-1251", 1251}, {"windows-1252", 1252}, {"", 0}, {"cp1251", 0}, {"windows-0", 0}, {"windows-9999", 0},
    };
    for (const Case& c : cases) {
        engineCore.codePageName.Set(c.name);
        app->SetCodepage();
        std::vector<std::string> lines = LinesFromLast("SetCodepage -- ");
        unsigned expected = c.page ? c.page : GetACP();
        EXPECT_EQ(expected, app->GetCodePage().codePage) << c.name;
        // 1251 and 1252 have one byte per character. The fallback cases expect the same, so they
        // need a system whose ANSI page is single-byte as well.
        EXPECT_EQ(1u, app->GetCodePage().maxCharSize) << c.name;
        // Both messages start with the marker, so a single line here means that the "using
        // codepage" line is the last one and the warning, if there is one, comes before it.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(0u, lines[0].find("SetCodepage -- using codepage " + std::to_string(expected) + " '")) << lines[0];
        std::vector<std::string> all = AppLines(ReadLog("log.txt"));
        std::string warning = std::string("SetCodepage -- code page is not supported : ") + c.name +
                              " forcing ANSI, some chars will be not available";
        // Compares two truths: the warning must be the line before last when the page was refused,
        // and must not be there when it was accepted.
        EXPECT_EQ(c.page == 0, all.size() >= 2 && all[all.size() - 2] == warning) << c.name;
    }
    // engineCore is global, so the last refused name would otherwise stay in it.
    engineCore.codePageName.Set("windows-1251");
}

// The setters work without Start. A value outside the range is stored as the nearest bound: -5
// becomes "0" and 250 becomes "100".
TEST_F(AppTest, VolumesAreClampedIntoZeroToHundred)
{
    struct Case
    {
        int in;
        const char* stored;
    } cases[] = {{-5, "0"}, {250, "100"}, {42, "42"}, {0, "0"}, {100, "100"}};
    for (const Case& c : cases) {
        app->SetMusicVolume(c.in);
        app->SetSoundVolume(c.in);
        EXPECT_STREQ(c.stored, engineCore.musVolume.GetString());
        EXPECT_STREQ(c.stored, engineCore.sndVolume.GetString());
    }
    // The variables live in the global engineCore, so the last case's 100 is not left in them.
    engineCore.sndVolume.Set("18");
    engineCore.musVolume.Set("1");
}

TEST(CpuClock, MeasuresMegahertzOrZeroWithoutTheCounter)
{
    SetCpuidFunction(nullptr);
    uint64_t mhz = MeasureCpuClock(20);
    // The real clock differs between machines, so only a wide plausible range is checked.
    EXPECT_GT(mhz, 100u);
    EXPECT_LT(mhz, 20000u);
    // Without a time stamp counter there is nothing to measure, and the result is 0 instead of a
    // guess.
    cpuScript.tsc = false;
    SetCpuidFunction(ScriptedCpuid);
    EXPECT_EQ(0u, MeasureCpuClock(20));
    SetCpuidFunction(nullptr);
    cpuScript = CpuScript();
    // The largest 64-bit value needs all 20 digits, and zero must still print one digit instead of
    // an empty string.
    EXPECT_EQ("18446744073709551615", std::string(UInt64ToString(~0ull).text()));
    EXPECT_EQ("0", std::string(UInt64ToString(0).text()));
}

TEST_F(AppTest, LogTakesLongLinesWholeAndDropsLinesOnceClosed)
{
    ASSERT_TRUE(Start());
    // The formatted line has 5 + 3000 + 4 = 3009 characters; the " end" after the long part shows
    // whether the tail was cut off.
    std::string longText(3000, 'x');
    app->Logf("long %s end", longText.c_str());
    std::vector<std::string> lines = Stop();
    app->Log("after the end");
    app->Logf("after the end %d", 2);
    EXPECT_TRUE(HasLine(lines, "long " + longText + " end"));
    // Comparing the whole file with the lines read at shutdown proves that neither Log nor Logf
    // added anything afterwards.
    EXPECT_EQ(lines, ReadLog("log.txt"));
    EXPECT_EQ("Log end", lines.back());
}

// The input thread may outlive the Application and log through its callback:
// once the Application is destroyed, both callbacks write nothing.
TEST_F(AppTest, LogCallbacksWriteNothingOnceTheApplicationIsGone)
{
    // A failed start leaves the log open, where a late line could still land.
    DeleteFileA("data\\config.cfg");
    EXPECT_FALSE(Start());
    // Shows that the callback does write while the object lives; without it, the missing lines
    // below would prove nothing.
    Application::InputLogCallback(String("while alive"));
    // Destroyed in place with its storage kept: a callback that still went
    // through the object would find the open log there.
    app->~TestApp();
    EXPECT_EQ(nullptr, appPtr);
    Application::InputLogCallback(String("after the end"));
    Application::DeviceLogCallback(String("after the end"));
    // Builds a new object in the same storage, so that the fixture's pointer refers to a live
    // application again and not to one already destroyed.
    new (app) TestApp;
    std::vector<std::string> lines = ReadLog("log.txt");
    EXPECT_TRUE(HasLine(lines, "input: while alive"));
    EXPECT_FALSE(HasLine(lines, "input: after the end"));
    EXPECT_FALSE(HasLine(lines, "d3d: after the end"));
}
