// The actor and effect lists: lives counted down, removal in the same pass,
// the order of adding, the sort by model texture, and attachments.
#include "registry.h"
#include "world.h"
#include "world_fixture.h"

namespace {

// Counts destructor runs of actors and effects together; SetUp resets it, as it outlives each
// test.
int destroyed = 0;

class CountedActor : public Actor
{
public:
    CountedActor(int tag, int ttl) : tag(tag) { m_timeToLive = ttl; }
    ~CountedActor() override { ++destroyed; }
    int tag;
};

class CountedEffect : public Effect
{
public:
    explicit CountedEffect(int ttl) : Effect(EFFECT_KIND_LIGHT) { m_timeToLive = ttl; }
    ~CountedEffect() override { ++destroyed; }
};

// Lists the tags in the world's current order. The cast is unchecked, so every actor in the world
// must be a CountedActor.
std::vector<int> Tags(const World& world)
{
    std::vector<int> tags;
    for (const Actor* actor : world.m_actors)
        tags.push_back(static_cast<const CountedActor*>(actor)->tag);
    return tags;
}

class Lists : public ::testing::Test
{
protected:
    void SetUp() override { destroyed = 0; }
    World world{WorldServices(), 0.0f};
};

TEST_F(Lists, LivesAndRemoval)
{
    // A time to live of -1 means no limit; the others are in milliseconds.
    world.AddActor(new CountedActor(1, -1));
    world.AddActor(new CountedActor(2, 30));
    world.AddActor(new CountedActor(3, 10));
    world.AddEffect(new CountedEffect(-1));
    world.AddEffect(new CountedEffect(5));
    // Added objects wait outside the lists until the next UpdateLifetimes.
    EXPECT_TRUE(world.m_actors.empty());
    world.UpdateLifetimes(100);  // the added ones join after the countdown
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Tags(world));
    EXPECT_EQ(2u, world.m_effects.size());
    // Actor 3 goes from 10 to 0 and the effect from 5 to below 0, so both are freed in this pass;
    // actor 2 keeps 30 - 10 = 20.
    world.UpdateLifetimes(10);
    EXPECT_EQ((std::vector<int>{1, 2}), Tags(world));
    EXPECT_EQ(20, world.m_actors[1]->m_timeToLive);
    EXPECT_EQ(1u, world.m_effects.size());
    EXPECT_EQ(2, destroyed);
    // Far more time than any limit here: actor 2 goes, and the -1 values must not be counted down.
    for (int i = 0; i < 100; ++i)
        world.UpdateLifetimes(100);
    EXPECT_EQ((std::vector<int>{1}), Tags(world));
    EXPECT_EQ(-1, world.m_actors[0]->m_timeToLive);
    EXPECT_EQ(-1, world.m_effects[0]->m_timeToLive);
}

TEST_F(Lists, HeroAndSpawnerPointersDoNotOutliveTheirActors)
{
    world.AddActor(world.m_hero = new CountedActor(1, 5));
    world.AddActor(world.m_spawner = new CountedActor(2, 5));
    // The first pass only moves both into the list; the second brings them from 5 to 0 and frees
    // them.
    world.UpdateLifetimes(0);
    world.UpdateLifetimes(5);
    EXPECT_EQ(nullptr, world.m_hero);
    EXPECT_EQ(nullptr, world.m_spawner);
    world.AddActor(world.m_hero = new CountedActor(3, -1));
    // Actor 3 has not joined the list yet, so FreeActors must also free waiting actors and clear
    // m_hero, which makes three destroyed.
    world.FreeActors();
    EXPECT_EQ(nullptr, world.m_hero);
    EXPECT_EQ(3, destroyed);
}

TEST_F(Lists, SortedByModelTextureOnlyWhenTheListChanged)
{
    ModelEntity red, blue;
    red.texture = 7;
    blue.texture = 2;
    struct Spec
    {
        int tag;
        ModelEntity* model;
    } specs[] = {{1, nullptr}, {2, &red}, {3, &blue}, {4, &red}, {5, nullptr}, {6, &blue}};
    for (const Spec& s : specs) {
        CountedActor* actor = new CountedActor(s.tag, -1);
        actor->m_model = s.model;
        world.AddActor(actor);
    }
    world.UpdateLifetimes(0);
    // Texture 2 comes before 7, and actors without a model come last. Within a group the order of
    // adding is kept, so the sort must be stable.
    EXPECT_EQ((std::vector<int>{3, 6, 2, 4, 1, 5}), Tags(world));
    // A change of textures alone does not re-sort.
    red.texture = 0;
    world.UpdateLifetimes(16);
    EXPECT_EQ((std::vector<int>{3, 6, 2, 4, 1, 5}), Tags(world));
    world.AddActor(new CountedActor(7, -1));
    world.UpdateLifetimes(16);
    // Adding actor 7 triggers the sort, which now sees red's texture 0 ahead of blue's 2.
    EXPECT_EQ((std::vector<int>{2, 4, 3, 6, 1, 5, 7}), Tags(world));
}

TEST_F(Lists, AttachmentsLinkBothWays)
{
    // The effect dies first (a light of time to live 0 is freed by the first
    // pass): the actor no longer holds it.
    CountedActor* actor = new CountedActor(1, 20);
    CountedEffect* light = new CountedEffect(0);
    CountedEffect* trail = new CountedEffect(-1);
    actor->AttachEffect(light);
    actor->AttachEffect(trail);
    world.AddActor(actor);
    world.AddEffect(light);
    world.AddEffect(trail);
    // The first pass takes the objects in; the second frees the light, whose time is already 0.
    world.UpdateLifetimes(0);
    world.UpdateLifetimes(0);
    ASSERT_EQ(1u, actor->Attachments().size());
    EXPECT_EQ(trail, actor->Attachments()[0]);
    EXPECT_EQ(actor, trail->Owner());
    // The actor dies next: its effect gets 500 ms and lets go (the effects'
    // countdown of the same pass follows).
    world.UpdateLifetimes(20);
    EXPECT_TRUE(world.m_actors.empty());
    EXPECT_EQ(nullptr, trail->Owner());
    EXPECT_EQ(480, trail->m_timeToLive);
    // 480 - 479 leaves 1 ms, so the trail must still be there; the next millisecond ends it.
    world.UpdateLifetimes(479);
    EXPECT_EQ(1u, world.m_effects.size());
    world.UpdateLifetimes(1);
    EXPECT_TRUE(world.m_effects.empty());
    EXPECT_EQ(3, destroyed);
}

TEST_F(Lists, ReattachingMovesTheEffect)
{
    // These live on the stack and are never given to the world, which would delete them.
    Actor first, second;
    CountedEffect effect(-1);
    first.AttachEffect(&effect);
    // Attaching to a second actor takes the effect from the first, so it never has two owners.
    second.AttachEffect(&effect);
    EXPECT_TRUE(first.Attachments().empty());
    EXPECT_EQ(&second, effect.Owner());
    second.DetachEffect(&effect);
    EXPECT_EQ(nullptr, effect.Owner());
    // Detaching an effect that the actor does not hold must do nothing.
    first.DetachEffect(&effect);
    // Left attached on purpose: locals are destroyed in reverse order, so the effect goes while
    // second still holds it.
    second.AttachEffect(&effect);
}

}  // namespace
