// The effect classes on a recording canvas: the glow texels, fading in the
// last 500 ms, the rising text's geometry and alpha, particle pools on the
// emitter, and effects attached to actors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects.h"
#include "effects_fixture.h"
#include "particles.h"
#include "world.h"

// Checks the effect classes by numbers worked out by hand, mostly through the lines a recording
// canvas collects. Update moves an effect's own state (age, fade, particle clock) and Draw turns
// that state into canvas calls, while the time to live is counted down by World::UpdateLifetimes
// alone. Tests therefore call Update after changing a time to live and before looking at the fade.
// Effects given to a world are allocated with new and left to it; those drawn directly live on the
// stack.
TEST(GlowTexels, TableSymmetryAndBorder)
{
    // Distances run from the nearest of the four centre texels: row 40 is 40 - 32 = 8 away and row
    // 23 is 31 - 23 = 8 away, so both give 79.
    struct Case
    {
        int row, column, value;
    } cases
        [] =
            {
                {32, 32, 128}, {31, 31, 128}, {31, 32, 128},  // the four centre texels lie at distance 0
                {32, 40, 79},  {23, 32, 79},                  // distance 8 along an axis
                {40, 40, 58},                                 // (8, 8)
                {20, 50, 17},  {32, 50, 27},  {32, 56, 8},   {32, 58, 2},
                {32, 59, 0},   {32, 62, 0},  // the curve reaches 0 before the border
                {0, 32, 0},    {32, 0, 0},    {63, 31, 0},   {31, 63, 0},
                {1, 1, 0},     {-1, 5, 0},    {64, 5, 0},  // outside
            };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, GlowTexel(c.row, c.column)) << c.row << "," << c.column;
    uint8_t texels[GLOW_SIZE * GLOW_SIZE];
    BuildGlowTexels(texels);
    for (int row = 0; row < GLOW_SIZE; ++row)
        for (int column = 0; column < GLOW_SIZE; ++column) {
            uint8_t v = texels[row * GLOW_SIZE + column];
            ASSERT_EQ(GlowTexel(row, column), v);
            // Mirrored rows and swapped axes together imply mirrored columns as well, so these two
            // checks cover the full symmetry.
            ASSERT_EQ(v, texels[(63 - row) * GLOW_SIZE + column]);
            ASSERT_EQ(v, texels[column * GLOW_SIZE + row]);
            if (row == 0 || row == 63 || column == 0 || column == 63) {
                ASSERT_EQ(0, v);
            }
        }
}

TEST(EffectLifetimes, FadeOverTheLast500Milliseconds)
{
    // The fade is ttl / 500, held at 1 from 500 up: 250 gives 0.5 and 499 gives 0.998. A negative
    // time means no end and stays at 1, while 0 is fully faded.
    struct Case
    {
        int ttl;
        float fade;
    } cases[] = {{-1, 1.0f}, {0, 0.0f}, {1, 0.002f}, {250, 0.5f}, {499, 0.998f}, {500, 1.0f}, {20000, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.fade, EffectFade(c.ttl)) << c.ttl;
}

TEST(EffectLifetimes, LightGlowsWithFadeAndFlaresAtHalfStrength)
{
    RecordingCanvas canvas;
    LightEffect light(&canvas);
    EXPECT_EQ(EFFECT_KIND_LIGHT, light.m_kind);
    EXPECT_EQ(0xFFFFFFFFu, light.m_colour);
    EXPECT_FLOAT_EQ(1000.0f, light.m_radius);
    light.m_pos = Vector3{10, 20, 30};
    light.m_colour = 0x80FF0000u;
    light.m_radius = 200.0f;
    light.Update(16);  // time to live -1: never fades
    light.Draw();
    light.m_flare = true;
    light.m_timeToLive = 250;
    // Refreshes the fade without taking 16 ms off the time to live: 250 / 500 = 0.5. The glow
    // shrinks from 200 to 100 and the flare gets 0.5 * 0.5 = 0.25, while the colour keeps its
    // alpha.
    light.Update(16);
    light.Draw();
    EXPECT_EQ((std::vector<std::string>{"glow 10,20,30 size=200.00 colour=80ff0000",
                                        "glow 10,20,30 size=100.00 colour=80ff0000", "flare 10,20,30 strength=0.25"}),
              canvas.calls);
}

TEST(EffectLifetimes, WorldCountsDownAndRemovesEffects)
{
    RecordingCanvas canvas;
    World world{WorldServices(), 50.0f};
    LightEffect* forever = new LightEffect(&canvas);
    LightEffect* brief = new LightEffect(&canvas);
    brief->m_timeToLive = 600;
    world.AddEffect(forever);
    world.AddEffect(brief);
    // A step of 0 ms lets the added effects join the list without ageing them.
    world.UpdateLifetimes(0);
    ASSERT_EQ(2u, world.m_effects.size());
    // Five frames of 100 ms bring 600 down to 100. Had Update counted down as well, the brief
    // effect would be gone by now.
    for (int frame = 0; frame < 5; ++frame) {
        for (Effect* e : world.m_effects)
            e->Update(100);
        world.UpdateLifetimes(100);
    }
    ASSERT_EQ(2u, world.m_effects.size());
    EXPECT_EQ(100, brief->m_timeToLive);
    // The fade is worked out from the 100 ms left before this frame's countdown: 100 / 500 = 0.2.
    // The countdown then reaches 0, and at 0 the effect is removed.
    brief->Update(100);
    EXPECT_FLOAT_EQ(0.2f, brief->m_fade);
    world.UpdateLifetimes(100);
    ASSERT_EQ(1u, world.m_effects.size());
    EXPECT_EQ(forever, world.m_effects[0]);
    EXPECT_FLOAT_EQ(1.0f, forever->m_fade);
}

TEST(EffectLifetimes, ListUpdateAndDrawByKind)
{
    RecordingCanvas canvas;
    LightEffect light(&canvas);
    TextEffect text(&canvas, "Angry", 1000);
    // Declared before the effect that points to it, so it outlives that effect.
    PSystem system;
    ParticleEffect particles(&canvas, &system);
    light.m_timeToLive = 100;
    std::vector<Effect*> effects = {&text, &light, &particles};
    UpdateEffects(effects, 40);
    EXPECT_EQ(40, text.m_age);
    EXPECT_FLOAT_EQ(0.2f, light.m_fade);
    EXPECT_NEAR(0.04f, particles.Pool().m_clock, 1e-6);
    // Indexed by kind: text is 1, particles 2 and light 3. No kind has the value 0, hence the
    // empty first entry.
    const char* first[] = {"", "project", "particles", "glow"};
    for (int kind : {EFFECT_KIND_PARTICLES, EFFECT_KIND_TEXT, EFFECT_KIND_LIGHT}) {
        canvas.calls.clear();
        DrawEffects(effects, kind);
        ASSERT_FALSE(canvas.calls.empty()) << kind;
        // Position 0 means the line starts with that word. Text makes two calls, project and then
        // text; the light makes one because its flare is off.
        EXPECT_EQ(0u, canvas.calls[0].find(first[kind])) << kind;
        EXPECT_EQ(kind == EFFECT_KIND_TEXT ? 2u : 1u, canvas.calls.size()) << kind;
    }
}

TEST(TextEffects, RiseShrinkAndFade)
{
    // With t = age / timeOut held at 1, the text rises by 100 * t, its scale is 1.5 - 0.7 * t and
    // its alpha trunc((1 - t) * 255). At t = 0.5 that is 50 pixels, 1.15 and 127. A time out of 0
    // or less counts as t = 1.
    struct Case
    {
        int timeOut, age;
        float dy, scale;
        uint32_t alpha;
    } cases[] = {
        {1000, 0, 0.0f, 1.5f, 255},       // opaque at scale 1.5
        {1000, 500, -50.0f, 1.15f, 127},  // trunc(0.5 * 255)
        {1000, 1000, -100.0f, 0.8f, 0},   // 100 pixels higher, 0.8, transparent
        {1000, 1700, -100.0f, 0.8f, 0},   // drawn after its time: clamped, no wrapped alpha
        {0, 0, -100.0f, 0.8f, 0},         // no time out: already at the end, no division
        {-5, 40, -100.0f, 0.8f, 0},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        canvas.projected[0] = 400.0f;
        canvas.projected[1] = 300.0f;
        TextEffect text(&canvas, "+Life", c.timeOut);
        EXPECT_EQ(EFFECT_KIND_TEXT, text.m_kind);
        text.m_pos = Vector3{1, 2, 3};
        text.Update(c.age);
        text.Draw();
        ASSERT_EQ(2u, canvas.calls.size());
        EXPECT_EQ("project 1,2,3", canvas.calls[0]);
        char expected[160];
        // Text and shadow share one alpha: 127 gives 7fffffff over 7f111111. The x stays where the
        // projection put it; only y moves.
        snprintf(expected, sizeof(expected), "text '+Life' at 400.00,%.2f scale=%.2f colour=%08x shadow=%08x",
                 300.0f + c.dy, c.scale, c.alpha << 24 | 0xFFFFFFu, c.alpha << 24 | 0x111111u);
        EXPECT_EQ(expected, canvas.calls[1]) << c.timeOut << " " << c.age;
    }
}

TEST(ParticleEffects, EmitterFollowsThePositionAndScaleSpeedsTheClock)
{
    RecordingCanvas canvas;
    PSystem system;
    // The step is cut to whole milliseconds after scaling: 0.5 * 15 = 7.5 becomes 7 ms, and 0.01 *
    // 50 = 0.5 becomes 0, so the clock stands still. 3 * 16 gives 48 ms.
    struct Case
    {
        float scale;
        int dt;
        float seconds;
    } cases[] = {{1.0f, 16, 0.016f}, {3.0f, 16, 0.048f}, {0.5f, 15, 0.007f}, {0.01f, 50, 0.0f}};
    for (const Case& c : cases) {
        ParticleEffect effect(&canvas, &system);
        EXPECT_EQ(EFFECT_KIND_PARTICLES, effect.m_kind);
        EXPECT_EQ(&system, effect.System());
        effect.m_scale = c.scale;
        effect.m_pos = Vector3{100, 50, 250};
        effect.Update(c.dt);
        EXPECT_NEAR(c.seconds, effect.Pool().m_clock, 1e-6) << c.scale << " " << c.dt;
        // The position sits in the fourth row and the rest stays identity. Even with scale 3 the
        // diagonal is 1, so the scale affects time and not size.
        const Matrix4& m = effect.Pool().m_emitter;
        EXPECT_FLOAT_EQ(100.0f, m.m[3][0]);
        EXPECT_FLOAT_EQ(50.0f, m.m[3][1]);
        EXPECT_FLOAT_EQ(250.0f, m.m[3][2]);
        EXPECT_FLOAT_EQ(1.0f, m.m[0][0]);
        EXPECT_FLOAT_EQ(0.0f, m.m[0][1]);
        EXPECT_EQ(300, effect.Pool().m_capacity);
    }
    canvas.calls.clear();
    ParticleEffect effect(&canvas, &system);
    effect.Draw();
    EXPECT_EQ((std::vector<std::string>{"particles"}), canvas.calls);
    EXPECT_EQ(&system, canvas.lastSystem);
}

namespace {

// An actor that walks along a dug row, as the grid motion moves it.
struct Walker : Actor
{
    explicit Walker(World& world) : Actor(world.m_floorHeight)
    {
        m_game = &world;
        // One cell of 100 units takes 1000 ms, so a Move of 100 ms covers 10 units.
        m_cellTime = 1000.0f;
        m_digs = false;
    }
    bool CanEnterCell(const CellPos&, const CellPos&, bool outsideOrRock) override { return !outsideOrRock; }
};

class Attachments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameXml();
        ReadLevelText(world.m_level, PictureLevel({"....", "****", "...."}), rules);
        world.m_level.Populate();
        walker = new Walker(world);
        walker->SetPosition(Vector3{150, 0, 150}, DIR_RIGHT);
        world.AddActor(walker);
        light = new LightEffect(&canvas);
        world.AddEffect(light);
        // The world keeps the light in its list; attaching only makes it follow the walker,
        // starting at (150, 0, 150).
        walker->AttachEffect(light);
        world.UpdateLifetimes(0);
    }
    std::vector<Rules> rules = SampleRules({0});
    World world{WorldServices(), 0.0f};
    RecordingCanvas canvas;
    Walker* walker = nullptr;
    LightEffect* light = nullptr;
};

}  // namespace

TEST_F(Attachments, ALightFollowsItsActorAndFadesWhenTheActorDies)
{
    walker->m_move[0] = 1;
    walker->Move(100);
    EXPECT_FLOAT_EQ(160.0f, light->m_pos.x);
    EXPECT_FLOAT_EQ(150.0f, light->m_pos.z);
    EXPECT_EQ(walker, light->Owner());
    walker->m_timeToLive = 1;
    world.UpdateLifetimes(10);  // the actor goes; its light gets 500 ms, counted down at once
    EXPECT_TRUE(world.m_actors.empty());
    ASSERT_EQ(1u, world.m_effects.size());
    EXPECT_EQ(nullptr, light->Owner());
    // The actor is removed before the effects are counted in the same call, so 500 has already
    // become 490. From here 490 / 500 = 0.98, then 490 - 240 = 250 gives 0.5, and another 250 ends
    // it.
    EXPECT_EQ(490, light->m_timeToLive);
    light->Update(16);
    EXPECT_FLOAT_EQ(0.98f, light->m_fade);
    world.UpdateLifetimes(240);
    light->Update(16);
    EXPECT_FLOAT_EQ(0.5f, light->m_fade);
    world.UpdateLifetimes(250);
    EXPECT_TRUE(world.m_effects.empty());
}

TEST_F(Attachments, AnEffectThatDiesFirstLetsGoOfItsActor)
{
    light->m_timeToLive = 100;
    // 100 - 100 = 0 removes the light. It must leave the walker's attachments at the same time, or
    // the Move below would write to an effect that is gone.
    world.UpdateLifetimes(100);
    EXPECT_TRUE(world.m_effects.empty());
    EXPECT_TRUE(walker->Attachments().empty());
    walker->m_move[0] = 1;
    walker->Move(100);  // nothing left to follow it
    EXPECT_FLOAT_EQ(160.0f, walker->m_pos.x);
}
