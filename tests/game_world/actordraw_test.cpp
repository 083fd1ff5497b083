// Drawing actors through the renderer seam: the world matrix, the blink
// and the hero's state colours, the ghost trail, the pirates' roll and the
// animation states an actor holds (released on a new Attach and at its
// end).
#include <math.h>

#include "effectids.h"
#include "play_fixture.h"

namespace {

class Drawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGameXml();
        Held<XmlDocument> document(ParseText("<entities>"
                                             "<entity class=\"Model\" id=\"delver\" file=\"d\" scale=\"2\"/>"
                                             "<entity class=\"Model\" id=\"chest\" file=\"c\"/>"
                                             "<entity class=\"Model\" id=\"goldenPile\" file=\"g\" autoRotate=\"1\"/>"
                                             "<entity class=\"Model\" id=\"pirate\" file=\"p\"/>"
                                             "</entities>"));
        ASSERT_TRUE(registry.LoadDocument(document.get()));
        play.world.m_services.registry = &registry;
        play.Load({"___", "H__"});
    }

    FakeModelLoader loader;
    EntityRegistry registry{&loader};
    PlayWorld play;
};

TEST(ActorDrawMath, WorldMatrixAndTrailAlphas)
{
    Matrix4 m = ActorWorldMatrix(QuaternionRotationZ(3.14159265f / 2.0f), 2.0f, Vector3{1, 2, 3});
    // Row-vector convention: x turns into y.
    EXPECT_NEAR(0.0f, m.m[0][0], 1e-5f);
    EXPECT_NEAR(2.0f, m.m[0][1], 1e-5f);
    EXPECT_NEAR(-2.0f, m.m[1][0], 1e-5f);
    EXPECT_NEAR(2.0f, m.m[2][2], 1e-5f);
    EXPECT_EQ(1.0f, m.m[3][0]);
    EXPECT_EQ(3.0f, m.m[3][2]);
    EXPECT_EQ(1.0f, m.m[3][3]);
    EXPECT_FLOAT_EQ(0.5f, TrailAlpha(0));
    EXPECT_FLOAT_EQ(0.1f, TrailAlpha(4));
}

TEST(ActorDrawMath, HeroStateColours)
{
    float c[4];
    bool keep;
    HeroStateColour(HERO_OVERWHELM, 1000, 3000, 300, c, &keep);
    EXPECT_FALSE(keep);
    EXPECT_EQ(0.5f, c[1]);
    HeroStateColour(HERO_REBORN, 2999, 3000, 300, c, &keep);  // phase 2999 / 299 = 10: shown
    EXPECT_EQ(1.0f, c[3]);
    HeroStateColour(HERO_REBORN, 2691, 3000, 300, c, &keep);  // period 269, phase 10
    HeroStateColour(HERO_REBORN, 300, 3000, 300, c, &keep);   // period 120, phase 2
    EXPECT_EQ(1.0f, c[3]);
    HeroStateColour(HERO_REBORN, 250, 3000, 300, c, &keep);  // period 115, phase 2
    HeroStateColour(HERO_REBORN, 130, 3000, 300, c, &keep);  // period 103, phase 1: half-transparent
    EXPECT_FLOAT_EQ(0.3f, c[3]);
    HeroStateColour(HERO_REBORN, 3000, 3000, 300, c, &keep);
    EXPECT_TRUE(keep);
    // Tiny blink frequencies keep a period of at least 1 ms.
    HeroStateColour(HERO_REBORN, 5, 3000, 2, c, &keep);
}

TEST_F(Drawing, HeroDrawsWithItsMaterialAndAHiddenBlinkPhaseDrawsNothing)
{
    play.hero->Draw();
    ASSERT_EQ(1u, play.renderer.draws.size());
    const RecordingRenderer::DrawCall& call = play.renderer.draws[0];
    EXPECT_EQ(registry.Model(9), call.model);
    EXPECT_FLOAT_EQ(50.0f, call.world.m[3][0]);
    EXPECT_FLOAT_EQ(0.0f, call.world.m[3][2]);  // draw offset (0, 0, -50)
    EXPECT_EQ(1.0f, call.material.diffuse[3]);
    play.hero->SetState(HERO_OVERWHELM);
    play.hero->Draw();
    EXPECT_EQ(0.5f, play.renderer.draws.back().material.diffuse[2]);
    // A bag with little life left, in a hidden phase of its blink.
    Actor* bag = new Bag(play.world);
    bag->Attach(EFFECT_BAG_RESTING);
    bag->m_timeToLive = 130;
    bag->Draw();
    EXPECT_EQ(2u, play.renderer.draws.size());
    bag->m_timeToLive = 300;
    bag->Draw();
    EXPECT_EQ(3u, play.renderer.draws.size());
    delete bag;
}

TEST_F(Drawing, TrailFadesAndShrinksWhileStandingStill)
{
    play.hero->SetState(HERO_SPEED_UP);
    for (int i = 0; i < 6; ++i) {
        play.hero->m_pos.x += 10.0f;
        play.hero->Draw();
    }
    EXPECT_EQ(5, play.hero->m_trailCount);
    play.renderer.draws.clear();
    play.hero->Draw();  // itself, then five copies
    ASSERT_EQ(6u, play.renderer.draws.size());
    EXPECT_FLOAT_EQ(0.5f, play.renderer.draws[1].material.diffuse[3]);
    EXPECT_FLOAT_EQ(0.1f, play.renderer.draws[5].material.diffuse[3]);
    EXPECT_EQ(2, play.renderer.depthModes.front());
    for (int i = 0; i < 5; ++i)
        play.hero->Draw();
    EXPECT_EQ(0, play.hero->m_trailCount);
}

TEST_F(Drawing, PiratesRollOnlyInPlayModeAndNotWhileTheHeroIsFrozen)
{
    // The test clock stands at 100000 ms, 800 ms into the roll's turn of
    // 1600 ms: half a turn about the model's z axis for a pirate facing
    // left, whose model (all angles 0) otherwise stands unturned.
    Pirate* pirate = new Pirate(play.world);
    pirate->SetPosition(PlayWorld::Centre(1, 1), DIR_LEFT);
    pirate->m_decisionTimer = 1000000;
    pirate->Update(0);
    struct Case
    {
        bool playMode;
        int heroState;
        float xAxisX;  // world matrix element (0, 0)
    } cases[] = {
        {false, HERO_NONE, 1.0f},
        {true, HERO_NONE, -1.0f},
        {true, HERO_FREEZE, 1.0f},
    };
    for (const Case& c : cases) {
        play.sink.playMode = c.playMode;
        play.hero->SetState(c.heroState);
        play.renderer.draws.clear();
        pirate->Draw();
        ASSERT_EQ(1u, play.renderer.draws.size());
        EXPECT_NEAR(c.xAxisX, play.renderer.draws[0].world.m[0][0], 1e-5f) << c.playMode << " " << c.heroState;
    }
    delete pirate;
}

TEST_F(Drawing, AnimationStatesAreReleasedOnAttachAndAtTheEnd)
{
    int before = play.renderer.liveStates;
    Bag* bag = new Bag(play.world);
    bag->Attach(EFFECT_BAG_RESTING);
    bag->Attach(EFFECT_BAG_RESTING);
    EXPECT_EQ(before + 1, play.renderer.liveStates);
    bag->Attach(EFFECT_GOLD_PILE);  // turning gold: one state, spinning
    EXPECT_EQ(before + 1, play.renderer.liveStates);
    EXPECT_NE(nullptr, dynamic_cast<SpinModifier*>(bag->Modifier()));
    delete bag;
    EXPECT_EQ(before, play.renderer.liveStates);
}

}  // namespace
