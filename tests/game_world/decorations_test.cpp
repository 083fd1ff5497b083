/*
 * Checks where decorations of a level stand, the vertices of the backdrop around it and the legs
 * that fish swim, for square levels given by their size in cells. The calls are plain functions
 * with expected numbers, but the fish tests also depend on generators that each draw advances, so
 * the order of calls matters there.
 */
#include "decorations.h"

#include <gtest/gtest.h>
#include <math.h>

TEST(Decorations, ClassTable)
{
    // The ids sit on both sides of each change of kind, such as 20 and 21 or 66, 67 and 68. A fish
    // height grows with the level: 25 * 15 + 120 = 495.
    struct Case
    {
        int id, kind, facing;
        float height;
    } cases[] = {
        {12, DECORATION_FISH, 3, 25 * 15 + 120},
        {20, DECORATION_FISH, 3, 25 * 15 + 120},
        {21, DECORATION_STATIC, 0, -90},
        {66, DECORATION_STATIC, 0, -90},
        {67, DECORATION_NONE, 0, 0},
        {68, DECORATION_STATIC, 0, -90},
        {71, DECORATION_STATIC, 0, -90},
        {72, DECORATION_NONE, 0, 0},
        {11, DECORATION_NONE, 0, 0},
        {-1, DECORATION_NONE, 0, 0},
    };
    for (const Case& c : cases) {
        DecorationClass got = DecorationClassOf(c.id, 15);
        EXPECT_EQ(c.kind, got.kind) << c.id;
        // Without a decoration the facing and height mean nothing here, so the zeros in those rows
        // are not compared.
        if (c.kind != DECORATION_NONE) {
            EXPECT_EQ(c.facing, got.facing) << c.id;
            EXPECT_FLOAT_EQ(c.height, got.height) << c.id;
        }
    }
}

TEST(Decorations, PlacementGridOnFifteenCells)
{
    Vector3 p;
    ASSERT_TRUE(PlaceDecoration({30, 0, 0}, 15, -90.0f, &p));
    EXPECT_FLOAT_EQ(-1500.0f, p.x);
    EXPECT_FLOAT_EQ(-90.0f, p.y);
    EXPECT_FLOAT_EQ(-2300.0f, p.z);
    // Cell (44, 22) is the last one accepted on 15 cells; the refusals below step one past each
    // edge in turn.
    EXPECT_TRUE(PlaceDecoration({30, 44, 22}, 15, 0, &p));
    EXPECT_FALSE(PlaceDecoration({30, 45, 0}, 15, 0, &p));
    EXPECT_FALSE(PlaceDecoration({30, 0, 23}, 15, 0, &p));
    EXPECT_FALSE(PlaceDecoration({30, -1, 0}, 15, 0, &p));
    EXPECT_FALSE(PlaceDecoration({30, 0, -1}, 15, 0, &p));
}

TEST(Decorations, BackdropVertices)
{
    GroundVertex v[16];
    BuildBackdropVertices(v, 10);
    EXPECT_FLOAT_EQ(-3500.0f, v[0].x);
    EXPECT_FLOAT_EQ(3500.0f, v[2].x);
    EXPECT_FLOAT_EQ(1500.0f, v[0].y);
    // Height is in z here, while PlaceDecoration returns it in y.
    EXPECT_FLOAT_EQ(-90.0f, v[6].z);
    EXPECT_FLOAT_EQ(-3500.0f, v[12].y);
    EXPECT_FLOAT_EQ(1.98f, v[6].u2);
    EXPECT_FLOAT_EQ(0.0f, v[15].u2);
    EXPECT_FLOAT_EQ(1.0f, v[5].v2);
    EXPECT_FLOAT_EQ(v[3].x / 1500.0f, v[3].u);
    EXPECT_EQ(0xFF808080u, v[9].colour);
    uint16_t indices[48];
    EXPECT_EQ(30, BuildStripIndices(indices, 3, 1));
}

TEST(FishLegs, FixedSeedsGiveTheSameLegs)
{
    FishGenerators a, b;
    Vector3 start = Vec3Set(1000.0f, 495.0f, 800.0f);
    FishLeg first = PlanFishLeg(a, start, 15, 15);
    EXPECT_EQ(22309, first.fullTime);  // the first draw from 74751
    EXPECT_GE(first.tries, 1);
    for (int i = 0; i < 20; ++i) {
        // The first leg already came from a, so in round 0 only b draws; from then on both
        // generators stay in step.
        FishLeg x = i == 0 ? PlanFishLeg(b, start, 15, 15) : PlanFishLeg(a, start, 15, 15);
        FishLeg y = i == 0 ? first : PlanFishLeg(b, start, 15, 15);
        EXPECT_EQ(x.fullTime, y.fullTime);
        EXPECT_GE(x.fullTime, 16000);
        EXPECT_LE(x.fullTime, 30000);
        EXPECT_FLOAT_EQ(x.target.x, y.target.x);
        EXPECT_FLOAT_EQ(x.target.z, y.target.z);
        EXPECT_GE(x.target.x, 0.0f);
        EXPECT_LE(x.target.x, 44 * 50.0f);
        EXPECT_GE(x.target.z, 25 * 15 + 200.0f);
        EXPECT_LE(x.target.z, 100 * 15 + 200.0f);
        // Fewer than ten tries means the target passed both distance tests. From x = 1000 it must
        // then lie beyond 2000, as the range is 0 to 2200.
        if (x.tries < 10) {
            EXPECT_LT(fabsf(x.target.z - start.z), 500.0f);
            EXPECT_GT(fabsf(x.target.x - start.x), 1000.0f);
        }
        EXPECT_EQ(x.towardPlusX, x.target.x >= start.x);
    }
}

TEST(FishLegs, TenthTryIsKeptWhenNonePasses)
{
    // Two cells wide: no target lies 1000 units away in x.
    FishGenerators generators;
    Vector3 start = Vec3Set(100.0f, 170.0f, 300.0f);
    FishLeg leg = PlanFishLeg(generators, start, 2, 2);
    EXPECT_EQ(10, leg.tries);
    EXPECT_GE(leg.target.x, 0.0f);
    // The last column is 3 * 2 - 1 = 5, at 5 * 50 = 250.
    EXPECT_LE(leg.target.x, 250.0f);
    EXPECT_FLOAT_EQ(start.y, leg.target.y);
}

TEST(FishLegs, RandomRangeSpansItsBounds)
{
    GameRandom r(FISH_RANDOM_SEED);
    for (int i = 0; i < 100; ++i) {
        float v = RandomRange(r, -1.0f, 1.0f);
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }
}
