// The Game's cameras without a device: the play camera's smoothing and
// look-at, the orbit camera of the menus, the free camera's movement, the
// camera shake, the sound listener's velocity and the controller's fire
// button, each against values worked out by hand beforehand.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "fake_input.h"
#include "game.h"
#include "hero.h"
#include "menu.h"
#include "queued_events.h"

namespace {

const float HALF_PI = 1.57079632679489662f;

struct Row4
{
    float v[4];
};

void ExpectMatrix(const Row4 (&want)[4], const Matrix4& got, float tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(want[i].v[j], got.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

void ExpectVector(const Vector3& want, const Vector3& got, float tolerance, const char* what)
{
    EXPECT_NEAR(want.x, got.x, tolerance) << what;
    EXPECT_NEAR(want.y, got.y, tolerance) << what;
    EXPECT_NEAR(want.z, got.z, tolerance) << what;
}

class CameraGame : public Game
{
public:
    void SetInput(InputModule* input) { m_input = input; }
    void SetNow(uint32_t ms) { m_timer.m_now = ms; }
    void SetFrameTime(int ms) { m_timer.m_frameTime = ms; }
};

class FrameCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        game.SetInput(&input);
        Level& level = game.GetWorld().m_level;
        level.m_width = 10;
        level.m_height = 8;
    }
    void TearDown() override { game.SetInput(nullptr); }
    Delver* AddHero(const Vector3& pos)
    {
        World& world = game.GetWorld();
        Delver* hero = new Delver(world);
        hero->m_pos = pos;
        world.m_actors.push_back(hero);
        world.m_hero = hero;
        return hero;
    }
    std::vector<Event> Drain() { return TakeQueuedEvents(game); }

    FakeInput input;
    CameraGame game;
};

TEST_F(FrameCameraTest, PlayCameraSmoothsEyeAndTargetAndLooksHalfwayToTheLevelCentre)
{
    game.SetMode(MODE_PLAY);
    Delver* hero = AddHero(Vector3{250, 50, 150});
    game.m_camHeight = 1200;
    Matrix4 view;
    // First frame of the run: eye and target start on the hero; the eye
    // then moves a tenth of the way up to (250, 1200, 150).
    game.ComputeView(&view);
    ExpectVector(Vector3{250, 165, 150}, game.m_smoothEye, 1e-3f, "eye, frame 1");
    ExpectVector(Vector3{250, 50, 150}, game.m_smoothTarget, 1e-3f, "target, frame 1");
    const Row4 first[4] = {{{0.745938f, -0.369189f, 0.554325f, 0}},
                           {{0.666016f, 0.413492f, -0.620844f, 0}},
                           {{0, 0.832300f, 0.554325f, 0}},
                           {{-296.377017f, -100.773898f, -119.290759f, 1}}};
    ExpectMatrix(first, view, 2e-3f, "frame 1");

    // The hero steps one cell right: eye and target keep nine tenths of
    // their distance to it; the look-at point lies halfway between the
    // target (and half its height) and the centre (500, 0, 400).
    hero->m_pos = Vector3{350, 50, 150};
    game.ComputeView(&view);
    ExpectVector(Vector3{260, 268.5f, 150}, game.m_smoothEye, 1e-3f, "eye, frame 2");
    ExpectVector(Vector3{260, 50, 150}, game.m_smoothTarget, 1e-3f, "target, frame 2");
    const Row4 second[4] = {{{0.896991f, -0.184890f, 0.401526f, 0}},
                            {{0.442049f, 0.375172f, -0.814763f, 0}},
                            {{0, 0.908329f, 0.418256f, 0}},
                            {{-351.907781f, -188.911728f, 51.628703f, 1}}};
    ExpectMatrix(second, view, 2e-3f, "frame 2");
    // The eye sits at the origin of the view.
    Vector3 eye = Vec3TransformCoord(game.m_smoothEye, view);
    ExpectVector(Vector3{0, 0, 0}, eye, 0.05f, "eye in view space");

    // The smoothing lives for the whole run: a new level's hero is
    // followed from where the camera was, not jumped to.
    game.CleanLevel();
    AddHero(Vector3{850, 50, 650});
    game.ComputeView(&view);
    ExpectVector(Vector3{319, 361.65f, 200}, game.m_smoothEye, 1e-2f, "eye after a new level");
}

TEST_F(FrameCameraTest, OrbitCameraCirclesOverTheMenuLevel)
{
    // Rotation of yaw 5.92 and pitch 0.29; the translation row follows the
    // circle of radius 300 about (900, 1100, 690), a quarter turn every
    // 31416 ms.
    const Row4 atStart[4] = {{{0.934770f, -0.101586f, -0.340420f, 0}},
                             {{-0.355254f, -0.267300f, -0.895738f, 0}},
                             {{0, 0.958244f, -0.285952f, 0}},
                             {{-730.945055f, -245.256109f, 1591.121858f, 1}}};
    const Row4 quarter[4] = {{{0.934770f, -0.101586f, -0.340420f, 0}},
                             {{-0.355254f, -0.267300f, -0.895738f, 0}},
                             {{0, 0.958244f, -0.285952f, 0}},
                             {{-450.513032f, -563.205047f, 1574.781286f, 1}}};
    struct
    {
        int mode;
        uint32_t now;
        const Row4 (&want)[4];
        Vector3 eye;
    } cases[] = {
        {MODE_MAIN_MENU, 0, atStart, {1200, 1100, 690}},
        {MODE_LEVEL_SCREEN, 0, atStart, {1200, 1100, 690}},
        {MODE_MAIN_MENU, 31416, quarter, {900, 1100, 990}},
        {MODE_LEVEL_SCREEN, 31416, quarter, {900, 1100, 990}},
    };
    // A hero on the level changes nothing outside play.
    AddHero(Vector3{250, 50, 150});
    for (auto& c : cases) {
        game.SetMode(c.mode);
        game.SetNow(c.now);
        Matrix4 view;
        game.ComputeView(&view);
        ExpectMatrix(c.want, view, 5e-3f, "orbit");
        ExpectVector(Vector3{0, 0, 0}, Vec3TransformCoord(c.eye, view), 0.05f, "orbit eye in view space");
    }
    // The Game's own camera is left alone.
    EXPECT_EQ(game.m_camera.x, 0);
    EXPECT_EQ(game.m_camera.yaw, 0);
}

TEST_F(FrameCameraTest, FreeCameraMovesAlongItsViewByCamSpeedTimesTheFrame)
{
    struct
    {
        const char* what;
        float yaw, pitch;
        std::vector<int> held;
        int joyX, joyY;
        const char* camSpeed;
        int frameMs;  // through Update, clamped to 4..100
        Vector3 move;
    } cases[] = {
        // Looking straight down (yaw and pitch 0), forward is down.
        {"up", 0, 0, {ACTION_UP}, 0, 0, "1", 20, {0, -20, 0}},
        {"down", 0, 0, {ACTION_DOWN}, 0, 0, "1", 20, {0, 20, 0}},
        {"left", 0, 0, {ACTION_LEFT}, 0, 0, "1", 20, {-20, 0, 0}},
        {"up, turned a quarter", HALF_PI, 0, {ACTION_UP}, 0, 0, "1", 20, {20, 0, 0}},
        {"up and right, turned and tilted", 1.0f, 0.5f, {ACTION_UP, ACTION_RIGHT}, 0, 0, "1", 20,
         {25.575251f, 7.346222f, -9.588511f}},
        {"speed 0.5 over 40 ms", 0, 0, {ACTION_UP}, 0, 0, "0.5", 40, {0, -20, 0}},
        {"a 250 ms frame counts 100", 0, 0, {ACTION_UP}, 0, 0, "1", 250, {0, -100, 0}},
        {"a 0 ms frame counts 4", 0, 0, {ACTION_LEFT}, 0, 0, "1", 0, {-4, 0, 0}},
        // The controller: the weaker axis counts 0, both count when equal.
        {"stick up, a little right", 0, 0, {}, 300, -500, "1", 20, {0, -20, 0}},
        {"stick right, a little down", 0, 0, {}, 600, 250, "1", 20, {20, 0, 0}},
        {"stick up and right alike", 1.0f, 0.5f, {}, 400, -400, "1", 20, {25.575251f, 7.346222f, -9.588511f}},
        {"stick inside the dead zone", 0, 0, {}, 200, -200, "1", 20, {0, 0, 0}},
        {"key and stick against each other", 0, 0, {ACTION_UP}, 0, 900, "1", 20, {0, 0, 0}},
    };
    for (auto& c : cases) {
        game.SetMode(MODE_FREE_CAMERA);
        Camera& camera = game.GameCamera();
        camera.x = 100;
        camera.y = 200;
        camera.z = 300;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        for (int action = ACTION_UP; action <= ACTION_ENTER; ++action)
            game.Actions().ClearActionState(action);
        for (int action : c.held)
            game.Actions().SetActionState(action, 1, 0, 0);
        input.joyX = c.joyX;
        input.joyY = c.joyY;
        game.m_camSpeed.Set(c.camSpeed);
        game.SetFrameTime(c.frameMs);
        game.Update();
        ExpectVector(Vector3{100 + c.move.x, 200 + c.move.y, 300 + c.move.z}, Vector3{camera.x, camera.y, camera.z},
                     1e-3f, c.what);
        EXPECT_NEAR(c.yaw, camera.yaw, 1e-6f) << c.what;
    }
}

TEST_F(FrameCameraTest, FreeCameraTurnsByTheMouseLookOfThePoll)
{
    game.SetMode(MODE_FREE_CAMERA);
    Camera& camera = game.GameCamera();
    camera.yaw = 6.2f;
    camera.pitch = 0.1f;
    camera.roll = 0.4f;
    // Two movements since the poll, 100 counts right and 50 up in all, then
    // the frame: yaw wraps past 2 pi, pitch below 0. A release adds nothing.
    game.OnMouseLook(ACTION_MOUSE_MOVE, 1, 0, PackPair(60, -20));
    game.OnMouseLook(ACTION_MOUSE_MOVE, 0, 0, PackPair(60, -20));
    game.OnMouseLook(ACTION_MOUSE_MOVE, 1, 0, PackPair(40, -30));
    game.SetFrameTime(20);
    game.Update();
    EXPECT_NEAR(0.216815f, camera.yaw, 1e-4f);
    EXPECT_NEAR(6.233185f, camera.pitch, 1e-4f);
    EXPECT_EQ(0, camera.roll);
    // The next poll clears the increments: a frame without mouse movement
    // keeps the angles.
    game.OnPollInput();
    game.Update();
    EXPECT_NEAR(0.216815f, camera.yaw, 1e-4f);
}

TEST_F(FrameCameraTest, ShakeTiltsTheWorldAboutTheLevelCentreAndRunsDown)
{
    Rules& rules = game.GetWorld().m_level.m_rules;
    rules.cameraShakePeriod = 120;
    game.m_shakeForce = 4;
    Matrix4 m = MatrixIdentity();
    game.m_shakeTime = 0;
    EXPECT_FALSE(game.CameraShakeMatrix(&m));

    // 60 ms left of a 120 ms period: 4 degrees about y, sin(pi / 4) x 4
    // degrees about z.
    game.m_shakeTime = 60;
    ASSERT_TRUE(game.CameraShakeMatrix(&m));
    const Row4 half[4] = {{{0.996349f, 0.049225f, -0.069756f, 0}},
                          {{-0.049345f, 0.998782f, 0, 0}},
                          {{0.069671f, 0.003442f, 0.997564f, 0}},
                          {{-26.042996f, -25.989420f, 35.852617f, 1}}};
    ExpectMatrix(half, m, 1e-4f, "shake at 60 ms");
    // The level centre on the floor plane stays where it is.
    ExpectVector(Vector3{500, 0, 400}, Vec3TransformCoord(Vector3{500, 0, 400}, m), 1e-3f, "centre");

    // The frame runs the shake down by the clamped frame time, not below 0.
    game.SetMode(MODE_PLAY);
    game.SetFrameTime(30);
    game.Update();
    EXPECT_EQ(30, game.m_shakeTime);
    ASSERT_TRUE(game.CameraShakeMatrix(&m));
    const Row4 later[4] = {{{0.998425f, 0.026681f, -0.049345f, 0}},
                           {{-0.026713f, 0.999643f, 0, 0}},
                           {{0.049328f, 0.001318f, 0.998782f, 0}},
                           {{-18.943760f, -13.867579f, 25.159948f, 1}}};
    ExpectMatrix(later, m, 1e-4f, "shake at 30 ms");
    game.SetFrameTime(250);
    game.Update();
    EXPECT_EQ(0, game.m_shakeTime);
    EXPECT_FALSE(game.CameraShakeMatrix(&m));

    // A period of 0 shakes nothing rather than giving a broken view.
    rules.cameraShakePeriod = 0;
    game.m_shakeTime = 60;
    EXPECT_FALSE(game.CameraShakeMatrix(&m));
}

TEST_F(FrameCameraTest, ListenerVelocityIsUnitsPerSecond)
{
    const Vector3 front = {0, 0, 1}, top = {0, 1, 0};
    struct
    {
        const char* what;
        Vector3 eye;
        int frameMs;
        Vector3 velocity;
    } steps[] = {
        // Nothing to move from on the first frame, wherever it starts.
        {"first frame", {900, 1100, 690}, 16, {0, 0, 0}},
        {"10 right and 5 back in 20 ms", {910, 1100, 685}, 20, {500, 0, -250}},
        {"standing", {910, 1100, 685}, 40, {0, 0, 0}},
        // The listener's frame time is not clamped.
        {"100 up in 250 ms", {910, 1200, 685}, 250, {0, 400, 0}},
        {"a frame of 0 ms", {920, 1200, 685}, 0, {0, 0, 0}},
        {"2 down in 4 ms", {920, 1198, 685}, 4, {0, -500, 0}},
    };
    for (auto& s : steps) {
        game.MoveListener(s.eye, front, top, s.frameMs);
        ExpectVector(s.velocity, game.m_listenerVelocity, 1e-2f, s.what);
        ExpectVector(s.eye, game.m_lastListener, 0, s.what);
    }
}

TEST_F(FrameCameraTest, FireButtonActsOnItsChangesOnly)
{
    game.SetMode(MODE_PLAY);
    game.m_lookYaw = 0.5f;
    game.m_lookPitch = -0.5f;
    game.OnPollInput();
    EXPECT_EQ(0, game.m_lookYaw);
    EXPECT_EQ(0, game.m_lookPitch);
    EXPECT_EQ(0, game.Actions().GetActionState(ACTION_FIRE));

    struct
    {
        uint32_t buttons;
        int keyboardFire;  // -1: the keyboard leaves the state alone
        int fire;
    } polls[] = {
        {1u << 3, -1, 1},  // button 3 goes down
        {1u << 3, 0, 0},   // the Space key's release turns fire off; the
                           // button, still held, does not turn it on again
        {1u << 3, -1, 0},
        {0, -1, 0},        // released
        {1u << 8, -1, 1},  // button 8, the last one read
        {1u << 9, -1, 0},  // button 9 is not a fire button
        {1u << 0, 1, 1},
    };
    int index = 0;
    for (auto& p : polls) {
        input.joyButtons = p.buttons;
        game.OnPollInput();
        if (p.keyboardFire >= 0)
            game.Actions().SetActionState(ACTION_FIRE, p.keyboardFire, 0, 0);
        EXPECT_EQ(p.fire, game.Actions().GetActionState(ACTION_FIRE)) << "poll " << index;
        ++index;
    }

    // In the main menu a held button activates the selected item once.
    input.joyButtons = 0;
    game.OnPollInput();
    game.Actions().SetDefaultBindings();
    game.SetMode(MODE_MAIN_MENU);
    game.MainMenu()->ShowPage(PAGE_MAIN);
    Drain();
    input.joyButtons = 1u << 2;
    for (int i = 0; i < 3; ++i)
        game.OnPollInput();
    std::vector<Event> events = Drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(MSG_NEW_GAME, events[0].type);
}

}  // namespace
