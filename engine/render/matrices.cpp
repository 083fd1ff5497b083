// The modelview and projection stacks, projection helpers and texture
// coordinate generation.
#include "d3d8device.h"

#include <math.h>
#include <string.h>

#include "renderutil.h"

// Keeps the modelview and projection stacks in memory and hands their top matrices to m_cache as
// deferred transforms. Modelview changes go through RefreshView, which also marks the cached
// inverse stale; GetInverseMatrix recomputes it on the next request. GetEyePosition and the
// texture generation code rely on that inverse. A deferred pop is the exception to this order, and
// ApplyMatrix must follow it to bring the view transform and the inverse up to date.
static D3DMATRIX ToD3D(const Matrix4& m)
{
    D3DMATRIX d;
    memcpy(&d, &m, sizeof(d));
    return d;
}

void D3D8Device::RefreshView()
{
    m_cache.DeferTransform(D3DTS_VIEW, ToD3D(m_modelview[m_modelviewTop]));
    // Code that changes the top modelview matrix must reach this line, or GetInverseMatrix goes on
    // returning the inverse of the old one.
    m_inverseStale = true;
}

void D3D8Device::RefreshProjection() { m_cache.DeferTransform(D3DTS_PROJECTION, ToD3D(m_projection[m_projectionTop])); }

// A push refused on a full stack also refuses the multiplication, so the
// enclosing level keeps its matrix.
void D3D8Device::PushMultMatrix(const Matrix4* m)
{
    if (PushModelview())
        MultMatrix(m);
}

void D3D8Device::PushMatrix() { PushModelview(); }

bool D3D8Device::PushModelview()
{
    if (m_modelviewTop >= STACK_DEPTH - 1) {
        LogOnce(LOG_MODELVIEW_FULL, "matrix stack full: push refused");
        return false;
    }
    ++m_modelviewTop;
    // The new level starts as a copy, so the current matrix has not changed and neither the view
    // transform nor the inverse needs a refresh.
    m_modelview[m_modelviewTop] = m_modelview[m_modelviewTop - 1];
    return true;
}

void D3D8Device::PopMatrix(bool defer)
{
    if (m_modelviewTop > 0)
        --m_modelviewTop;
    else
        LogOnce(LOG_MODELVIEW_EMPTY, "matrix stack empty: pop refused");
    // Deferring lets several pops in a row cost one refresh. Until ApplyMatrix or another matrix
    // change runs, GetMatrix already shows the new top while the view transform and the stale flag
    // are as they were.
    if (defer)
        m_deferredPop = true;
    else {
        RefreshView();
        m_deferredPop = false;
    }
}

void D3D8Device::ApplyMatrix()
{
    if (!m_deferredPop)
        return;
    RefreshView();
    m_deferredPop = false;
}

void D3D8Device::MultMatrix(const Matrix4* m)
{
    if (!m)
        return;
    // The new matrix is the first operand here and the second in PostMultMatrix. Translate, Rotate
    // and Scale all come through this method and so share this order.
    m_modelview[m_modelviewTop] = AffineMultiply(*m, m_modelview[m_modelviewTop]);
    RefreshView();
}

void D3D8Device::PostMultMatrix(const Matrix4* m)
{
    if (!m)
        return;
    m_modelview[m_modelviewTop] = MatrixMultiply(m_modelview[m_modelviewTop], *m);
    RefreshView();
}

// Points into the stack itself, so the contents change with later operations on that level, and
// after a push or pop it may no longer be the top.
const Matrix4* D3D8Device::GetMatrix() { return &m_modelview[m_modelviewTop]; }

const Matrix4* D3D8Device::GetInverseMatrix()
{
    if (m_inverseStale) {
        m_inverse = InvertMatrix(m_modelview[m_modelviewTop]);
        m_inverseStale = false;
    }
    return &m_inverse;
}

void D3D8Device::LoadMatrix(const Matrix4* m)
{
    if (!m)
        return;
    m_modelview[m_modelviewTop] = *m;
    RefreshView();
}

void D3D8Device::LoadIdentity()
{
    m_modelview[m_modelviewTop] = MatrixIdentity();
    RefreshView();
}

void D3D8Device::Translate(float x, float y, float z)
{
    Matrix4 t = MatrixTranslation(x, y, z);
    MultMatrix(&t);
}

void D3D8Device::Rotate(float x, float y, float z, float angle)
{
    Matrix4 r = RotationMatrix(x, y, z, angle);
    MultMatrix(&r);
}

void D3D8Device::Scale(float x, float y, float z)
{
    Matrix4 s = MatrixSet(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    MultMatrix(&s);
}

void D3D8Device::GetViewAxes(Vector3* right, Vector3* up, Vector3* look)
{
    const Matrix4& m = m_modelview[m_modelviewTop];
    Vector3* out[3] = {right, up, look};
    // Vectors are rows here, so column c of the modelview matrix is camera axis c in world space.
    // Normalising removes scale, and a null output is skipped.
    for (int c = 0; c < 3; ++c)
        if (out[c])
            *out[c] = Vec3Normalize(Vec3Set(m.m[0][c], m.m[1][c], m.m[2][c]));
}

Vector3* D3D8Device::GetEyePosition(Vector3* out)
{
    // The camera sits at the origin of camera space, and the inverse takes that origin to its
    // translation row, which is the eye in world space.
    const Matrix4* inv = GetInverseMatrix();
    *out = Vec3Set(inv->m[3][0], inv->m[3][1], inv->m[3][2]);
    return out;
}

Vector3* D3D8Device::GetMatrixTranslation(Vector3* out)
{
    const Matrix4& m = m_modelview[m_modelviewTop];
    *out = Vec3Set(m.m[3][0], m.m[3][1], m.m[3][2]);
    return out;
}

void D3D8Device::LoadProjection(const Matrix4* m)
{
    if (!m)
        return;
    m_projection[m_projectionTop] = *m;
    RefreshProjection();
}

const Matrix4* D3D8Device::GetProjection() { return &m_projection[m_projectionTop]; }

void D3D8Device::PushProjection()
{
    if (m_projectionTop >= STACK_DEPTH - 1) {
        LogOnce(LOG_PROJECTION_FULL, "projection stack full: push refused");
        return;
    }
    ++m_projectionTop;
    m_projection[m_projectionTop] = m_projection[m_projectionTop - 1];
}

void D3D8Device::PopProjection()
{
    if (m_projectionTop > 0)
        --m_projectionTop;
    else
        LogOnce(LOG_PROJECTION_EMPTY, "projection stack empty: pop refused");
    RefreshProjection();
}

// Turns a screen position into a unit world-space direction from the eye. In a 640 x 480 viewport,
// (320, 240) makes both c and d zero, leaving the third column, which is the look axis. An empty
// viewport or a zero projection scale gives the zero vector.
Vector3* D3D8Device::Unproject(Vector3* out, const float* s)
{
    const Matrix4& m = m_modelview[m_modelviewTop];
    const Matrix4& p = m_projection[m_projectionTop];
    float w = (float)(int)m_viewport.width, h = (float)(int)m_viewport.height;
    *out = Vec3Set(0, 0, 0);
    if (w == 0.0f || h == 0.0f || p.m[0][0] == 0.0f || p.m[1][1] == 0.0f)
        return out;
    float c = -((s[1] * 2.0f / h - 1.0f) / p.m[1][1]);
    float d = (s[0] * 2.0f / w - 1.0f) / p.m[0][0];
    Vector3 r = Vec3Set(d * m.m[0][0] + c * m.m[0][1] + m.m[0][2], d * m.m[1][0] + c * m.m[1][1] + m.m[1][2],
                        d * m.m[2][0] + c * m.m[2][1] + m.m[2][2]);
    *out = Vec3Normalize(r);
    return out;
}

Vector3* D3D8Device::Project(Vector3* out, const Vector3* v)
{
    const Matrix4& m = m_modelview[m_modelviewTop];
    const Matrix4& p = m_projection[m_projectionTop];
    int w = (int)m_viewport.width, h = (int)m_viewport.height;
    // The translation row is left out, so v counts as an offset from the eye and not as a world
    // position.
    float ex = v->x * m.m[0][0] + v->y * m.m[1][0] + v->z * m.m[2][0];
    float ey = v->x * m.m[0][1] + v->y * m.m[1][1] + v->z * m.m[2][1];
    float ez = v->x * m.m[0][2] + v->y * m.m[1][2] + v->z * m.m[2][2];
    // With width 640, a projection scale of 1 and ex equal to ez, this gives 320 + 320 = 640, the
    // right edge. The y line subtracts instead because screen y grows downwards.
    out->x = (float)w * ex * p.m[0][0] / (2.0f * ez) + (float)(w / 2);
    out->y = (float)(h / 2) - (float)h * ey * p.m[1][1] / (2.0f * ez);
    out->z = ez;
    return out;
}

void D3D8Device::SetTextureMatrix(int stage, float su, float sv, float u, float v, float angle, bool raw)
{
    Matrix4 t1 = MatrixTranslation(-u, -v, 0);
    Matrix4 s = MatrixSet(su, 0, 0, 0, 0, sv, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    float c = cosf(-angle), n = sinf(-angle);
    Matrix4 r = MatrixSet(c, n, 0, 0, -n, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Matrix4 t2 = MatrixTranslation(0.5f, 0.5f, 0);
    // The order moves (u, v) to the origin, scales and rotates about it, then shifts it to the
    // texture's centre. With u = 10, su = 0.1 and no rotation, x = 15 becomes 5, then 0.5, then
    // 1.0.
    Matrix4 m = MatrixMultiply(MatrixMultiply(MatrixMultiply(t1, s), r), t2);
    SetTexGenProjection(stage, &m, raw);
}

void D3D8Device::SetTexGen(int stage, const Matrix4* m, bool raw, DWORD count)
{
    if (stage < 0 || stage >= STAGE_COUNT || !m)
        return;
    // The generated coordinates are camera-space positions. The inverse view takes them back to
    // world space first, so m can be given in world terms; with raw, m must itself start from
    // camera space.
    Matrix4 t = raw ? *m : MatrixMultiply(*GetInverseMatrix(), *m);
    m_cache.DeferStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, count);
    m_cache.DeferStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    m_cache.DeferTransform(D3DTS_TEXTURE0 + stage, ToD3D(t));
}

void D3D8Device::SetTexGenProjection(int stage, const Matrix4* m, bool raw)
{
    SetTexGen(stage, m, raw, D3DTTFF_COUNT2);
}

void D3D8Device::SetTexGenProjection3(int stage, const Matrix4* m, bool raw)
{
    SetTexGen(stage, m, raw, D3DTTFF_COUNT3);
}

void D3D8Device::SetTextureTransformFlags(int stage, int kind)
{
    DWORD flags = D3DTTFF_DISABLE;
    // Kinds 1 to 4 equal the D3DTTFF_COUNT values, and 5 to 8 are the same counts with projection:
    // kind 7 gives COUNT3 with PROJECTED. Other kinds disable the transform.
    if (kind >= 1 && kind <= 4)
        flags = (DWORD)kind;
    else if (kind >= 5 && kind <= 8)
        flags = (DWORD)(kind - 4) | D3DTTFF_PROJECTED;
    m_cache.DeferStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
}

void D3D8Device::SetTexCoordIndex(int stage, int mode, int index)
{
    // The index is used only when mode is not 1, 2 or 3; those modes generate coordinates and
    // ignore it.
    DWORD value = (DWORD)index;
    if (mode == 1)
        value = D3DTSS_TCI_CAMERASPACENORMAL;
    else if (mode == 2)
        value = D3DTSS_TCI_CAMERASPACEPOSITION;
    else if (mode == 3)
        value = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
    m_cache.DeferStageState(stage, D3DTSS_TEXCOORDINDEX, value);
}

void D3D8Device::ResetTexCoords(int stage)
{
    SetTextureTransformFlags(stage, 0);
    SetTexCoordIndex(stage, 0, stage);
}
