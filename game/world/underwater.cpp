/*
 * Computes the moving matrices and quad corners of an underwater scene from a clock value. No
 * state is kept between calls, so the same arguments give the same result. The two corner
 * functions build long strips: SideVector finds the direction across a strip as seen from the eye,
 * and Corner moves an end point along it.
 */
#include "underwater.h"

#include <math.h>

namespace {

const float PI = 3.14159265f;

Vector3 SideVector(const Vector3& eye, const Vector3& a, const Vector3& b)
{
    Vector3 mid = Vec3Scale(Vec3Add(a, b), 0.5f);
    Vector3 n = Vec3Cross(Vec3Subtract(mid, eye), Vec3Subtract(b, a));
    float length2 = Vec3Dot(n, n);
    // With the eye on the strip's line, or with no length, there is no sideways direction. The
    // zero vector collapses the strip to a line and avoids a division by zero.
    if (length2 <= 0.00001f)
        return Vec3Set(0, 0, 0);
    return Vec3Scale(n, 1.0f / sqrtf(length2));
}

QuadCorner Corner(const Vector3& base, const Vector3& n, float r, uint32_t colour, float u, float v)
{
    return QuadCorner{Vec3Add(base, Vec3Scale(n, r)), colour, u, v};
}

}  // namespace

Matrix4 WobbleSway(uint32_t now, int width, int height)
{
    // The sine repeats every 10000 clock units and turns the scene by at most 1 degree either way.
    double a = now * 0.0002;
    float s = (float)sin(a * PI);
    // Moving the level's centre to the origin and back makes the rotation turn about that centre.
    Matrix4 t = MatrixTranslation(-HALF_CELL * width, 0.0f, -HALF_CELL * height);
    Matrix4 back = MatrixTranslation(HALF_CELL * width, 0.0f, HALF_CELL * height);
    Matrix4 r = MatrixRotationY(s * PI / 180.0f);
    return MatrixMultiply(MatrixMultiply(t, r), back);
}

Matrix4 WobbleProjection(uint32_t now, float w0, float h0, float* fov)
{
    double a = now * 0.0002;
    double theta = a * PI;
    float s = (float)sin(theta);
    // Width repeats every 12500 clock units and height every 10000, so the two pulses drift
    // against each other.
    float w = w0 * (float)(1.0 + 0.04 * sin(a * 2.5132742));
    float h = h0 * (float)(1.0 + 0.04 * cos(theta));
    float f = 90.0f + 1.5f * s;
    // At f = 90, a view of 800 by 600 gives fx = 120 and fy = 90; one of 600 by 800 gives fx = 90
    // and fy = 67.5.
    float fx = f, fy = f;
    if (w > h)
        fx = f * w / h;
    else
        fy = f * w / h;
    if (fov)
        *fov = f;
    Matrix4 m = MatrixSet(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Dividing by 720 takes the tangent of a quarter of the angle: 90 gives tan 22.5 degrees,
    // about 0.414, and a factor of about 2.414.
    m.m[0][0] = 1.0f / tanf(fx * PI / 720.0f);
    m.m[1][1] = 1.0f / tanf(fy * PI / 720.0f);
    m.m[2][2] = 1.0028653f;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -20.057306f;
    return m;
}

Matrix4 CausticsProjection(float strength, float causticsScale)
{
    float s = strength * causticsScale;
    Matrix4 scale = MatrixSet(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
    return MatrixMultiply(MatrixRotationX(-0.5235988f), scale);
}

void GodRayCorners(uint32_t clock, const Vector3& eye, QuadCorner out[4][4])
{
    const Vector3 tops[4] = {{1000, -500, 2000}, {-100, 200, 2000}, {1500, 200, 2000}, {700, 200, 2000}};
    // The lower ends swing by up to 200 while the tops stay fixed; the texture rows slide with the
    // same sine.
    float sway = 200.0f * (float)sin(clock * 0.0001);
    float t0 = (float)sin(clock * 0.0001);
    for (int i = 0; i < 4; ++i) {
        const Vector3& p = tops[i];
        Vector3 b = Vec3Add(p, Vec3Set(sway, 0, -3000));
        Vector3 n = SideVector(eye, p, b);
        out[i][0] = Corner(p, n, -80, 0x7F7F7F7F, 0, t0);
        out[i][1] = Corner(p, n, 80, 0x7F7F7F7F, 1, t0);
        out[i][2] = Corner(b, n, 150, 0x3F3F3F3F, 1, t0 + 0.0625f);
        out[i][3] = Corner(b, n, -150, 0x3F3F3F3F, 0, t0 + 0.0625f);
    }
}

void BubbleCorners(uint32_t clock, const Vector3& eye, QuadCorner out[2][4])
{
    const Vector3 a = {700, -700, 2000}, b = {700, -700, -100};
    float s = clock * 0.00046f;
    Vector3 n = SideVector(eye, a, b);
    struct Strip
    {
        // The second strip is twice as wide, scrolls twice as fast and uses the other half of the
        // texture's width.
        float r, u0, u1, va;
    } strips[2] = {{100, 0, 0.5f, s / 2}, {200, 0.5f, 1, s}};
    for (int i = 0; i < 2; ++i) {
        const Strip& q = strips[i];
        out[i][0] = Corner(a, n, -q.r, 0xDDDDDDDD, q.u0, q.va);
        out[i][1] = Corner(b, n, -q.r, 0x77777777, q.u0, q.va + 3);
        out[i][2] = Corner(b, n, q.r, 0x77777777, q.u1, q.va + 3);
        out[i][3] = Corner(a, n, q.r, 0xDDDDDDDD, q.u1, q.va);
    }
}
