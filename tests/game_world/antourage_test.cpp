// The decorations as actors: the class table's log line, grid and model
// filtering of the decoration list, and a fish's leg and turn.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include "decorations.h"
#include "play_fixture.h"

TEST(Antourage, UnknownIdsAreLoggedAndDecorationsWithoutAModelAreDropped)
{
    LogCapture log;
    PlayWorld play;
    play.Load({"_H__", "####"});
    // Without a registry no decoration has a model: none is kept (and none
    // leaks, as the leak checker of the test run would show).
    play.world.m_level.m_antItems = {{12, 0, 0}, {67, 1, 1}, {30, 2, 1}, {99, 0, 0}, {68, 500, 0}};
    std::vector<Actor*> list;
    BuildDecorations(play.world, list);
    EXPECT_TRUE(list.empty());
    std::string all = LogCapture::Joined();
    EXPECT_NE(std::string::npos, all.find("Antourage -- unknown git 67\n")) << all;
    EXPECT_NE(std::string::npos, all.find("Antourage -- unknown git 99\n")) << all;
    EXPECT_EQ(2u, LogCapture::Lines().size()) << all;
}

TEST(Antourage, DecorationsWithModelsStayTogetherByTextureAndNeverJoinTheActors)
{
    InstallGameXml();
    FakeModelLoader loader;
    EntityRegistry registry{&loader};
    Held<XmlDocument> entities(ParseText("<entities>"
                                         "<entity class=\"Model\" id=\"fish1\" file=\"f\" tex=\"5\"/>"
                                         "<entity class=\"Model\" id=\"korallBig1\" file=\"k\" tex=\"6\"/>"
                                         "<entity class=\"Model\" id=\"korallBig2\" file=\"k\" tex=\"5\"/>"
                                         "<entity class=\"Model\" id=\"arch0\" file=\"a\" tex=\"6\"/>"
                                         "</entities>"));
    ASSERT_TRUE(registry.LoadDocument(entities.get()));
    PlayWorld play;
    play.world.m_services.registry = &registry;
    play.Load({"_H__", "####"});
    // fish1 and korallBig2 share texture 5, korallBig1 has 6; korall1 has
    // no model and arch0 stands outside the placement grid.
    play.world.m_level.m_antItems = {{12, 0, 0}, {30, 2, 1}, {21, 1, 1}, {31, 3, 0}, {68, 500, 0}};
    std::vector<Actor*> list;
    BuildDecorations(play.world, list);
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(31, list[0]->m_type);  // before the first of its texture
    EXPECT_EQ(12, list[1]->m_type);
    EXPECT_EQ(30, list[2]->m_type);
    EXPECT_NE(nullptr, dynamic_cast<Fish*>(list[1]));
    EXPECT_EQ(nullptr, dynamic_cast<Fish*>(list[0]));
    // The decorations never join the world's actors, not even through the
    // list of those added this frame.
    std::vector<Actor*> actors = play.world.m_actors;
    EXPECT_TRUE(play.world.m_addedActors.empty());
    play.world.UpdateLifetimes(0);
    EXPECT_EQ(actors, play.world.m_actors);
    for (Actor* decoration : list)
        EXPECT_EQ(play.world.m_actors.end(), std::find(play.world.m_actors.begin(), play.world.m_actors.end(), decoration));
    DestroyDecorations(list);
}

TEST(Antourage, FishSwimsItsLegAndTurnsWithinTheFirstSecond)
{
    PlayWorld play;
    play.Load({"_H__", "####"});
    int width = play.world.m_level.m_width, height = play.world.m_level.m_height;
    Fish fish(play.world, 12, width, height);
    fish.SetPosition(Vec3Set(100, 0, 25.0f * height + 400), 0);
    fish.Update(16);
    ASSERT_GE(fish.m_swimTime, 16000);
    ASSERT_LE(fish.m_swimTime, 30000);
    EXPECT_EQ(fish.m_swimTime, fish.m_swimLeft);
    EXPECT_EQ(1000, fish.m_turnLeft);
    Vector3 legStart = fish.m_legStart, target = fish.m_legTarget;
    EXPECT_FLOAT_EQ(legStart.x, fish.m_pos.x);
    fish.Update(500);
    float share = 500.0f / fish.m_swimTime;
    EXPECT_NEAR(legStart.x + (target.x - legStart.x) * share, fish.m_pos.x, 0.01f);
    EXPECT_NEAR(legStart.z + (target.z - legStart.z) * share, fish.m_pos.z, 0.01f);
    fish.Update(600);  // the turn is over: the facing is kept from here
    Quaternion turned = fish.m_orientation;
    fish.Update(1000);
    EXPECT_FLOAT_EQ(turned.y, fish.m_orientation.y);
    EXPECT_FLOAT_EQ(turned.w, fish.m_orientation.w);
}

TEST(Antourage, DecorationsDestroyedAfterTheLevelsEffectsTouchNoneOfThem)
{
    // A lit decoration holds its light, which the world's effect list owns;
    // the level's clean-up frees the effects first, then the decorations go.
    PlayWorld play;
    play.Load({"_H__", "####"});
    std::vector<Actor*> list;
    for (int i = 0; i < 2; ++i) {
        Item* coral = new Item(30);
        coral->m_game = &play.world;
        Effect* light = new Effect(1);
        play.world.AddEffect(light);
        coral->AttachEffect(light);
        list.push_back(coral);
    }
    play.world.UpdateLifetimes(0);
    play.world.FreeActors();
    for (Actor* decoration : list)
        EXPECT_TRUE(decoration->Attachments().empty());
    DestroyDecorations(list);
    EXPECT_TRUE(list.empty());
}
