// The view frustum of the device's camera.
#include <math.h>

#include "renderdevice.h"

// The world image of a camera-space direction: component i is row i of the
// upper 3 x 3 of m dotted with d, normalised.
static Vector3 ToWorld(const Matrix4& m, const Vector3& d)
{
    Vector3 v = Vec3Set(m.m[0][0] * d.x + m.m[0][1] * d.y + m.m[0][2] * d.z,
                        m.m[1][0] * d.x + m.m[1][1] * d.y + m.m[1][2] * d.z,
                        m.m[2][0] * d.x + m.m[2][1] * d.y + m.m[2][2] * d.z);
    return Vec3Normalize(v);
}

// Builds six planes whose normals point out of the view volume, so a point is outside a plane when
// normal · point - w is positive. TestSphere depends on this sign.
void Frustum::Build(RenderDevice* device, float farDistance, float angleScale, float unused, float fov)
{
    const float NEAR_DISTANCE = 5.0f;
    if (!device) {
        m_planeCount = 0;
        // With no planes, TestSphere rejects nothing.
        return;
    }
    Vector3 eye;
    device->GetEyePosition(&eye);
    const Matrix4 m = *device->GetMatrix();
    Viewport vp;
    device->GetViewport(&vp);
    float wd = (float)vp.width, ht = (float)vp.height;
    float aspect = ht > 0.0f ? wd / ht : 1.0f;
    float h, v;
    if (wd > ht) {
        h = fov * aspect * angleScale;
        v = fov * angleScale;
    } else {
        h = fov * angleScale;
        v = fov * aspect * angleScale;
    }
    float th = tanf(h * 0.5f) * NEAR_DISTANCE;
    float tv = tanf(v * 0.5f) * NEAR_DISTANCE;
    // Camera-space normals, with z pointing forward. For a 90 degree vertical angle tv is 5, and
    // the first normal is (0, 5, -5): the point (0, 2, 1) gives 5 and is outside, while (0, 1, 2)
    // gives -5 and is inside.
    const Vector3 sides[4] = {
        Vec3Set(0, NEAR_DISTANCE, -tv),
        Vec3Set(0, -NEAR_DISTANCE, -tv),
        Vec3Set(-NEAR_DISTANCE, 0, -th),
        Vec3Set(NEAR_DISTANCE, 0, -th),
    };
    for (int i = 0; i < 4; ++i) {
        m_planes[i].normal = ToWorld(m, sides[i]);
        m_planes[i].w = Vec3Dot(m_planes[i].normal, eye);
    }
    m_planes[4].normal = ToWorld(m, Vec3Set(0, 0, 1));
    m_planes[4].w = Vec3Dot(eye, m_planes[4].normal) + farDistance;
    m_planes[5].normal = ToWorld(m, Vec3Set(0, 0, -1));
    // The normal faces backwards, so a point t ahead of the eye gives 5 - t, which is positive
    // only when it is nearer than the near distance.
    m_planes[5].w = Vec3Dot(m_planes[5].normal, eye) - NEAR_DISTANCE;
    m_planeCount = 6;
    m_mask = 0xFFFFFFFFu;
}

int Frustum::TestSphere(const Vector3& centre, float radius) const
{
    for (unsigned i = 0; i < m_planeCount && i < 6; ++i)
        if ((m_mask >> (i % 32)) & 1u)
            if (Vec3Dot(m_planes[i].normal, centre) - m_planes[i].w > radius)
                return 0;
    return 1;
}
