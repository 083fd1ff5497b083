/*
 * Checks the cell constants and the vector, matrix and quaternion helpers against fixed expected
 * values. Points are treated as row vectors, so the left factor of a matrix product acts first and
 * a translation sits in the fourth row. Results that pass through sine and cosine are compared
 * within TOL, because PI itself is rounded.
 */
#include <gtest/gtest.h>

#include "units.h"

static const float PI = 3.14159265f;
static const float TOL = 1e-5f;

// v is evaluated three times, so pass an expression without side effects.
#define EXPECT_VEC3(v, ex, ey, ez)     \
    do {                               \
        EXPECT_NEAR((v).x, (ex), TOL); \
        EXPECT_NEAR((v).y, (ey), TOL); \
        EXPECT_NEAR((v).z, (ez), TOL); \
    } while (0)

TEST(Math, Units)
{
    EXPECT_EQ(CELL_SIZE, 100.0f);
    EXPECT_EQ(HALF_CELL, 50.0f);
    EXPECT_EQ(INNER_HALF_CELL, HALF_CELL);
    EXPECT_NEAR(CELL_EPSILON, 5.0f, TOL);
}

TEST(Math, VectorOperations)
{
    Vector3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_VEC3(Vec3Add(a, b), 5, 7, 9);
    EXPECT_VEC3(Vec3Subtract(a, b), -3, -3, -3);
    EXPECT_VEC3(ScaleVec3(2, a), 2, 4, 6);
    EXPECT_VEC3(Vec3Scale(a, 2), 2, 4, 6);
    EXPECT_VEC3(Vec3Negate(a), -1, -2, -3);
    EXPECT_FLOAT_EQ(Vec3Dot(a, b), 32);
    EXPECT_VEC3(Vec3Cross(a, b), -3, 6, -3);
    EXPECT_VEC3(Vec3Normalize(Vector3{3, 0, 4}), 0.6f, 0, 0.8f);
    // The length here is about 0.0017, and the expected result is the zero vector, not a unit
    // vector of 0.577 per component.
    EXPECT_VEC3(Vec3Normalize(Vector3{0.001f, 0.001f, 0.001f}), 0, 0, 0);
    Vector4 c = Vec4Set(1, 2, 3, 4);
    EXPECT_EQ(c.w, 4);
}

TEST(Math, MatricesFollowRowVectorConvention)
{
    Vector3 x = Vec3TransformCoord(Vector3{1, 0, 0}, MatrixRotationZ(PI / 2));
    EXPECT_VEC3(x, 0, 1, 0);
    // The origin first moves to (1, 2, 3); the quarter turn then maps (x, y) to (-y, x), which
    // gives (-2, 1, 3).
    Matrix4 m = MatrixMultiply(MatrixTranslation(1, 2, 3), MatrixRotationZ(PI / 2));
    EXPECT_VEC3(Vec3TransformCoord(Vector3{0, 0, 0}, m), -2, 1, 3);
    EXPECT_VEC3(Vec3TransformCoord(Vector3{0, 1, 0}, MatrixRotationX(PI / 2)), 0, 0, 1);
    EXPECT_VEC3(Vec3TransformCoord(Vector3{0, 0, 1}, MatrixRotationY(PI / 2)), 1, 0, 0);
    Matrix4 i = MatrixMultiply(MatrixIdentity(), MatrixTranslation(4, 5, 6));
    EXPECT_EQ(i.m[3][0], 4);
    EXPECT_EQ(i.m[3][2], 6);
    EXPECT_EQ(i.m[0][0], 1);
}

TEST(Math, QuaternionProductOrder)
{
    Quaternion qx = QuaternionRotationX(PI / 2), qz = QuaternionRotationZ(PI / 2);
    // The cross product of the x and z axes is -y, hence y = -0.5; swapping the factors flips that
    // sign alone.
    Quaternion a = QuaternionMultiply(qx, qz);
    EXPECT_NEAR(a.x, 0.5f, TOL);
    EXPECT_NEAR(a.y, -0.5f, TOL);
    EXPECT_NEAR(a.z, 0.5f, TOL);
    EXPECT_NEAR(a.w, 0.5f, TOL);
    Quaternion b = QuaternionMultiply(qz, qx);
    EXPECT_NEAR(b.x, 0.5f, TOL);
    EXPECT_NEAR(b.y, 0.5f, TOL);
    EXPECT_NEAR(b.z, 0.5f, TOL);
    EXPECT_NEAR(b.w, 0.5f, TOL);
    Quaternion id = QuaternionIdentity();
    EXPECT_EQ(id.w, 1);
    EXPECT_EQ(id.x, 0);
}
