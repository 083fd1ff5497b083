// Actor basics: placing, facing rotations from a model entity, the blink
// near the end of a life, and the two proximity queries.
#include <math.h>

#include "effectids.h"
#include "registry.h"
#include "world.h"
#include "world_fixture.h"

namespace {

const float PI = 3.14159265f;

void ExpectQuaternion(const Quaternion& expected, const Quaternion& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5);
    EXPECT_NEAR(expected.y, actual.y, 1e-5);
    EXPECT_NEAR(expected.z, actual.z, 1e-5);
    EXPECT_NEAR(expected.w, actual.w, 1e-5);
}

TEST(ActorBasics, FacingRotations)
{
    ModelEntity model;
    model.angles[ROT_YR] = PI / 2;   // right: a quarter turn about y
    model.angles[ROT_XU] = PI;       // up: half a turn about x
    model.angles[ROT_ZD] = -PI / 2;  // down: about z
    float h = sqrtf(0.5f);
    ExpectQuaternion(Quaternion{0, h, 0, h}, FacingRotation(&model, DIR_RIGHT));
    ExpectQuaternion(Quaternion{1, 0, 0, 0}, FacingRotation(&model, DIR_UP));
    ExpectQuaternion(Quaternion{0, 0, -h, h}, FacingRotation(&model, DIR_DOWN));
    ExpectQuaternion(QuaternionIdentity(), FacingRotation(&model, DIR_LEFT));
    ExpectQuaternion(QuaternionIdentity(), FacingRotation(&model, 4));
    ExpectQuaternion(QuaternionIdentity(), FacingRotation(nullptr, DIR_RIGHT));
    // Order: Ry first, then Rx, then Rz as products.
    model.angles[ROT_XL] = 0.3f;
    model.angles[ROT_YL] = 0.7f;
    model.angles[ROT_ZL] = -1.1f;
    Quaternion ry{0, sinf(0.35f), 0, cosf(0.35f)};
    ExpectQuaternion(QuaternionMultiply(QuaternionMultiply(ry, QuaternionRotationX(0.3f)), QuaternionRotationZ(-1.1f)),
                     FacingRotation(&model, DIR_LEFT));
}

TEST(ActorBasics, PlacingAndDefaults)
{
    ModelEntity model;
    model.angles[ROT_YR] = PI / 2;
    Actor actor(250.0f);
    EXPECT_EQ(50.0f, actor.m_pos.x);
    EXPECT_EQ(250.0f, actor.m_pos.y);
    EXPECT_EQ(-50.0f, actor.m_drawOffset.z);
    EXPECT_EQ(0.45f, actor.m_radius);
    EXPECT_EQ(-1, actor.m_timeToLive);
    EXPECT_EQ(1.0f, actor.m_material.diffuse[3]);
    EXPECT_EQ(0.0f, actor.m_material.power);
    actor.m_model = &model;
    actor.m_transformDirty = false;
    actor.SetPosition(Vector3{350, 250, 450}, DIR_RIGHT);
    EXPECT_EQ(DIR_RIGHT, actor.m_facing);
    EXPECT_EQ(DIR_RIGHT, actor.m_targetFacing);
    EXPECT_EQ(DIR_RIGHT, actor.m_lastTurnDir);
    EXPECT_EQ(450.0f, actor.m_prevPos.z);
    EXPECT_EQ(350.0f, actor.m_anchor.x);
    EXPECT_TRUE(actor.m_transformDirty);
    ExpectQuaternion(FacingRotation(&model, DIR_RIGHT), actor.m_orientation);
    EXPECT_EQ((CellPos{3, 4}), actor.Cell());

    // An effect attached before the actor is placed (a diamond's light made
    // in its constructor) moves with it; a detached one stays.
    Effect light(EFFECT_KIND_LIGHT);
    Effect left(EFFECT_KIND_LIGHT);
    actor.AttachEffect(&light);
    actor.AttachEffect(&left);
    actor.DetachEffect(&left);
    actor.SetPosition(Vector3{750, 250, 1150}, DIR_UP);
    EXPECT_EQ(750.0f, light.m_pos.x);
    EXPECT_EQ(1150.0f, light.m_pos.z);
    EXPECT_NE(750.0f, left.m_pos.x);
    actor.DetachEffect(&light);
}

TEST(ActorBasics, Blink)
{
    // Hidden when trunc(ttl / period) is odd, the period shrinking from F
    // (299 at 2999 ms left) to F / 3 (120 at 300 ms left).
    struct Case
    {
        int ttl, timeOut, freq;
        bool hidden;
    } cases[] = {
        {2999, 3000, 300, false},  // period 299: 10
        {2700, 3000, 300, true},   // period 280: 9
        {300, 3000, 300, false},   // period 120: 2
        {200, 3000, 300, true},    // period 113: 1
        {130, 3000, 300, true},    // period 108: 1
        {3000, 3000, 300, false},  // not blinking yet
        {5000, 3000, 300, false}, {0, 3000, 300, false},
        {-1, 3000, 300, false},   {5, 3000, 1, true},  // a period of 0 is raised to 1: 5
        {4, 3000, 0, false},                           // 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hidden, BlinkHidden(c.ttl, c.timeOut, c.freq)) << c.ttl << " " << c.freq;
}

TEST(ActorBasics, ProximityQueries)
{
    World world(WorldServices(), 0.0f);
    auto place = [&](int type, float x, float z, float radius) {
        Actor* actor = new Actor(0.0f);
        actor->m_type = type;
        actor->m_pos = Vector3{x, 0.0f, z};
        actor->m_radius = radius;
        world.AddActor(actor);
        return actor;
    };
    Actor* self = place(EFFECT_HERO, 150, 150, 0.45f);
    Actor* close = place(EFFECT_PIRATE, 150 + 90, 150, 0.45f);  // exactly at 0.9 cells
    Actor* far = place(EFFECT_PIRATE, 150, 150 + 91, 0.45f);    // just outside
    Actor* high = place(EFFECT_BAG_RESTING, 150, 150, 0.45f);
    high->m_pos.y = 1000;  // above: horizontal distance 0
    world.UpdateLifetimes(0);
    std::vector<Actor*> near;
    world.CollectActorsNear(near, self->m_pos, self, 1.0f);
    EXPECT_EQ((std::vector<Actor*>{close, high}), near);
    near.clear();
    world.CollectActorsNear(near, self->m_pos, self, 0.99f);
    EXPECT_EQ((std::vector<Actor*>{high}), near);
    EXPECT_TRUE(world.IsActorNearCell(CellPos{2, 1}, {EFFECT_PIRATE}, self));        // close sits 10 from (250, 150)
    EXPECT_FALSE(world.IsActorNearCell(CellPos{1, 1}, {EFFECT_BAG_RESTING}, self));  // 3-D distance 10 cells
    EXPECT_FALSE(world.IsActorNearCell(CellPos{1, 1}, {EFFECT_HERO}, self));         // self is skipped
    EXPECT_FALSE(world.IsActorNearCell(CellPos{1, 3}, {EFFECT_PIRATE}, self));
    EXPECT_TRUE(world.IsActorNearCell(CellPos{1, 2}, {EFFECT_PIRATE, EFFECT_BAG_RESTING}, nullptr));
    (void)far;
}

}  // namespace
