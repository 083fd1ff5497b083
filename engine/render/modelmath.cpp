/*
 * Builds bone matrices from rotations and positions, inverts them, and carries vertices between
 * model space and bone space. Vectors are rows multiplied from the left, so a translation sits in
 * row 3. ComputeBindInverses supplies the matrices that MoveToBoneSpace uses to store
 * bone-relative vertices, and SkinVertices later blends those through the current bone matrices.
 * The bind inverses must therefore exist before a mesh is moved, and a skinned mesh must be moved
 * before it is skinned.
 */
#include "modelmath.h"

#include <math.h>
#include <string.h>

// Expects a unit quaternion, as nothing is normalised here. With z = w = 0.7071 row 0 becomes (0,
// -1, 0), so +x turns to -y; RotationMatrix in renderutil.cpp has the opposite signs.
Matrix4 BoneLocalMatrix(const Quaternion& q, const Vector3& p)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    return MatrixSet(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0, 2 * (x * y + z * w),
                     1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0, 2 * (x * z - y * w), 2 * (y * z + x * w),
                     1 - 2 * (x * x + y * y), 0, p.x, p.y, p.z, 1);
}

Matrix4 MultiplyAffine(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    // Row vectors meet a first and b second. Row 3 adds b's translation, which stands for the 1 in
    // a's fourth column.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (i == 3 ? b.m[3][j] : 0.0f);
    for (int i = 0; i < 4; ++i)
        out.m[i][3] = i == 3 ? 1.0f : 0.0f;
    return out;
}

Quaternion SlerpShortArc(Quaternion qa, const Quaternion& qb, float t)
{
    float dot = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
    // q and -q are the same rotation, so flipping one end makes the blend take the shorter way
    // round.
    if (dot < 0.0f) {
        qa = Quaternion{-qa.x, -qa.y, -qa.z, -qa.w};
        dot = -dot;
    }
    float ka = 1.0f - t, kb = t;
    // Close rotations keep the linear weights, because sinf(omega) nears 0 there. This also keeps
    // a dot rounded above 1 away from acosf. The linear result is not renormalised: at dot 0.96
    // the halfway blend has length about 0.99.
    if (1.0f - dot >= 0.05f) {
        float omega = acosf(dot);
        float s = sinf(omega);
        ka = sinf((1.0f - t) * omega) / s;
        kb = sinf(t * omega) / s;
    }
    return Quaternion{qa.x * ka + qb.x * kb, qa.y * ka + qb.y * kb, qa.z * ka + qb.z * kb, qa.w * ka + qb.w * kb};
}

Matrix4 InvertBoneMatrix(const Matrix4& m)
{
    // Gauss-Jordan on [m | identity] in double: once the left half is reduced to the identity, the
    // right half is the inverse. A singular matrix yields the identity instead.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    double scale[4];
    for (int i = 0; i < 4; ++i) {
        scale[i] = 0.0;
        for (int j = 0; j < 4; ++j)
            scale[i] = fabs(a[i][j]) > scale[i] ? fabs(a[i][j]) : scale[i];
        if (scale[i] == 0.0)
            return MatrixIdentity();
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        double best = -1.0;
        // Entries are compared relative to their row's largest original value, so a row of big
        // numbers does not win the pivot by size alone. The scales must move with their rows in
        // the swap.
        for (int r = c; r < 4; ++r)
            if (fabs(a[r][c]) / scale[r] > best) {
                best = fabs(a[r][c]) / scale[r];
                pivot = r;
            }
        if (!(best > 0.0))
            return MatrixIdentity();
        if (pivot != c) {
            for (int j = 0; j < 8; ++j) {
                double t = a[c][j];
                a[c][j] = a[pivot][j];
                a[pivot][j] = t;
            }
            double t = scale[c];
            scale[c] = scale[pivot];
            scale[pivot] = t;
        }
        // The pivot is copied first because the loop overwrites a[c][c] itself; f below is copied
        // for the same reason.
        double p = a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] /= p;
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0.0) {
                double f = a[r][c];
                for (int j = 0; j < 8; ++j)
                    a[r][j] -= f * a[c][j];
            }
    }
    Matrix4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = float(a[i][j + 4]);
    return out;
}

void ComputeBindInverses(const ModelBone* bones, int count, Matrix4* out)
{
    if (count <= 0)
        return;
    BoneState* pose = new BoneState[count];
    AnimatedModel scratch;
    scratch.m_boneCount = count;
    for (int b = 0; b < count; ++b) {
        pose[b].stamp = -1;
        pose[b].rotation = bones[b].rotation;
        pose[b].position = bones[b].position;
        pose[b].parent = bones[b].parent;
        pose[b].visible = true;
    }
    AnimationState state;
    state.m_bones = pose;
    // Every matrix is computed before the first one is inverted.
    for (int b = 0; b < count; ++b)
        scratch.ComputeBoneMatrix(state, b, 0);
    for (int b = 0; b < count; ++b)
        out[b] = InvertBoneMatrix(pose[b].matrix);
    // pose belongs to this function, so state must let go of it before the array is deleted.
    state.m_bones = nullptr;
    delete[] pose;
}

Vector3 TransformNormal(const Vector3& v, const Matrix4& m)
{
    // Row 3 is left out so that translation cannot shift a direction. Length is kept where the 3 x
    // 3 part is a pure rotation.
    return Vector3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

void MoveToBoneSpace(ModelMesh* mesh, const Matrix4* inverseBind)
{
    int n = mesh->stripVertexCount;
    if (!mesh->skinned) {
        const Matrix4& inverse = inverseBind[mesh->bone];
        mesh->boneVertices = new ModelVertex[n];
        for (int i = 0; i < n; ++i) {
            // The whole vertex is copied first so that its other fields, such as u and v, survive;
            // position and normal are then replaced.
            mesh->boneVertices[i] = mesh->stripVertices[i];
            mesh->boneVertices[i].position = Vec3TransformCoord(mesh->stripVertices[i].position, inverse);
            mesh->boneVertices[i].normal = TransformNormal(mesh->stripVertices[i].normal, inverse);
        }
        return;
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < mesh->skin[i].count; ++k) {
            // Each influence gets its own copy of the vertex, expressed in that influence's bone
            // space.
            SkinInfluence& inf = mesh->skin[i].influences[k];
            inf.position = Vec3TransformCoord(mesh->stripVertices[i].position, inverseBind[inf.bone]);
            inf.normal = TransformNormal(mesh->stripVertices[i].normal, inverseBind[inf.bone]);
        }
}

void SkinVertices(const ModelMesh& mesh, const BoneState* bones, ModelVertex* out)
{
    for (int i = 0; i < mesh.stripVertexCount; ++i) {
        Vector3 p = {0, 0, 0}, n = {0, 0, 0};
        const SkinRecord& skin = mesh.skin[i];
        // Weights are used as stored, so they should sum to 1: bone results x = 4 and x = 8 with
        // weights 0.75 and 0.25 give 5. The blended normal is not renormalised.
        for (int k = 0; k < skin.count; ++k) {
            const SkinInfluence& inf = skin.influences[k];
            const Matrix4& m = bones[inf.bone].matrix;
            p = Vec3Add(p, Vec3Scale(Vec3TransformCoord(inf.position, m), inf.weight));
            n = Vec3Add(n, Vec3Scale(TransformNormal(inf.normal, m), inf.weight));
        }
        ModelVertex v;
        v.position = p;
        v.normal = n;
        v.u = mesh.stripVertices[i].u;
        v.v = mesh.stripVertices[i].v;
        memcpy(&out[i], &v, sizeof(v));
    }
}
