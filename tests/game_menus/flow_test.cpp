// The level flow on a fixture series, and the splash screens on a fed clock.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effectids.h"
#include "gamelog.h"
#include "inputactions.h"
#include "levelflow.h"
#include "menu.h"
#include "music_fakes.h"
#include "tempfolder.h"

namespace {

// Runs LevelFlow and the splash screens against recording hosts, so the tests read back calls
// instead of looking at a screen. LevelFlow asks its host to load levels, switch modes and post
// messages; the fake notes the requests and answers from plain fields. A level end takes two steps
// here: FinishLevel posts a message, then Deliver hands it back to the flow, which starts a
// countdown that the test feeds by hand. Log lines reach the fixture through a global pointer that
// is set for the length of one test. The splash tests use a clock that moves when the code sleeps.
std::vector<std::string>* flowLog = nullptr;
// The hook is a plain function with no place for a context argument, so it finds the running
// test's list through flowLog. With a null flowLog the line is dropped.
void KeepFlowLine(const char* line)
{
    if (flowLog) {
        flowLog->push_back(line);
    }
}

struct SpawnedEffect
{
    int effect;
    float x, y, z, scale;
};

// Stands in for the Game on the far side of LevelFlow. It decides nothing by itself: a test sets
// files, levelMusic, hiscoreAbove or unreadRules first and reads the recorded lists and counters
// afterwards.
class FakeFlowHost : public FlowHost
{
public:
    explicit FakeFlowHost(GameMusic& music) : music(music) {}
    // Borrowed, not owned: the GameMusic has to outlive this host.
    GameMusic& music;
    // The level files that "exist". Level loading is answered from this set and never touches the
    // disk.
    std::set<std::string> files;
    std::vector<std::string> loaded;
    std::string levelMusic = "tune1.mod";
    std::vector<int> modes;
    std::vector<int> pages;
    std::vector<SpawnedEffect> effects;
    std::vector<int> posted;
    int cleaned = 0, underwaterResets = 0, nameEntries = 0, shakesCleared = 0;
    // The comparison is strict: 1500 qualifies, 700 does not, and neither would exactly 1000.
    int hiscoreAbove = 1000;  // scores above this qualify

    bool LoadLevelFile(const String& file) override
    {
        // Noted before the answer is known, so failed attempts appear in loaded too.
        loaded.push_back(file.text());
        return files.count(file.text()) != 0;
    }
    void ModeAction(int action) override { modes.push_back(action); }
    void ResetUnderwaterEffects() override
    {
        ++underwaterResets;
        // Gives the music an ambient loop at level start, so that tests have a channel whose start
        // and stop they can check.
        music.SetAmbientSample(0x55);
    }
    String LevelMusic() const override { return String(levelMusic.c_str()); }
    GameMusic& Music() override { return music; }
    void ShowLevelScreenPage(int page) override { pages.push_back(page); }
    void SpawnEffect(int effect, float x, float y, float z, float scale) override
    {
        effects.push_back({effect, x, y, z, scale});
    }
    float WallsScale() const override { return 0.5f; }
    void CleanLevel() override { ++cleaned; }
    bool IsHiscore(int score) const override { return score > hiscoreAbove; }
    void StartNameEntry() override { ++nameEntries; }
    // Keeps the message number and drops both parameters. Nothing is dispatched from here, so a
    // posted level end has no effect until Deliver runs.
    void PostGameMessage(int message, intptr_t, intptr_t) override { posted.push_back(message); }
    void ClearCameraShake() override { ++shakesCleared; }
    String UnreadRules() const override { return String(unreadRules.c_str()); }
    void ShowMenuNotice(const String& text) override { notices.push_back(text.empty() ? "" : text.text()); }

    // Empty means the rules were read. Otherwise it holds the path of the file that failed, which
    // the flow puts into its notice.
    std::string unreadRules;
    std::vector<std::string> notices;
};

const char* const SERIES = "fixture\\level";

// Wires a real LevelFlow and a real GameMusic to fakes. The working directory and the log hook are
// shared by the whole process, so SetUp takes them and TearDown gives them back.
class FlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Create("flow"));
        // The music file is named without a folder, so the temporary folder must be the current
        // one before tune1.mod is written and later loaded.
        ASSERT_TRUE(folder.Enter());
        ASSERT_TRUE(WriteWholeFile("tune1.mod", "MOD!first"));
        // Level 0 becomes "fixture\level0.xml", and so on. Levels 2 and 7 are left out on purpose:
        // the tests of failed loads depend on the gap.
        for (int level : {0, 1, 44, 49}) {
            host.files.insert(std::string(SERIES) + std::to_string(level) + ".xml");
        }
        // Set before the hook is installed, so that no line logged from then on is lost.
        flowLog = &lines;
        SetGameLogHook(KeepFlowLine);
    }
    void TearDown() override
    {
        // Unhooked first, then the pointer is cleared, because lines dies with the fixture and a
        // later log call must not write to it.
        SetGameLogHook(nullptr);
        flowLog = nullptr;
        folder.Leave();
    }
    // Delivers the level-end message FinishLevel posted, as the Game does.
    void Deliver()
    {
        // A failed ASSERT leaves this helper alone, not the calling test, but it does keep back()
        // from running on an empty vector, which would be undefined.
        ASSERT_FALSE(host.posted.empty());
        int message = host.posted.back();
        // Removed before the flow is called, so that a message posted by the handler would stay in
        // the list instead of being popped by mistake.
        host.posted.pop_back();
        // Two outcomes are told apart: what is not a lost level counts as a completed one.
        if (message == MSG_LEVEL_LOST) {
            flow.LevelLost(0);
        } else {
            flow.LevelComplete(0);
        }
    }
    TempFolder folder;
    std::vector<std::string> lines;
    // The order of the members from here on matters. music refers to bass and the music state,
    // host to music, and flow to host and its own state; C++ builds them from top to bottom and
    // destroys them in reverse.
    FakeBass bass;
    MusicStateStore musicStore;
    GameMusic music{bass, musicStore.State()};
    FakeFlowHost host{music};
    FlowStateStore store;
    LevelFlow flow{host, store.State()};
};

TEST_F(FlowTest, LevelFileNames)
{
    EXPECT_STREQ("data\\levels\\level3.xml", LevelFileName("data\\levels\\level", 3).text());
    // A level of -1 adds no number, just the extension, which is how a single custom level is
    // named.
    EXPECT_STREQ("data\\levels\\custom.xml", LevelFileName("data\\levels\\custom", -1).text());
}

TEST_F(FlowTest, NewGameIntroAndPlay)
{
    flow.StartGame(SERIES, 0);
    EXPECT_EQ(std::vector<std::string>{"fixture\\level0.xml"}, host.loaded);
    EXPECT_TRUE(flow.Running());
    EXPECT_EQ(10, flow.Lives());
    EXPECT_EQ(0, flow.Score());
    EXPECT_EQ(std::vector<int>{ACTION_LEVEL_SCREEN}, host.modes);
    EXPECT_EQ(std::vector<int>{PAGE_LEVEL_INTRO}, host.pages);
    EXPECT_EQ(1, host.underwaterResets);
    EXPECT_STREQ("tune1.mod", music.CurrentName().text());
    // The full 2000 ms remain because nothing in this test advances the music.
    EXPECT_EQ(2000, music.FadeRemaining());
    EXPECT_EQ(1, bass.Count("MusicPlay"));
    // The loop was started inside ResetUnderwaterEffects, so a flow that stopped the ambient
    // sample after that call would fail here.
    EXPECT_NE(0u, music.AmbientChannel());
    flow.StartPlay();
    EXPECT_EQ(ACTION_PLAY, host.modes.back());
    EXPECT_EQ(1, host.shakesCleared);
    flow.ResumePlay();
    EXPECT_EQ(ACTION_PLAY, host.modes.back());
    // Still 1: starting to play clears the camera shake, while resuming leaves a running shake as
    // it was.
    EXPECT_EQ(1, host.shakesCleared);
}

TEST_F(FlowTest, CompletedLevelGoesOnAfterTenSecondsOrPressFire)
{
    flow.StartGame(SERIES, 0);
    flow.SetScore(700);
    flow.SetLives(7);
    flow.FinishLevel(true);
    // FinishLevel merely posts. The effect, the page and the countdown follow when the message is
    // delivered.
    EXPECT_EQ(std::vector<int>{MSG_LEVEL_COMPLETE}, host.posted);
    Deliver();
    ASSERT_EQ(1u, host.effects.size());
    EXPECT_EQ(EFFECT_LEVEL_COMPLETE, host.effects[0].effect);
    EXPECT_FLOAT_EQ(50, host.effects[0].x);
    EXPECT_FLOAT_EQ(50, host.effects[0].y);
    EXPECT_FLOAT_EQ(50, host.effects[0].z);
    EXPECT_EQ(MSG_LEVEL_COMPLETE, flow.PendingEnd());
    EXPECT_EQ(PAGE_LEVEL_COMPLETED, host.pages.back());
    // The music fades to silence over the same 10000 ms that the countdown takes.
    EXPECT_EQ(10000, music.FadeRemaining());
    EXPECT_EQ(0, music.FadeEnd());
    // 9999 of 10000 ms leaves 1 ms, so no second load may have happened yet; the update of 1 ms
    // after it reaches zero and moves on.
    flow.UpdateCountdown(9999);
    EXPECT_EQ(1u, host.loaded.size());
    flow.UpdateCountdown(1);
    EXPECT_EQ(1, host.cleaned);
    EXPECT_EQ(1, flow.Level());
    EXPECT_EQ("fixture\\level1.xml", host.loaded.back());
    EXPECT_EQ(PAGE_LEVEL_INTRO, host.pages.back());
    EXPECT_EQ(0, flow.PendingEnd());
    // Score and lives carry over to the next level, unlike a StartGame, which resets both.
    EXPECT_EQ(700, flow.Score());
    EXPECT_EQ(7, flow.Lives());
    // The same music goes on: loaded once, faded in and played again.
    EXPECT_EQ(1, bass.Count("MusicLoad"));
    EXPECT_EQ(2000, music.FadeRemaining());

    // "Press Fire" sets the countdown to 1 ms: the next update ends it.
    flow.FinishLevel(true);
    Deliver();
    flow.SetCountdown(1);
    // A 16 ms frame overshoots the 1 ms that is left; passing below zero has to end the countdown
    // just as reaching it does.
    flow.UpdateCountdown(16);
    // The level number has already advanced when the load fails.
    EXPECT_EQ(2, flow.Level());
    // Level 2 is missing: the game ends on the main page, no Resume.
    EXPECT_EQ(std::vector<std::string>{"Cannot load level: fixture\\level2.xml"}, lines);
    EXPECT_FALSE(flow.Running());
    EXPECT_EQ(ACTION_MENU, host.modes.back());
    EXPECT_EQ(0, flow.PendingEnd());
    EXPECT_EQ(700, flow.FinalScore());
    // 700 is not above the host's limit of 1000, so this score would not qualify in any case.
    EXPECT_EQ(0, host.nameEntries);
}

TEST_F(FlowTest, LastLifeLostEndsTheGame)
{
    flow.StartGame(SERIES, 1);
    flow.SetScore(1500);
    // The flow still holds ten lives here. FinishLevel(false) ends the game without looking at
    // them, so the caller decides when the last life is gone.
    flow.FinishLevel(false);
    EXPECT_EQ(std::vector<int>{MSG_LEVEL_LOST}, host.posted);
    Deliver();
    // The game stops running as soon as the message is handled, ten seconds before the menu
    // appears.
    EXPECT_FALSE(flow.Running());
    EXPECT_FALSE(flow.Completed());
    EXPECT_EQ(EFFECT_LEVEL_LOST, host.effects.back().effect);
    EXPECT_EQ(PAGE_GAME_END, host.pages.back());
    EXPECT_EQ(ACTION_LEVEL_SCREEN, host.modes.back());
    EXPECT_EQ(10000, flow.Countdown());
    flow.UpdateCountdown(10000);
    EXPECT_EQ(1500, flow.FinalScore());
    EXPECT_EQ(1, host.cleaned);
    EXPECT_EQ(ACTION_MENU, host.modes.back());
    EXPECT_EQ(0, flow.PendingEnd());
    // 1500 is above 1000, so the name entry is started once, at the end of the countdown.
    EXPECT_EQ(1, host.nameEntries);
    EXPECT_EQ(0u, music.AmbientChannel());
}

TEST_F(FlowTest, LevelFortyNineCompletesTheGameEitherWay)
{
    for (bool won : {true, false}) {
        // The comparison below wants exactly the one message of this round. The second round also
        // checks that a game starts from the completed state the first one left.
        host.posted.clear();
        flow.StartGame(SERIES, 49);
        flow.FinishLevel(won);
        // Level 49 posts the "lost" message even when it was won, because that is the path that
        // leads to the game end page; Completed() carries the difference.
        EXPECT_EQ(std::vector<int>{MSG_LEVEL_LOST}, host.posted) << won;
        EXPECT_TRUE(flow.Completed());
        Deliver();
        EXPECT_EQ(PAGE_GAME_END, host.pages.back());
        flow.UpdateCountdown(10000);
        EXPECT_EQ(ACTION_MENU, host.modes.back());
        // The number stays at 49: no level 50 is tried.
        EXPECT_EQ(49, flow.Level());
        EXPECT_TRUE(flow.Completed());  // the main menu shows the picture
    }
}

TEST_F(FlowTest, PasswordStartsItsLevelAfresh)
{
    flow.StartGame(SERIES, 0);
    flow.SetScore(900);
    flow.SetLives(2);
    // Read before the second StartGame, which sets the ambient sample anew and may replace the
    // handle.
    int ambient = (int)music.AmbientChannel();
    // A password during a game: the level before stops its loops.
    flow.StartGame(SERIES, 44);
    EXPECT_EQ("fixture\\level44.xml", host.loaded.back());
    EXPECT_EQ(10, flow.Lives());
    EXPECT_EQ(0, flow.Score());
    EXPECT_EQ(44, flow.Level());
    bool stopped = false;
    // Searches the whole call log for a stop of the old handle. When in the sequence it happened
    // is not checked.
    for (const BassCall& c : bass.calls) {
        stopped |= c.call == "ChannelStop" && (int)c.handle == ambient;
    }
    EXPECT_TRUE(stopped);
}

TEST_F(FlowTest, AStartThatFailsToLoadEndsInTheMenu)
{
    flow.StartGame(SERIES, 7);
    EXPECT_EQ(std::vector<std::string>{"Cannot load level: fixture\\level7.xml"}, lines);
    EXPECT_FALSE(flow.Running());
    // One mode change in total: the level screen is not entered before the load has succeeded.
    EXPECT_EQ(std::vector<int>{ACTION_MENU}, host.modes);
    EXPECT_TRUE(host.pages.empty());
    EXPECT_EQ(0, host.nameEntries);
    // The main page says which level could not be loaded; the next level
    // that starts takes the line away.
    EXPECT_EQ(std::vector<std::string>{"Cannot load level fixture\\level7.xml"}, host.notices);
    flow.StartGame(SERIES, 0);
    EXPECT_TRUE(flow.Running());
    ASSERT_FALSE(host.notices.empty());
    // An empty notice is how the flow takes the old line off the main page.
    EXPECT_EQ("", host.notices.back());
}

// Rules that could not be read start no level: the main page says so, and
// the rules' own loader has written the log line.
TEST_F(FlowTest, NoLevelStartsWithoutRules)
{
    host.unreadRules = "data\\rules.xml";
    flow.StartGame(SERIES, 0);
    // Loading a single file directly goes through the same check as StartGame.
    flow.LoadLevel(String("fixture\\level"), -1);
    // Refused before the host is asked, so not even an attempt is recorded.
    EXPECT_TRUE(host.loaded.empty());
    EXPECT_FALSE(flow.Running());
    EXPECT_EQ((std::vector<int>{ACTION_MENU, ACTION_MENU}), host.modes);
    EXPECT_TRUE(host.pages.empty());
    EXPECT_TRUE(lines.empty());
    // One notice for either attempt, matching the two switches to the menu above.
    ASSERT_EQ(2u, host.notices.size());
    EXPECT_EQ("Cannot play: data\\rules.xml could not be read", host.notices[0]);
}

// Runs the splash loop without waiting. Time moves inside Sleep alone, so a loop that stopped
// sleeping would never end here.
class FedSplash : public SplashHost
{
public:
    // Starts away from zero, so that code taking the clock's reading for the time elapsed would
    // show.
    unsigned clock = 5000;
    int sleeps = 0;
    // Negative means no quit. Otherwise that many pumps succeed and the next one reports the quit:
    // with 3, the fourth.
    int quitAfterPumps = -1;
    int pumps = 0;
    bool deviceOk = true;
    int states = 0, frames = 0;
    struct Quad
    {
        int picture;
        float x0, y0, x1, y1;
        uint32_t colour;
        bool additive;
    };
    std::vector<Quad> quads;

    unsigned RefreshNowMs() override { return clock; }
    void Sleep(int ms) override
    {
        ++sleeps;
        clock += (unsigned)ms;
    }
    // With a negative limit the first test settles it and pumps is not counted up.
    bool PumpMessages() override { return quitAfterPumps < 0 || ++pumps <= quitAfterPumps; }
    void SetSplashStates() override { ++states; }
    bool BeginFrame() override { return deviceOk; }
    void DrawQuad(int picture, float x0, float y0, float x1, float y1, uint32_t colour, bool additive) override
    {
        quads.push_back({picture, x0, y0, x1, y1, colour, additive});
    }
    void EndFrame() override { ++frames; }
};

TEST(SplashTest, TwoScreensOfFourSecondsWithFades)
{
    FedSplash host;
    RunSplashScreens(host, 11, 12, 13);
    EXPECT_EQ(1, host.states);
    // 8000 ms in 160 sleeps makes 50 ms a step, or 80 frames for a screen of 4000 ms.
    EXPECT_EQ(160, host.sleeps);
    EXPECT_EQ(8000u, host.clock - 5000);
    // Two quads a frame: the screen's own picture at even indices, the additive one at odd
    // indices. Frame f of the first screen therefore starts at 2 * f.
    ASSERT_EQ(320u, host.quads.size());
    const FedSplash::Quad& first = host.quads[0];
    EXPECT_EQ(11, first.picture);
    // The rectangle is 512 by 32 around the point 512, 384: 512 - 256 = 256 and 384 - 16 = 368.
    EXPECT_FLOAT_EQ(256, first.x0);
    EXPECT_FLOAT_EQ(368, first.y0);
    EXPECT_FLOAT_EQ(768, first.x1);
    EXPECT_FLOAT_EQ(400, first.y1);
    EXPECT_EQ(0x00FFFFFFu, first.colour);  // e = 0
    EXPECT_EQ(13, host.quads[1].picture);
    EXPECT_TRUE(host.quads[1].additive);
    EXPECT_FLOAT_EQ(768, host.quads[1].x0);
    EXPECT_FLOAT_EQ(736, host.quads[1].y0);
    // e = 400: half way in; e = 2000: full; e = 3950: nearly out.
    EXPECT_EQ((uint32_t)(int)(0.5f * 255) << 24 | 0xFFFFFF, host.quads[2 * 8].colour);
    // Frame 40 is at 40 * 50 = 2000 ms, between the two 800 ms fades, so alpha is full.
    EXPECT_EQ(0xFFFFFFFFu, host.quads[2 * 40].colour);
    // Frame 79 has 50 ms left of 4000: 50 / 800 * 255 = 15.9, cut to 15.
    EXPECT_EQ((uint32_t)(int)(50.0f / 800 * 255) << 24 | 0xFFFFFF, host.quads[2 * 79].colour);
    // 80 frames of two quads fill indices 0 to 159, so 160 opens the second screen.
    const FedSplash::Quad& second = host.quads[160];
    EXPECT_EQ(12, second.picture);
    EXPECT_FLOAT_EQ(448, second.x0);
    EXPECT_FLOAT_EQ(376, second.y0);
}

TEST(SplashTest, NoPicturesOrDeviceStillTakeTheTimeAndQuitEndsAtOnce)
{
    FedSplash host;
    host.deviceOk = false;
    RunSplashScreens(host, -1, -1, -1);
    EXPECT_EQ(8000u, host.clock - 5000);
    // A frame that could not begin must not be ended either, yet the time above still passes in
    // full.
    EXPECT_EQ(0, host.frames);

    FedSplash quitting;
    quitting.quitAfterPumps = 3;
    RunSplashScreens(quitting, 1, 2, 3);
    // The fourth step sleeps, then its pump reports the quit before a frame is drawn: four sleeps,
    // three frames, and no second screen.
    EXPECT_EQ(4, quitting.sleeps);
    EXPECT_EQ(3, quitting.frames);

    FedSplash none;
    // With a length of 0 the call returns true, as after a normal end, without a single sleep.
    EXPECT_TRUE(ShowSplash(none, 1, 2, 10, 10, 0, 800));
    EXPECT_EQ(0, none.sleeps);
    EXPECT_FLOAT_EQ(0.0f, SplashAlpha(0, 4000, 800));
    // At 3200 ms exactly 800 remain, the last moment of full alpha before the fade out.
    EXPECT_FLOAT_EQ(1.0f, SplashAlpha(3200, 4000, 800));
    EXPECT_FLOAT_EQ(0.0f, SplashAlpha(4000, 4000, 800));
}

}  // namespace
