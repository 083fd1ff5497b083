/*
 * Checks the numbers behind the underwater effect: the sway and projection matrices, the corners
 * of the ray and bubble quads, and the caustics matrix. The clock is passed in as milliseconds, so
 * the tests pick times where a sine is zero or at its peak and compare with values worked out by
 * hand. They share no state and need no order.
 */
#include "underwater.h"

#include <gtest/gtest.h>
#include <math.h>

TEST(Underwater, AtTimeZeroNoSwayAndFNinety)
{
    Matrix4 sway = WobbleSway(0, 20, 10);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, sway.m[r][c], 1e-4f) << r << c;
    float fov = 0;
    // 4 % taller: w = 800, h = 624; w > h so Fx = 90 * 800 / 624.
    Matrix4 p = WobbleProjection(0, 800, 600, &fov);
    EXPECT_FLOAT_EQ(90.0f, fov);
    EXPECT_NEAR(1.0f / tanf(90.0f * 800.0f / 624.0f * 3.14159265f / 720.0f), p.m[0][0], 1e-5f);
    // Degrees times pi / 720 give a quarter of the angle in radians: 90 becomes pi / 8, so this
    // entry is about 2.414.
    EXPECT_NEAR(1.0f / tanf(90.0f * 3.14159265f / 720.0f), p.m[1][1], 1e-5f);
    // Fits a near plane of 20 and a far plane of 7000: 7000 / 6980 = 1.0028653, and -20 times that
    // is m[3][2].
    EXPECT_FLOAT_EQ(1.0028653f, p.m[2][2]);
    EXPECT_FLOAT_EQ(1.0f, p.m[2][3]);
    EXPECT_FLOAT_EQ(-20.057306f, p.m[3][2]);
    EXPECT_FLOAT_EQ(0.0f, p.m[3][3]);
}

TEST(Underwater, SwayTurnsAboutTheLevelCentre)
{
    // A quarter period (2.5 s): one degree; the centre stays put.
    Matrix4 sway = WobbleSway(2500, 20, 10);
    Vector3 centre = Vec3TransformCoord(Vec3Set(1000, 0, 500), sway);
    EXPECT_NEAR(1000.0f, centre.x, 1e-2f);
    EXPECT_NEAR(500.0f, centre.z, 1e-2f);
    // The sine's sign depends on the direction of the turn, which fabsf leaves open.
    EXPECT_NEAR(sinf(3.14159265f / 180.0f), fabsf(sway.m[0][2]), 1e-4f);
}

TEST(Underwater, GodRayAndBubbleCornersAtASetClock)
{
    QuadCorner rays[4][4];
    Vector3 eye = Vec3Set(1000, 1000, -1000);
    GodRayCorners(0, eye, rays);
    // At clock 0 no sway: the bottom's middle lies straight 3000 below the top in z.
    Vector3 bottom = Vec3Scale(Vec3Add(rays[1][2].position, rays[1][3].position), 0.5f);
    EXPECT_NEAR(-100.0f, bottom.x, 1e-2f);
    EXPECT_NEAR(-1000.0f, bottom.z, 1e-2f);
    // Corners 0 and 1 span the top edge, 2 and 3 the bottom.
    float topWidth = sqrtf(Vec3Dot(Vec3Subtract(rays[1][1].position, rays[1][0].position),
                                   Vec3Subtract(rays[1][1].position, rays[1][0].position)));
    float bottomWidth = sqrtf(Vec3Dot(Vec3Subtract(rays[1][2].position, rays[1][3].position),
                                      Vec3Subtract(rays[1][2].position, rays[1][3].position)));
    EXPECT_NEAR(160.0f, topWidth, 1e-2f);
    EXPECT_NEAR(300.0f, bottomWidth, 1e-2f);
    EXPECT_EQ(0x7F7F7F7Fu, rays[2][0].colour);
    EXPECT_EQ(0x3F3F3F3Fu, rays[2][3].colour);
    EXPECT_FLOAT_EQ(0.0625f, rays[3][2].v);
    GodRayCorners(15708, eye, rays);  // a quarter of the sway's period
    Vector3 mid = Vec3Scale(Vec3Add(rays[0][2].position, rays[0][3].position), 0.5f);
    EXPECT_NEAR(1000.0f + 200.0f, mid.x, 0.5f);

    QuadCorner bubbles[2][4];
    BubbleCorners(1000, Vec3Set(700, 500, 900), bubbles);
    EXPECT_FLOAT_EQ(0.23f, bubbles[0][0].v);
    // Corner 1 lies three texture repeats from corner 0.
    EXPECT_FLOAT_EQ(3.23f, bubbles[0][1].v);
    EXPECT_FLOAT_EQ(0.46f, bubbles[1][3].v);
    EXPECT_EQ(0xDDDDDDDDu, bubbles[1][0].colour);
    EXPECT_EQ(0x77777777u, bubbles[1][2].colour);
    EXPECT_NEAR(400.0f, fabsf(bubbles[1][3].position.x - bubbles[1][0].position.x), 1e-2f);
}

TEST(Underwater, CausticsProjectionScale)
{
    Matrix4 m = CausticsProjection(1.0f, 0.005f);
    Vector3 p = Vec3TransformCoord(Vec3Set(200, 0, 0), m);
    EXPECT_NEAR(1.0f, p.x, 1e-5f);
    Vector3 q = Vec3TransformCoord(Vec3Set(0, 200, 0), m);
    // The angle is -30 degrees, so 200 * 0.005 shrinks to about 0.866; x above keeps its full 1.
    EXPECT_NEAR(cosf(-0.5235988f), q.y, 1e-5f);
}
