// World units and the engine's small math types.
//
// Vector3, Vector4 and Matrix4 have the memory layout of Direct3D's vector
// and matrix, so they pass to the render device unchanged. Points are row
// vectors multiplied from the left (p' = p * M); the translation lives in
// the fourth row. Angles are radians; everything is single precision.
#pragma once

#include <math.h>

const float CELL_SIZE = 100.0f;
const float HALF_CELL = 100.0f * 0.5f;
const float INNER_HALF_CELL = HALF_CELL;
const float CELL_EPSILON = 100.0f * 0.05f;

struct Vector3
{
    float x, y, z;
};

struct Vector4
{
    float x, y, z, w;
};

struct Matrix4
{
    float m[4][4];
};

struct Quaternion
{
    float x, y, z, w;
};

static_assert(sizeof(Vector3) == 12, "Vector3 must match D3DVECTOR");
static_assert(sizeof(Vector4) == 16, "Vector4 is four floats");
static_assert(sizeof(Matrix4) == 64, "Matrix4 must match D3DMATRIX");
static_assert(sizeof(Quaternion) == 16, "Quaternion is four floats");

inline Vector3 Vec3Set(float x, float y, float z) { return Vector3{x, y, z}; }
inline Vector3 Vec3Copy(const Vector3& v) { return v; }
inline Vector3 Vec3Add(const Vector3& a, const Vector3& b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Vec3Subtract(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 ScaleVec3(float s, const Vector3& v) { return Vector3{s * v.x, s * v.y, s * v.z}; }
inline Vector3 Vec3Scale(const Vector3& v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }
inline Vector3 Vec3Negate(const Vector3& v) { return Vector3{-v.x, -v.y, -v.z}; }
inline float Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Vec3Cross(const Vector3& a, const Vector3& b)
{
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v / |v| when the squared length is above 0.00001, else the zero vector.
inline Vector3 Vec3Normalize(const Vector3& v)
{
    float squared = Vec3Dot(v, v);
    if (!(squared > 0.00001f))
        return Vector3{0.0f, 0.0f, 0.0f};
    return Vec3Scale(v, 1.0f / sqrtf(squared));
}
inline Vector4 Vec4Set(float a, float b, float c, float d) { return Vector4{a, b, c, d}; }

inline Matrix4 MatrixSet(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
    return Matrix4{{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}};
}
inline Matrix4 MatrixIdentity() { return MatrixSet(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }
inline Matrix4 MatrixTranslation(float x, float y, float z)
{
    return MatrixSet(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}
inline Matrix4 MatrixRotationX(float a)
{
    float c = cosf(a), s = sinf(a);
    return MatrixSet(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}
inline Matrix4 MatrixRotationY(float a)
{
    float c = cosf(a), s = sinf(a);
    return MatrixSet(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}
inline Matrix4 MatrixRotationZ(float a)
{
    float c = cosf(a), s = sinf(a);
    return MatrixSet(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
// a * b: apply a, then b, for row vectors.
inline Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return out;
}
// The row vector (p, 1) times m, without the projective divide.
inline Vector3 Vec3TransformCoord(const Vector3& p, const Matrix4& m)
{
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

inline Quaternion QuaternionIdentity() { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
inline Quaternion QuaternionRotationX(float a) { return Quaternion{sinf(a * 0.5f), 0.0f, 0.0f, cosf(a * 0.5f)}; }
inline Quaternion QuaternionRotationZ(float a) { return Quaternion{0.0f, 0.0f, sinf(a * 0.5f), cosf(a * 0.5f)}; }
// The Hamilton product p * q, p on the left (the other order from D3DX).
inline Quaternion QuaternionMultiply(const Quaternion& p, const Quaternion& q)
{
    return Quaternion{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                      p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}
