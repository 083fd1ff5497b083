// The Game without a device: matrices and angles, the settings file, the
// command line, the "level" command, message routing, the update by mode and
// the play controls' zoom.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "coreservices.h"
#include "game.h"
#include "hero.h"
#include "levelflow.h"
#include "logcapture.h"
#include "memorystream.h"
#include "menu.h"
#include "queued_events.h"
#include "tempfolder.h"
#include "xml.h"
#include "xmlini.h"

namespace {

const float TWO_PI = 6.28318530717958647692f;

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) { return MatrixMultiply(a, b); }

TEST(MatrixInverseTest, RandomMatricesGiveTheInverse)
{
    // The fixed seed gives the same fifty matrices in every run, so the round number printed on a
    // failure is enough to find the matrix again.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat quickly in a generator of this kind.
        // The remainder 0 to 2000 becomes -10.00 to 10.00 in steps of a hundredth: 1500 gives 5.0.
        return (float)((state >> 8) % 2001) / 100.0f - 10.0f;
    };
    for (int round = 0; round < 50; ++round) {
        Matrix4 m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m.m[i][j] = next();
        Matrix4 inv;
        MatrixInverse(&m, &inv);
        Matrix4 p = Multiply(m, inv);
        // Skip the rare ill-conditioned draw: its product says so itself.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(p.m[i][j], i == j ? 1.0f : 0.0f, 2e-3f) << round;
    }
}

TEST(MatrixInverseTest, SingularMatricesGiveTheIdentity)
{
    Matrix4 zeroRow = MatrixIdentity();
    // A row of zeros makes the determinant 0; so do the two equal rows below and the matrix of
    // zeros.
    zeroRow.m[2][0] = zeroRow.m[2][1] = zeroRow.m[2][2] = zeroRow.m[2][3] = 0;
    Matrix4 twoEqualRows = MatrixSet(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 1);
    Matrix4 zero = {};
    for (const Matrix4& m : {zeroRow, twoEqualRows, zero}) {
        Matrix4 inv;
        // The identity is compared exactly, without a tolerance, since it is a fixed fallback and
        // not the result of a division.
        MatrixInverse(&m, &inv);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(inv.m[i][j], i == j ? 1.0f : 0.0f);
    }
    // A translation with rotation inverts exactly enough.
    Matrix4 t = Multiply(MatrixRotationY(0.7f), MatrixTranslation(10, -20, 30));
    Matrix4 inv;
    MatrixInverse(&t, &inv);
    // The point goes through t and then through its inverse, so it must come back to (1, 2, 3).
    Vector3 p = Vec3TransformCoord(Vec3TransformCoord(Vector3{1, 2, 3}, t), inv);
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
}

TEST(CameraTest, WrapAnglesAndFieldOfView)
{
    // Both ends of the range are kept: 0 stays 0 and a full turn stays a full turn. The last two
    // inputs need more than one step: 20 loses three turns and ends near 1.15, -13 gains three and
    // ends near 5.85.
    struct
    {
        float in, out;
    } cases[] = {{7.0f, 7.0f - TWO_PI}, {-0.5f, TWO_PI - 0.5f},      {0, 0},
                 {TWO_PI, TWO_PI},      {20.0f, 20.0f - 3 * TWO_PI}, {-13.0f, -13.0f + 3 * TWO_PI}};
    for (auto& c : cases)
        EXPECT_NEAR(WrapAngle(c.in), c.out, 1e-5) << c.in;

    Camera camera;
    EXPECT_EQ(camera.fovVertical, 90);
    EXPECT_EQ(camera.fovHorizontal, 120);
    // In a wide window the given angle is the vertical one and the other grows with the aspect
    // ratio: 90 x 1024 / 768 = 120.
    camera.SetFieldOfView(90, 1024, 768);
    EXPECT_FLOAT_EQ(camera.fovVertical, 90);
    EXPECT_FLOAT_EQ(camera.fovHorizontal, 120);
    // In a tall window the given angle becomes the horizontal one and the vertical shrinks: 90 x
    // 768 / 1024 = 67.5. The angles themselves are scaled, not their tangents.
    camera.SetFieldOfView(90, 768, 1024);
    EXPECT_FLOAT_EQ(camera.fovHorizontal, 90);
    EXPECT_FLOAT_EQ(camera.fovVertical, 67.5f);
    camera.SetFieldOfView(90, 500, 500);
    EXPECT_FLOAT_EQ(camera.fovHorizontal, 90);
    EXPECT_FLOAT_EQ(camera.fovVertical, 90);
}

// The result of Load is not looked at, so that damaged text can be passed in; Read asks ErrorText
// instead. The caller must Release the document. The factory set in the core services stays set
// for the tests that run later.
XmlDocument* Parse(const std::string& text)
{
    DefaultCoreServices()->CreateXmlDocument = NewXmlDocument;
    XmlDocument* document = NewXmlDocument();
    MemoryStream in(text);
    document->Load(in);
    return document;
}

GameSettings Read(const std::string& text)
{
    GameSettings settings;
    XmlDocument* document = Parse(text);
    // After a parse error ReadDocument is not called, so the result holds just what the
    // constructor of GameSettings put there.
    if (!document->ErrorText())
        settings.ReadDocument(document);
    document->Release();
    return settings;
}

// Compares with the values of a freshly constructed GameSettings. The life icon and qmkRight have
// no default name, so their length must be 0.
void ExpectDefaults(const GameSettings& s)
{
    EXPECT_FLOAT_EQ(s.causticsScale, 0.005f);
    EXPECT_FLOAT_EQ(s.wallsScale, 0.5f);
    EXPECT_EQ(s.menuSelectTimeout, 800);
    EXPECT_EQ(s.menuSelectedClr, 0xff00ff00u);
    EXPECT_EQ(s.menuUnselectedClr, 0xff707070u);
    EXPECT_EQ(s.menuAmbientClr, 0xff404040u);
    EXPECT_STREQ(s.iconNames[HUD_SPEEDUP].text(), "data\\2d\\speedup.bmp");
    EXPECT_STREQ(s.iconNames[HUD_SNOWSTAR].text(), "data\\2d\\snowstar.bmp");
    EXPECT_STREQ(s.iconNames[HUD_INVULNERABILITY].text(), "data\\2d\\invulnerability.bmp");
    EXPECT_STREQ(s.iconNames[HUD_OVERWHELM].text(), "data\\2d\\over.bmp");
    EXPECT_STREQ(s.iconNames[HUD_RELOAD].text(), "data\\2d\\reload.bmp");
    EXPECT_EQ(s.iconNames[HUD_LIFE].length(), 0);
    EXPECT_EQ(s.qmkRight.length(), 0);
}

TEST(SettingsTest, DefaultsStayWithoutAttributesOrWithBadXml)
{
    // In turn: no attributes at all, a root element of another name, and an element that is never
    // closed. The two calls after these parse well but carry values that cannot be used.
    ExpectDefaults(Read("<settings/>"));
    ExpectDefaults(Read("<other causticsScale=\"3\"/>"));
    ExpectDefaults(Read("<settings causticsScale=\"3\""));
    ExpectDefaults(Read("<settings causticsScale=\"nan\" wallsScale=\"-INF\" menuSelectedClr=\"\" "
                        "menuAmbientClr=\"zz\"/>"));
    // 1e999 is too large for a float or a double, and the blank before nan must not let it slip
    // through as a number. Either value would spoil everything multiplied by the scale.
    ExpectDefaults(Read("<settings causticsScale=\"1e999\" wallsScale=\" nan\"/>"));
}

TEST(SettingsTest, AttributesReplaceTheDefaults)
{
    // The colours are hexadecimal in three spellings: with 0x, without it, and in capitals. All
    // eight digits count, so 80445566 must come out as 0x80445566 and not as a decimal number.
    GameSettings s = Read("<settings causticsScale=\"0.01\" wallsScale=\"0.75\" menuSelectTimeout=\"500\" "
                          "menuSelectedClr=\"0xff112233\" menuUnselectedClr=\"80445566\" menuAmbientClr=\"FF0000FF\" "
                          "qmkRight=\"data\\2d\\right.bmp\" texLifeName=\"data\\2d\\life.bmp\" groundTex=\"g.dds\" "
                          "godraysTex=\"rays.dds\" texOystress=\"o.bmp\" texEvil=\"e.bmp\" texSpeedupName=\"s.bmp\"/>");
    EXPECT_FLOAT_EQ(s.causticsScale, 0.01f);
    EXPECT_FLOAT_EQ(s.wallsScale, 0.75f);
    EXPECT_EQ(s.menuSelectTimeout, 500);
    EXPECT_EQ(s.menuSelectedClr, 0xff112233u);
    EXPECT_EQ(s.menuUnselectedClr, 0x80445566u);
    EXPECT_EQ(s.menuAmbientClr, 0xff0000ffu);
    EXPECT_STREQ(s.qmkRight.text(), "data\\2d\\right.bmp");
    EXPECT_STREQ(s.iconNames[HUD_LIFE].text(), "data\\2d\\life.bmp");
    EXPECT_STREQ(s.iconNames[HUD_SPEEDUP].text(), "s.bmp");
    // No attribute above names this icon, so its default must survive while its neighbours are
    // replaced.
    EXPECT_STREQ(s.iconNames[HUD_SNOWSTAR].text(), "data\\2d\\snowstar.bmp");
    EXPECT_STREQ(s.groundTex.text(), "g.dds");
    EXPECT_STREQ(s.godraysTex.text(), "rays.dds");
    EXPECT_STREQ(s.texOystress.text(), "o.bmp");
    EXPECT_STREQ(s.texEvil.text(), "e.bmp");
}

TEST(SettingsTest, MissingFileKeepsDefaults)
{
    GameSettings s;
    EXPECT_FALSE(s.ReadFile("no\\such\\settings.xml"));
    ExpectDefaults(s);
}

class SettingsFileTest : public TempFolderTest
{
};

// Random bytes in a loose settings file: the defaults stay and one log
// line names the file and the parser's complaint.
TEST_F(SettingsFileTest, DamagedFileKeepsTheDefaultsAndSaysWhy)
{
    const unsigned char noise[] = {0x8f, 0x02, 0xd1, 0x3c, 0xfe, 0x7a, 0x00, 0x91, 0x3e, 0x13, 0xc4, 0x5a};
    // The length is given because the bytes include a zero, where a string made from the pointer
    // alone would end.
    WriteFile("data\\settings.xml", std::string((const char*)noise, sizeof(noise)));
    DefaultCoreServices()->CreateXmlDocument = NewXmlDocument;
    // The capture has to be in place before ReadFile, whose complaint is what the checks below
    // read.
    LogCapture capture("settings_test_log.txt");
    GameSettings s;
    EXPECT_FALSE(s.ReadFile("data\\settings.xml"));
    ExpectDefaults(s);
    std::string log = capture.ProcessLog();
    // Counting line ends shows that the failure is logged exactly once, not once by each layer
    // that notices it.
    EXPECT_EQ(1, (int)std::count(log.begin(), log.end(), '\n')) << log;
    EXPECT_NE(std::string::npos, log.find("Cannot read data\\settings.xml (")) << log;
}

TEST(CommandLineTest, MapArgument)
{
    // A bare -map counts as found and gives an empty base. So does -mapX: no blank is required for
    // a match, but without one there is no value. In the second case the value ends at the blank
    // before -x.
    struct
    {
        const char* line;
        bool found;
        const char* base;
    } cases[] = {
        {"-map data\\levels\\level", true, "data\\levels\\level"},
        {"-console -map data\\levels\\level -x", true, "data\\levels\\level"},
        {"-map", true, ""},
        {"-map ", true, ""},
        {"-mapX", true, ""},
        {"-console", false, ""},
        {"", false, ""},
    };
    for (auto& c : cases) {
        // The base is compared only when the argument was found; for the other lines the test asks
        // nothing of it.
        String base("unchanged");
        EXPECT_EQ(ParseMapArgument(c.line, base), c.found) << c.line;
        if (c.found) {
            // EXPECT_STREQ treats a null pointer and an empty string as different, so a null text
            // is turned into an empty one first.
            EXPECT_STREQ(base.text() ? base.text() : "", c.base) << c.line;
        }
    }
}

// An actor that records its calls.
class Probe : public Actor
{
public:
    // The list is held by reference: probes given the same list write into one sequence, which is
    // what shows the order of calls across actors.
    explicit Probe(std::vector<std::string>& calls, const char* name) : m_calls(calls), m_name(name) {}
    // Neither override calls the one of Actor, so a probe only records its name, the call and the
    // time step, for example "a.Update 20".
    void Update(int dt) override { m_calls.push_back(m_name + ".Update " + std::to_string(dt)); }
    void Move(int dt) override { m_calls.push_back(m_name + ".Move " + std::to_string(dt)); }

    std::vector<std::string>& m_calls;
    std::string m_name;
};

class TestGame : public Game
{
public:
    // Sets the time that Update reads for the frame, so a test can choose it without a running
    // clock.
    void SetFrameTime(int ms) { m_timer.m_frameTime = ms; }
};

class GameTest : public ::testing::Test
{
protected:
    // Takes the waiting events out of the queue, so a later call returns only what was posted
    // since. Tests also call it just to throw away events from their preparation.
    std::vector<Event> Drain() { return TakeQueuedEvents(game); }
    Probe* AddProbe(const char* name, bool hero = false)
    {
        Probe* probe = new Probe(calls, name);
        probe->m_game = &game.GetWorld();
        // The probe goes straight into the actor list and not through AddActor, so it takes part
        // in the very next frame. A hero has to be in this list as well as in m_hero.
        game.GetWorld().m_actors.push_back(probe);
        if (hero)
            game.GetWorld().m_hero = probe;
        return probe;
    }

    TestGame game;
    std::vector<std::string> calls;
};

TEST_F(GameTest, ConstructionState)
{
    EXPECT_EQ(game.Mode(), MODE_PLAY);
    EXPECT_FALSE(game.GameRunning());
    EXPECT_EQ(game.m_camHeight, 1200);
    EXPECT_EQ(game.m_camera.fovVertical, 90);
    EXPECT_EQ(game.m_camera.fovHorizontal, 120);
    for (int i = 0; i < HUD_ICON_COUNT; ++i)
        EXPECT_EQ(game.m_hudIcons[i], -1);
    EXPECT_EQ(game.m_rockBuffer, -1);
    // The ground rebuild reads the Game's template block, already filled.
    EXPECT_EQ(game.m_ground.m_templates, reinterpret_cast<CellTemplates*>(game.m_cellTemplates));
    // A block built here from the level's own size must match, byte for byte, the one the
    // constructor left.
    CellTemplates fresh;
    BuildCellTemplates(&fresh, game.GetWorld().m_level.m_width, game.GetWorld().m_level.m_height);
    EXPECT_EQ(0, memcmp(&fresh, game.m_cellTemplates, sizeof(fresh)));
    EXPECT_EQ(game.Hero(), nullptr);
    ASSERT_NE(game.MainMenu(), nullptr);
    Cursor cursor;
    // Any value but -1 will do: the check below can then pass only if GetCursor writes the field
    // itself.
    cursor.texture = 5;
    cursor.sizeX = cursor.sizeY = cursor.hotX = cursor.hotY = 1;
    EXPECT_TRUE(game.GetCursor(&cursor));
    EXPECT_EQ(cursor.texture, -1);
}

TEST_F(GameTest, LevelCommandPostsTheFileName)
{
    // A command without a file name posts nothing, so no load is started with an empty name.
    CommandArgs bare("level");
    game.OnCommand(COMMAND_LEVEL, bare);
    EXPECT_TRUE(Drain().empty());

    CommandArgs args("level data\\levels\\level7");
    game.OnCommand(COMMAND_LEVEL, args);
    std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MSG_LOAD_LEVEL);
    // p1 carries the address of a String, not a copy of the text. Whoever handles the event has to
    // read it before the next level command overwrites that string.
    const String* name = reinterpret_cast<const String*>(events[0].p1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->text(), "data\\levels\\level7");
    // One string for all such commands, overwritten by each.
    CommandArgs again("level other");
    game.OnCommand(COMMAND_LEVEL, again);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const String*>(events[0].p1), name);
    EXPECT_STREQ(name->text(), "other");
}

TEST_F(GameTest, AcceptedPasswordPostsANewGame)
{
    // CheckPassword returns 0 for a wrong and for a right password alike, so only the posted event
    // tells them apart.
    EXPECT_EQ(game.CheckPassword("wrong"), 0);
    EXPECT_TRUE(Drain().empty());

    EXPECT_EQ(game.CheckPassword("Anchor"), 0);
    std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MSG_NEW_GAME);
    // Here p1 is a plain character pointer, whereas MSG_LOAD_LEVEL carries a String; reading one
    // as the other would go wrong without a compiler error. p2 is the level the password leads to.
    EXPECT_STREQ(reinterpret_cast<const char*>(events[0].p1), "data\\levels\\level");
    EXPECT_EQ(events[0].p2, 9);
}

TEST_F(GameTest, MessageRouting)
{
    // MSG_QUIT is not acted on at once: the Game answers it by posting EVENT_QUIT, which the test
    // finds in the queue.
    Event quit = {0, MSG_QUIT, 0, 0, 0, 0};
    EXPECT_EQ(game.OnMessage(&quit), 0);
    std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EVENT_QUIT);

    Event show = {0, MSG_SHOW_MENU, 0, 0, 0, 0};
    game.OnMessage(&show);
    // The same message opens page 0 while no game runs and page 1, the in-game page, once the flow
    // says that one does.
    EXPECT_EQ(game.MainMenu()->Page(), 0);
    game.Flow().SetRunning(true);
    game.OnMessage(&show);
    EXPECT_EQ(game.MainMenu()->Page(), 1);

    // A page leaves the screen after MSG_RESUME_GAME.
    Event resume = {0, MSG_RESUME_GAME, 0, 0, 0, 0};
    game.OnMessage(&resume);
    EXPECT_FALSE(game.MainMenu()->PageShown());

    // Key and mouse events go to the bindings (handled: 1).
    Event key = {0, EVENT_KEY_DOWN, PackKey('a', 30), 0, 0, 0};
    EXPECT_EQ(game.OnMessage(&key), 1);
    Event wheel = {0, EVENT_MOUSE_WHEEL, 0, 1, 0, 0};
    EXPECT_EQ(game.OnMessage(&wheel), 1);
    Event other = {0, EVENT_USER + 5, 0, 0, 0, 0};
    // 0 tells the caller that the message was not taken, in contrast to the 1 of the key and wheel
    // events above.
    EXPECT_EQ(game.OnMessage(&other), 0);

    // A level that cannot be loaded ends on the main menu.
    String missing("no\\such\\level");
    // The event holds only the address of missing. That is enough because OnMessage handles it
    // before returning, while the local string still exists.
    Event load = {0, MSG_LOAD_LEVEL, (intptr_t)&missing, 0, 0, 0};
    game.OnMessage(&load);
    EXPECT_EQ(game.Mode(), MODE_MAIN_MENU);
    EXPECT_FALSE(game.GameRunning());
}

TEST_F(GameTest, ModeActions)
{
    game.OnModeAction(ACTION_PLAY, 0, 0, 0);
    EXPECT_EQ(game.Mode(), MODE_PLAY);
    game.OnModeAction(ACTION_FREE_CAMERA, 1, 0, 0);
    EXPECT_EQ(game.Mode(), MODE_FREE_CAMERA);
    // The free camera holds the capture for as long as its mode lasts; the change to the level
    // screen must give it back, or the window would keep it.
    EXPECT_EQ(game.GetCapture(), static_cast<Wnd*>(&game));
    game.OnModeAction(ACTION_LEVEL_SCREEN, 1, 0, 0);
    EXPECT_EQ(game.Mode(), MODE_LEVEL_SCREEN);
    EXPECT_EQ(game.GetCapture(), nullptr);
    // Empties the queue so that the single event expected below can only come from the menu
    // action.
    Drain();
    game.OnModeAction(ACTION_MENU, 1, 0, 0);
    EXPECT_EQ(game.Mode(), MODE_MAIN_MENU);
    std::vector<Event> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MSG_SHOW_MENU);

    // Mouse look: signed halves of p2, 0.003 per count.
    game.OnMouseLook(ACTION_MOUSE_MOVE, 1, 0, PackPair(-100, 50));
    EXPECT_FLOAT_EQ(game.m_lookYaw, -0.3f);
    EXPECT_FLOAT_EQ(game.m_lookPitch, 0.15f);
}

TEST_F(GameTest, UpdateClampsTheFrameTime)
{
    game.SetMode(MODE_PLAY);
    AddProbe("a");
    for (int frame : {0, 250, 40}) {
        calls.clear();
        game.SetFrameTime(frame);
        game.Update();
        // The limits are 4 and 100 ms: a frame of 0 counts as 4, one of 250 as 100, and 40 passes
        // unchanged. Only the first recorded call is looked at, since the move follows it.
        int expected = frame < 4 ? 4 : frame > 100 ? 100 : frame;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "a.Update " + std::to_string(expected)) << frame;
    }
}

TEST_F(GameTest, PendingLevelEndUpdatesOnlyTheEffects)
{
    World& world = game.GetWorld();
    for (int mode : {MODE_PLAY, MODE_LEVEL_SCREEN}) {
        // The second mode must not find the actor of the first, or the count of one actor below
        // would fail.
        game.CleanLevel();
        game.SetMode(mode);
        Probe* item = AddProbe("a");
        item->m_timeToLive = 30;
        Effect* effect = new Effect(1);
        effect->m_timeToLive = 30;
        world.m_effects.push_back(effect);
        game.Flow().SetPendingEnd(MSG_LEVEL_LOST);
        // Far longer than the two frames of 20 ms, so the pending end cannot complete while the
        // test is looking.
        game.Flow().SetCountdown(10000);
        calls.clear();
        game.UpdateFrame(20);
        EXPECT_TRUE(calls.empty()) << mode;
        EXPECT_EQ(item->m_timeToLive, 30) << mode;
        // The effect goes from 30 to 10 while the actor beside it keeps its 30. The next frame
        // uses up the remaining 10 and the effect is removed from the list.
        EXPECT_EQ(effect->m_timeToLive, 10) << mode;
        game.UpdateFrame(20);
        EXPECT_TRUE(world.m_effects.empty()) << mode;
        ASSERT_EQ(world.m_actors.size(), 1u) << mode;
        EXPECT_EQ(item->m_timeToLive, 30) << mode;
    }
    game.CleanLevel();
    game.SetMode(MODE_PLAY);

    // The actor pass order without a level end: others update, then move,
    // then the hero.
    game.Flow().SetPendingEnd(0);
    AddProbe("b");
    AddProbe("h", true);
    // The hero is added before this actor yet must come last. A stationary actor is updated but
    // not moved, so the expected list has no s.Move.
    Probe* fixed = AddProbe("s");
    fixed->m_stationary = true;
    calls.clear();
    game.UpdateFrame(10);
    std::vector<std::string> expected = {"b.Update 10", "s.Update 10", "b.Move 10", "h.Update 10", "h.Move 10"};
    EXPECT_EQ(calls, expected);
}

TEST_F(GameTest, MainMenuAndLevelScreenModes)
{
    game.SetMode(MODE_MAIN_MENU);
    AddProbe("a");
    // Behind the main menu the level stands still: the actor gets neither an update nor a move.
    game.UpdateFrame(50);
    EXPECT_TRUE(calls.empty());

    // The level-end countdown completes the pending end through the level
    // flow (a lost game: the running flag went with the first phase).
    game.SetMode(MODE_LEVEL_SCREEN);
    game.Flow().SetPendingEnd(MSG_LEVEL_LOST);
    // The first frame takes 50 of the 60 and leaves 10 with the end still pending. The second
    // takes more than is left: the countdown stops at 0 instead of going negative, and the end is
    // carried out.
    game.Flow().SetCountdown(60);
    game.Flow().SetRunning(false);
    game.UpdateFrame(50);
    EXPECT_EQ(game.Flow().Countdown(), 10);
    EXPECT_EQ(game.Flow().PendingEnd(), MSG_LEVEL_LOST);
    EXPECT_EQ(game.Mode(), MODE_LEVEL_SCREEN);
    game.UpdateFrame(50);
    EXPECT_EQ(game.Flow().Countdown(), 0);
    EXPECT_EQ(game.Flow().PendingEnd(), 0);
    EXPECT_FALSE(game.GameRunning());
    EXPECT_EQ(game.Mode(), MODE_MAIN_MENU);
    // Spent: later frames start nothing.
    game.SetMode(MODE_LEVEL_SCREEN);
    // Mode and countdown are again what they were at the end of the sequence, but the pending end
    // is now 0, so a countdown of 0 alone must not lead to the menu.
    game.UpdateFrame(50);
    EXPECT_EQ(game.Mode(), MODE_LEVEL_SCREEN);
}

TEST_F(GameTest, PlayControlsZoomAndRequests)
{
    game.SetMode(MODE_PLAY);
    // Without a hero nothing happens.
    game.UpdatePlayControls(10);
    EXPECT_EQ(game.m_camHeight, 1200);

    World& world = game.GetWorld();
    Delver* hero = new Delver(world);
    world.m_actors.push_back(hero);
    world.m_hero = hero;
    Rules& rules = game.GetWorld().m_level.m_rules;
    // The limits are set by hand because no rules file is read here. The camera must stay between
    // 800 and 1600 and its speed within 400.
    rules.camMinDist = 800;
    rules.camMaxDist = 1600;
    rules.camDistAccel = 2000;
    rules.camDistVelMax = 400;
    // The zoom follows the hero: while it moves the camera rises towards the greatest distance,
    // and once it stands still the camera sinks to the smallest.
    hero->m_moving = true;
    // The bound of 2000 steps only keeps the loop from running for ever; if the limit is never
    // reached, the check after it fails.
    for (int i = 0; i < 2000 && game.m_camHeight < 1600; ++i)
        game.UpdatePlayControls(20);
    EXPECT_EQ(game.m_camHeight, 1600);
    // One more update at the limit has to bring the speed to 0, so that the way back does not
    // begin with speed left over from the rise.
    game.UpdatePlayControls(20);
    EXPECT_EQ(game.m_zoomVelocity, 0);
    EXPECT_EQ(game.Actions().GetActionState(ACTION_ZOOM_OUT), 0);

    hero->m_moving = false;
    for (int i = 0; i < 2000 && game.m_camHeight > 800; ++i) {
        game.UpdatePlayControls(20);
        EXPECT_LE(game.m_zoomVelocity, 0);
        EXPECT_GE(game.m_zoomVelocity, -400);
    }
    EXPECT_EQ(game.m_camHeight, 800);
    game.UpdatePlayControls(20);
    EXPECT_EQ(game.m_zoomVelocity, 0);
    EXPECT_EQ(game.m_camHeight, 800);

    // Requests: a horizontal one wins; the last request is retired.
    game.Actions().SetActionState(ACTION_UP, 1, 0, 0);
    // Up is still held when right is pressed, yet the move must be (1, 0): the two are not
    // combined into a diagonal.
    game.Actions().SetActionState(ACTION_RIGHT, 1, 0, 0);
    game.UpdatePlayControls(20);
    EXPECT_EQ(hero->m_move[0], 1);
    EXPECT_EQ(hero->m_move[1], 0);
    game.Actions().SetActionState(ACTION_RIGHT, 0, 0, 0);
    game.Actions().SetActionState(ACTION_FIRE, 1, 0, 0);
    game.UpdatePlayControls(20);
    // With right released, the held up key counts again and gives (0, 1). The step before it, (1,
    // 0), has been handed on to m_lastMove.
    EXPECT_EQ(hero->m_lastMove[0], 1);
    EXPECT_EQ(hero->m_move[1], 1);
    EXPECT_TRUE(game.HeroFireHeld());
    // A glide reads no request.
    hero->m_modifierActive = true;
    // Up is still held, so the zeros below come from the active modifier and not from a missing
    // key.
    game.UpdatePlayControls(20);
    EXPECT_EQ(hero->m_move[0], 0);
    EXPECT_EQ(hero->m_move[1], 0);
}

TEST_F(GameTest, FocusToTheConsoleReleasesHeldKeys)
{
    game.Actions().SetDefaultBindings();
    game.SetMode(MODE_PLAY);
    Event down = {0, EVENT_KEY_DOWN, PackKey(0, 200), 0, 0, 0};
    game.OnMessage(&down);
    EXPECT_EQ(game.Actions().GetActionState(ACTION_UP), 1);
    int other = 0;
    // p1 is merely an address that is not the game's own. No key-up is sent here: it would go to
    // the new owner of the keyboard, and without the release on focus loss the up action would
    // stay at 1 for good.
    Event lost = {0, EVENT_FOCUS_LOST, (intptr_t)&other, 0, 0, 0};
    game.OnEvent(&lost);
    EXPECT_EQ(game.Actions().GetActionState(ACTION_UP), 0);
    EXPECT_TRUE(game.Actions().Held().empty());
}

// A key the main menu takes (here the one a control row waits for) never
// reaches the bindings; the new key then works in play, and the row that
// held it takes the old key.
TEST_F(GameTest, MainMenuKeysStopBeforeTheBindings)
{
    game.Actions().SetDefaultBindings();
    game.SetMode(MODE_MAIN_MENU);
    Menu& menu = *game.MainMenu();
    menu.ShowPage(PAGE_MAIN);
    menu.Activate(ITEM_OPTIONS);
    menu.Activate(ITEM_CONTROLS);
    menu.SetSelection(ITEM_FIRST_CONTROL);
    // Activating a control row makes it wait for a key; CaptureRow names the waiting row and is 0
    // when there is none.
    menu.Activate(ITEM_FIRST_CONTROL);
    ASSERT_EQ(ITEM_FIRST_CONTROL, menu.CaptureRow());

    const int SPACE = 57, UP = 200, LEFT_SHIFT = 42;
    // Shift cannot be bound: the menu takes the message, hence the 1, but the row goes on waiting.
    Event shift = {0, EVENT_KEY_DOWN, PackKey(0, LEFT_SHIFT), 0, 0, 0};
    EXPECT_EQ(1, game.OnMessage(&shift));
    EXPECT_EQ(ITEM_FIRST_CONTROL, menu.CaptureRow());
    Event space = {0, EVENT_KEY_DOWN, PackKey(' ', SPACE), 0, 0, 0};
    EXPECT_EQ(1, game.OnMessage(&space));
    // Space is the default fire key, so an empty held list and a fire state of 0 show that the
    // bindings never saw the press.
    EXPECT_TRUE(game.Actions().Held().empty());
    EXPECT_EQ(0, game.Actions().GetActionState(ACTION_FIRE));
    EXPECT_EQ(0, menu.CaptureRow());
    EXPECT_EQ(PAGE_CONTROLS, menu.Page());
    // The two keys change places: variable 0, the up row, gets 57 and variable 4, the fire row,
    // gets the 200 that up had. No key is bound twice and no action is left without one.
    EXPECT_EQ(SPACE, game.Actions().KeyVar(0).GetInt());
    EXPECT_EQ(UP, game.Actions().KeyVar(4).GetInt());
    Event spaceUp = {0, EVENT_KEY_UP, PackKey(' ', SPACE), 0, 0, 0};
    // Ends the press that was captured. Without it the next Space, in play, would count as a
    // repeat of that press and do nothing.
    game.OnMessage(&spaceUp);

    game.SetMode(MODE_PLAY);
    game.OnMessage(&space);
    EXPECT_EQ(1, game.Actions().GetActionState(ACTION_UP));
    EXPECT_EQ(0, game.Actions().GetActionState(ACTION_FIRE));
    Event up = {0, EVENT_KEY_DOWN, PackKey(0, UP), 0, 0, 0};
    game.OnMessage(&up);
    EXPECT_EQ(1, game.Actions().GetActionState(ACTION_FIRE));
}

// A held key: the input module repeats it as the same key-down again, with
// no key-up between. The repeat of a key whose press changed a page or took
// a choice must not act again on the page that press led to; the arrows and
// typed text go on repeating.
class KeyRepeatBench
{
public:
    KeyRepeatBench()
    {
        game.Actions().SetDefaultBindings();
        game.SetMode(MODE_MAIN_MENU);
        menu().ShowPage(PAGE_MAIN);
    }
    std::vector<Event> Drain() { return TakeQueuedEvents(game); }
    Menu& menu() { return *game.MainMenu(); }
    // Sends the key through OnMessage, the route of a real one, with the menu asked before the
    // bindings. Calling OnKey on the menu, as some preparations do, goes past the Game.
    void Key(int type, int keyChar, int scanCode)
    {
        Event e = {0, type, PackKey(keyChar, scanCode), 0, 0, 0};
        game.OnMessage(&e);
    }
    // Leaves the row selected but not activated, so the capture has not started yet.
    void ToControls(int row)
    {
        menu().Activate(ITEM_OPTIONS);
        menu().Activate(ITEM_CONTROLS);
        menu().SetSelection(row);
    }
    // What the Game posted, delivered as the main loop does, by name.
    std::string Pump()
    {
        std::string names;
        // Handling one message may post another, so the queue is emptied again. Four rounds are a
        // fixed limit, so messages that keep posting each other cannot hang the test.
        for (int round = 0; round < 4; ++round) {
            for (const Event& e : Drain()) {
                switch (e.type) {
                case MSG_SHOW_MENU: names += " +show"; break;
                case MSG_RESUME_GAME: names += " +resume"; break;
                case MSG_START_PLAY: names += " +start"; break;
                case MSG_NEW_GAME: names += " +new"; break;
                // A message nobody expected shows up by its number, so it makes the comparison
                // fail instead of passing unnoticed.
                default: names += " +" + std::to_string(e.type); break;
                }
                game.OnMessage(&e);
            }
        }
        return names;
    }
    // Describes the state as one line of text. Mode, page and item are given in every case; the
    // other parts appear only when they differ from the state at rest, so an expected line without
    // them also claims that nothing else has changed.
    std::string Look()
    {
        Menu& m = menu();
        std::string s = "mode " + std::to_string(game.Mode()) + " page " + std::to_string(m.Page());
        if (m.Page() == PAGE_HELP)
            s += " help " + std::to_string(m.HelpPage());
        s += " item " + std::to_string(m.SelectedId());
        if (m.CaptureRow())
            s += " capture " + std::to_string(m.CaptureRow());
        if (!m.Password().empty())
            s += " password '" + std::string(m.Password().text()) + "'";
        std::string keys;
        for (int k = 0; k < 5; ++k)
            keys += " " + std::to_string(game.Actions().KeyVar(k).GetInt());
        // These are the default keys in the order of variables 0 to 4; they are left out of the
        // text while they are unchanged.
        if (keys != " 200 208 203 205 57")
            s += " keys" + keys;
        if (game.Mode() == MODE_LEVEL_SCREEN)
            s += " level page " + std::to_string(game.LevelMenu()->Page()) + " item " +
                 std::to_string(game.LevelMenu()->SelectedId());
        return s;
    }

    TestGame game;
};

TEST(KeyRepeatTest, ARepeatActsOnlyWhereItShould)
{
    const int ESCAPE = 1, ENTER = 28, SPACE = 57, BACKSPACE = 14, A = 30, DOWN = 208, RIGHT = 205;
    struct Case
    {
        const char* name;
        std::function<void(KeyRepeatBench&)> setUp;
        int keyChar, scanCode;
        // What happens between the press and its repeat; null: the Game's
        // messages are delivered.
        std::function<std::string(KeyRepeatBench&)> between;
        const char* afterPress;
        const char* afterRepeat;
    } cases[] = {
        {"Escape in play opens the in-game page",
         [](KeyRepeatBench& t) {
             t.game.Flow().SetRunning(true);
             t.game.SetMode(MODE_PLAY);
         },
         1, ESCAPE, nullptr, "mode 3 page 1 item 0 +show", "mode 3 page 1 item 0"},
        {"Escape on Options during a game backs out one page",
         [](KeyRepeatBench& t) {
             // The running game matters here: if the repeat acted too, it would be an Escape on
             // the in-game page, and that resumes the game.
             t.game.Flow().SetRunning(true);
             t.menu().ShowPage(PAGE_IN_GAME);
             t.menu().SetSelection(ITEM_OPTIONS);
             t.menu().Activate(ITEM_OPTIONS);
         },
         1, ESCAPE, nullptr, "mode 3 page 1 item 4", "mode 3 page 1 item 4"},
        {"Space on a control row starts one capture", [](KeyRepeatBench& t) { t.ToControls(ITEM_FIRST_CONTROL); }, ' ',
         SPACE, nullptr, "mode 3 page 5 item 19 capture 19", "mode 3 page 5 item 19 capture 19"},
        {"Enter after a right password leaves Get Ready! on the screen",
         [](KeyRepeatBench& t) {
             t.menu().Activate(ITEM_PASSWORD);
             // The letters go directly to the menu with scan code 0, so the Enter of the test is
             // the first key the Game itself sees. Small letters are accepted as well as the
             // capitalised form used in the password test.
             for (const char* c = "anchor"; *c; ++c)
                 t.menu().OnKey((unsigned char)*c, 0);
         },
         4, ENTER,
         [](KeyRepeatBench& t) {
             // The new game's intro, as a level with rules would show it.
             std::vector<Event> events = t.Drain();
             EXPECT_EQ(1u, events.size());
             // The failed expectation does not leave the lambda, so a text that matches no
             // expected line is returned as well.
             if (events.size() != 1 || events[0].type != MSG_NEW_GAME || events[0].p2 != 9)
                 return std::string(" (no new game at level 9)");
             // The message is examined but not delivered: without rules it would only lead back to
             // the main menu. The intro is put up by hand instead, so that there is an item which
             // a repeated Enter could wrongly activate.
             t.game.SetMode(MODE_LEVEL_SCREEN);
             t.game.LevelMenu()->ShowPage(PAGE_LEVEL_INTRO);
             return std::string(" +new");
         },
         "mode 2 page 3 item 18 password 'anchor' level page 7 item 8 +new",
         "mode 2 page 3 item 18 password 'anchor' level page 7 item 8"},
        {"Space on Password opens the page and types nothing",
         [](KeyRepeatBench& t) { t.menu().SetSelection(ITEM_PASSWORD); }, ' ', SPACE, nullptr, "mode 3 page 3 item 18",
         "mode 3 page 3 item 18"},
        {"Space taken by the capture does not start it again",
         [](KeyRepeatBench& t) {
             t.ToControls(ITEM_FIRST_CONTROL);
             // The press ends the capture by exchanging 200 and 57. Space on a row normally starts
             // a capture, so a repeat that acted would add "capture 19" to the text.
             t.menu().Activate(ITEM_FIRST_CONTROL);
         },
         ' ', SPACE, nullptr, "mode 3 page 5 item 19 keys 57 208 203 205 200",
         "mode 3 page 5 item 19 keys 57 208 203 205 200"},
        {"Down taken by the capture does not move the selection",
         [](KeyRepeatBench& t) {
             t.ToControls(ITEM_FIRST_CONTROL);
             // An arrow normally goes on repeating, but this press was used up by the capture. Its
             // repeat has to be dropped too, or the selection would leave item 19.
             t.menu().Activate(ITEM_FIRST_CONTROL);
         },
         28, DOWN, nullptr, "mode 3 page 5 item 19 keys 208 200 203 205 57",
         "mode 3 page 5 item 19 keys 208 200 203 205 57"},
        // The repeats that go on.
        {"Right on a help page turns one page a repeat",
         [](KeyRepeatBench& t) {
             t.menu().SetSelection(ITEM_HELP);
             t.menu().Activate(ITEM_HELP);
         },
         26, RIGHT, nullptr, "mode 3 page 11 help 1 item 36", "mode 3 page 11 help 2 item 36"},
        {"A letter in the password field", [](KeyRepeatBench& t) { t.menu().Activate(ITEM_PASSWORD); }, 'a', A, nullptr,
         "mode 3 page 3 item 18 password 'a'", "mode 3 page 3 item 18 password 'aa'"},
        {"Space typed in the password field", [](KeyRepeatBench& t) { t.menu().Activate(ITEM_PASSWORD); }, ' ', SPACE,
         nullptr, "mode 3 page 3 item 18 password ' '", "mode 3 page 3 item 18 password '  '"},
        {"Backspace in the password field",
         [](KeyRepeatBench& t) {
             t.menu().Activate(ITEM_PASSWORD);
             // Three letters leave enough for both deletions: the press makes abc into ab and the
             // repeat makes it a.
             for (const char* c = "abc"; *c; ++c)
                 t.menu().OnKey((unsigned char)*c, 0);
         },
         2, BACKSPACE, nullptr, "mode 3 page 3 item 18 password 'ab'", "mode 3 page 3 item 18 password 'a'"},
    };
    for (const Case& c : cases) {
        // A new bench for each case, because the Game remembers the key that is down and the cases
        // also change bindings and pages.
        KeyRepeatBench t;
        c.setUp(t);
        // Drops what the preparation posted, so the text after the press names only messages
        // caused by the press.
        t.Drain();
        t.Key(EVENT_KEY_DOWN, c.keyChar, c.scanCode);
        // The messages are delivered before Look is called below, so the text shows the state they
        // led to.
        std::string posted = c.between ? c.between(t) : t.Pump();
        EXPECT_EQ(c.afterPress, t.Look() + posted) << c.name;
        t.Key(EVENT_KEY_DOWN, c.keyChar, c.scanCode);
        EXPECT_EQ(c.afterRepeat, t.Look() + t.Pump()) << c.name << " (repeat)";
    }
}

// A key pressed again after its key-up is no repeat, nor is a key pressed
// after the keyboard went elsewhere (its key-up went there too).
TEST(KeyRepeatTest, APressAfterTheKeyUpOrAFocusLossActs)
{
    const int ESCAPE = 1;
    KeyRepeatBench t;
    t.game.Flow().SetRunning(true);
    t.menu().ShowPage(PAGE_IN_GAME);
    t.menu().SetSelection(ITEM_OPTIONS);
    t.menu().Activate(ITEM_OPTIONS);
    // The first Escape goes back from Options to the in-game page, with Options, item 4, still
    // selected.
    t.Key(EVENT_KEY_DOWN, 1, ESCAPE);
    EXPECT_EQ("mode 3 page 1 item 4", t.Look() + t.Pump());
    t.Key(EVENT_KEY_UP, 1, ESCAPE);
    // With the key-up in between this is a new press, so it acts on the in-game page and resumes
    // play.
    t.Key(EVENT_KEY_DOWN, 1, ESCAPE);
    EXPECT_EQ("mode 1 page 1 item 4 +resume", t.Look() + t.Pump());
    t.Key(EVENT_KEY_UP, 1, ESCAPE);

    t.Key(EVENT_KEY_DOWN, 1, ESCAPE);
    EXPECT_EQ("mode 3 page 1 item 0 +show", t.Look() + t.Pump());
    int console = 0;
    Event lost = {0, EVENT_FOCUS_LOST, (intptr_t)&console, 0, 0, 0};
    t.game.OnEvent(&lost);
    // The Escape before the focus loss never got a key-up. If losing the focus did not clear the
    // memory of it, this press would pass for a repeat and the page would stay open.
    t.Key(EVENT_KEY_DOWN, 1, ESCAPE);
    EXPECT_EQ("mode 1 page 1 item 0 +resume", t.Look() + t.Pump());
}

// Focus changes run the window's own handling too; a lost focus lets the
// held play keys go.
TEST_F(GameTest, FocusChangesReachTheWindow)
{
    game.Actions().SetDefaultBindings();
    game.SetMode(MODE_PLAY);
    EXPECT_TRUE(game.OnFocusGained());
    EXPECT_TRUE(game.HasFocus());
    Event down = {0, EVENT_KEY_DOWN, PackKey(0, 200), 0, 0, 0};
    game.OnMessage(&down);
    // Called directly here, where the test above sends an event; the held keys must be let go this
    // way as well.
    EXPECT_TRUE(game.OnFocusLost());
    EXPECT_FALSE(game.HasFocus());
    EXPECT_TRUE(game.Actions().Held().empty());
}

// Without the rules (never read here) New Game starts no level: the main
// page says why.
TEST_F(GameTest, NewGameWithoutRulesStaysOnTheMenu)
{
    Event newGame = {0, MSG_NEW_GAME, (intptr_t)NEW_GAME_SERIES, 0, 0, 0};
    game.OnMessage(&newGame);
    EXPECT_EQ(MODE_MAIN_MENU, game.Mode());
    EXPECT_FALSE(game.GameRunning());
    EXPECT_EQ(nullptr, game.Hero());
    // An assertion, so that the text of the notice is read only when there is one.
    ASSERT_FALSE(game.MainMenu()->Notice().empty());
    EXPECT_STREQ("Cannot play: data\\rules.xml could not be read", game.MainMenu()->Notice().text());
}

TEST_F(GameTest, CleanLevelEmptiesEveryList)
{
    AddProbe("h", true);
    World& world = game.GetWorld();
    // The effect and the actor added here wait in the lists of additions, while the probe is
    // already in the main one. CleanLevel has to empty both kinds and also clear the hero pointer,
    // which would otherwise point at an actor that is gone.
    world.AddEffect(new Effect(1));
    world.AddActor(new Actor(0));
    game.CleanLevel();
    EXPECT_TRUE(world.m_actors.empty());
    EXPECT_TRUE(world.m_addedActors.empty());
    EXPECT_TRUE(world.m_addedEffects.empty());
    EXPECT_EQ(game.Hero(), nullptr);
}

}  // namespace
