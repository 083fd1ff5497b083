// Matrix stacks, inverse, projection helpers, texture coordinates, frustum.
#include <math.h>
#include <stdlib.h>

#include "render_fixture.h"
#include "renderutil.h"

// Compares all sixteen elements and names the row and column of each mismatch. A tolerance of 0
// demands exactly equal values, which the tests use where the identity must come back untouched by
// rounding.
static void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
}

TEST(MatrixInverse, RandomMatricesTimesTheirInverseGiveTheIdentity)
{
    // The fixed seed makes every run with the same C library try the same 200 matrices, so a
    // failure can be repeated.
    srand(1234);
    for (int n = 0; n < 200; ++n) {
        Matrix4 m;
        // rand() % 2001 - 1000 lies in -1000..1000, so each element lies in -10..10 in steps of
        // 0.01. Adding 25 then puts the diagonal in 15..35.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m.m[i][j] = (float)(rand() % 2001 - 1000) / 100.0f;
        for (int i = 0; i < 4; ++i)
            m.m[i][i] += 25.0f;  // keeps the random matrices well conditioned
        ExpectMatrixNear(MatrixIdentity(), MatrixMultiply(m, InvertMatrix(m)), 1e-3f);
    }
}

TEST(MatrixInverse, SingularMatricesGiveTheIdentity)
{
    Matrix4 zeroRow = MatrixIdentity();
    // The fourth element of this row is already 0 in the identity, so clearing three empties the
    // whole row.
    zeroRow.m[2][0] = zeroRow.m[2][1] = zeroRow.m[2][2] = 0;
    // No row is zero here, but the first two are the same, so elimination has to find the
    // singularity after its first step.
    Matrix4 equalRows = MatrixSet(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1);
    for (const Matrix4& m : {zeroRow, equalRows})
        ExpectMatrixNear(MatrixIdentity(), InvertMatrix(m), 0);
    // A pivot that is only small is fine.
    Matrix4 swap = MatrixSet(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // Swapping two axes twice restores them, so this matrix is its own inverse. Its m[0][0] is 0:
    // elimination straight down the diagonal, without exchanging rows, would divide by zero.
    ExpectMatrixNear(swap, InvertMatrix(swap), 1e-6f);
}

TEST(MatrixRotation, QuarterTurnsAboutTheAxes)
{
    const float q = 1.5707963f;
    ExpectMatrixNear(MatrixRotationZ(q), RotationMatrix(0, 0, 1, q), 1e-6f);
    ExpectMatrixNear(MatrixRotationX(q), RotationMatrix(1, 0, 0, q), 1e-6f);
    ExpectMatrixNear(MatrixRotationY(-q), RotationMatrix(0, 1, 0, -q), 1e-6f);
    ExpectMatrixNear(MatrixIdentity(), RotationMatrix(0, 1, 0, 0), 0);
}

class MatrixTest : public FakeDeviceTest
{
protected:
    // The base SetUp must come first because it makes the device that Create initialises. The
    // 640x480 mode fixes the viewport that the projection test relies on, and a failed ASSERT here
    // keeps the test body from running.
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        Create();
        ASSERT_TRUE(device->SetMode(nullptr, 640, 480, false, 0));
    }
};

TEST_F(MatrixTest, TranslateGivesTheEyeOppositeTheTranslation)
{
    // Translation sits in the fourth row. The eye is the point the view matrix carries to the
    // origin, so a translation of (1, 2, 3) puts it at (-1, -2, -3).
    device->Translate(1, 2, 3);
    const Matrix4* top = device->GetMatrix();
    EXPECT_FLOAT_EQ(1, top->m[3][0]);
    EXPECT_FLOAT_EQ(3, top->m[3][2]);
    EXPECT_FLOAT_EQ(1, top->m[3][3]);
    Vector3 t, eye;
    device->GetMatrixTranslation(&t);
    device->GetEyePosition(&eye);
    EXPECT_FLOAT_EQ(2, t.y);
    EXPECT_FLOAT_EQ(-1, eye.x);
    EXPECT_FLOAT_EQ(-2, eye.y);
    EXPECT_FLOAT_EQ(-3, eye.z);
    // A zero matrix has no inverse. The identity stands in for it, and its empty translation row
    // puts the eye at the origin.
    Matrix4 singular = {};
    device->LoadMatrix(&singular);
    device->GetEyePosition(&eye);
    EXPECT_FLOAT_EQ(0, eye.x);
    ExpectMatrixNear(MatrixIdentity(), *device->GetInverseMatrix(), 0);
}

TEST_F(MatrixTest, PushMultiplyPopAndDeferredPops)
{
    Matrix4 view = MatrixTranslation(0, 0, 10);
    device->LoadMatrix(&view);
    Matrix4 object = MatrixTranslation(5, 0, 0);
    // The object matrix is applied before the view, so the new top translates by (5, 0, 10) and
    // the saved view stays below it.
    device->PushMultMatrix(&object);
    EXPECT_FLOAT_EQ(5, device->GetMatrix()->m[3][0]);
    EXPECT_FLOAT_EQ(10, device->GetMatrix()->m[3][2]);
    device->FlushStates();
    // Passing true defers the refresh: the stack top reads x = 0 at once, while the pending view
    // transform keeps 5 until ApplyMatrix brings it up to date.
    device->PopMatrix(true);
    EXPECT_FLOAT_EQ(0, device->GetMatrix()->m[3][0]);
    EXPECT_FLOAT_EQ(5, device->Cache().xfPending[D3DTS_VIEW]._41);  // not refreshed yet
    device->ApplyMatrix();
    EXPECT_FLOAT_EQ(0, device->Cache().xfPending[D3DTS_VIEW]._41);
    // Clearing the recorded calls just before the draw makes the count cover that draw alone. One
    // call means that only the changed transform was sent.
    fake->ClearCalls();
    Draw();
    EXPECT_EQ(1, fake->Count("SetTransform"));
    fake->ClearCalls();
    device->ApplyMatrix();  // a second apply does nothing
    Draw();
    EXPECT_EQ(0, fake->Count("SetTransform"));
}

TEST_F(MatrixTest, StackLimitsAreRefusedWithOneLine)
{
    // From depth 0, 63 pushes succeed and the last 7 are refused, yet the log gets a single line.
    // The pops mirror this: 63 succeed and 7 are refused.
    for (int i = 0; i < 70; ++i)
        device->PushMatrix();
    EXPECT_EQ(1, CountLog("matrix stack full: push refused"));
    EXPECT_EQ(63, device->ModelviewDepth());
    for (int i = 0; i < 70; ++i)
        device->PopMatrix(false);
    EXPECT_EQ(1, CountLog("matrix stack empty: pop refused"));
    EXPECT_EQ(0, device->ModelviewDepth());
    for (int i = 0; i < 70; ++i)
        device->PushProjection();
    EXPECT_EQ(63, device->ProjectionDepth());
    for (int i = 0; i < 70; ++i)
        device->PopProjection();
    EXPECT_EQ(0, device->ProjectionDepth());
    EXPECT_EQ(1, CountLog("projection stack full: push refused"));
    EXPECT_EQ(1, CountLog("projection stack empty: pop refused"));
    // Pushing copies the top and nothing changed it, so the refused calls at both ends must leave
    // the identity in place.
    ExpectMatrixNear(MatrixIdentity(), *device->GetMatrix(), 0);
}

TEST_F(MatrixTest, PushMultMatrixOnAFullStackRefusesPushAndMultiplication)
{
    for (int i = 0; i < 63; ++i)
        device->PushMatrix();
    Matrix4 top = MatrixTranslation(1, 2, 3);
    device->LoadMatrix(&top);
    Matrix4 object = MatrixTranslation(5, 0, 0);
    // The multiplication must be dropped together with the push. Otherwise the caller's own top
    // would become a translation of (6, 2, 3), with no saved copy to return to.
    device->PushMultMatrix(&object);
    EXPECT_EQ(63, device->ModelviewDepth());
    EXPECT_EQ(1, CountLog("matrix stack full: push refused"));
    ExpectMatrixNear(top, *device->GetMatrix(), 0);
    // The refused push added no level, so this pop removes one of the 63 real ones.
    device->PopMatrix(false);
    EXPECT_EQ(62, device->ModelviewDepth());
}

TEST_F(MatrixTest, MultMatrixIsAffineAndPostMultIsFull)
{
    Matrix4 projective = MatrixIdentity();
    projective.m[2][3] = 1;  // ignored by the affine product
    device->MultMatrix(&projective);
    EXPECT_FLOAT_EQ(0, device->GetMatrix()->m[2][3]);
    // The affine product left the top an identity, so the 1 read back in the fourth column comes
    // from this call alone.
    device->PostMultMatrix(&projective);
    EXPECT_FLOAT_EQ(1, device->GetMatrix()->m[2][3]);
}

TEST_F(MatrixTest, ProjectAndUnprojectAgree)
{
    Matrix4 p = MatrixIdentity();
    device->LoadProjection(&p);
    // With an identity projection, x = y = 0 maps to the middle of the 640x480 viewport, (320,
    // 240), and z passes through unchanged.
    Vector3 v = Vec3Set(0, 0, 1), out;
    device->Project(&out, &v);
    EXPECT_FLOAT_EQ(320, out.x);
    EXPECT_FLOAT_EQ(240, out.y);
    EXPECT_FLOAT_EQ(1, out.z);
    float centre[2] = {320, 240};
    device->Unproject(&out, centre);
    EXPECT_NEAR(0, out.x, 1e-6);
    EXPECT_NEAR(1, out.z, 1e-6);

    // The 1 in m[2][3] and the 0 in m[3][3] make w equal to view z, so this matrix has a real
    // perspective divide, unlike the identity above.
    Matrix4 proj = MatrixSet(1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0);
    device->LoadProjection(&proj);
    // The rotation makes Unproject turn its ray back from view space into world space; without it,
    // a missing inverse would go unnoticed.
    device->Rotate(0, 1, 0, 0.3f);
    const Vector3 points[] = {{1, 2, 10}, {-3, 1, 5}, {0.5f, -0.5f, 2}};
    for (const Vector3& world : points) {
        Vector3 screen, ray;
        device->Project(&screen, &world);
        float s[2] = {screen.x, screen.y};
        device->Unproject(&ray, s);
        // A screen point fixes a direction but no distance, so only the normalised point can be
        // recovered. The view has no translation, so the ray starts at the world origin.
        Vector3 expected = Vec3Normalize(world);
        EXPECT_NEAR(expected.x, ray.x, 1e-2);
        EXPECT_NEAR(expected.y, ray.y, 1e-2);
        EXPECT_NEAR(expected.z, ray.z, 1e-2);
    }
}

TEST_F(MatrixTest, TextureCoordinateOperations)
{
    device->SetTextureMatrix(0, 1, 1, 0, 0, 0, true);
    device->SetTextureTransformFlags(1, 6);
    Draw();
    // Adding 0.5 in _41 and _42 moves coordinates centred on zero to the middle of the texture.
    // The third column is empty since only two coordinates are used.
    const D3DMATRIX& m = device->Cache().xfSent[D3DTS_TEXTURE0];
    EXPECT_FLOAT_EQ(0.5f, m._41);
    EXPECT_FLOAT_EQ(0.5f, m._42);
    EXPECT_FLOAT_EQ(1.0f, m._44);
    EXPECT_FLOAT_EQ(0, m._13);
    EXPECT_FLOAT_EQ(0, m._33);
    EXPECT_EQ((uint32_t)D3DTTFF_COUNT2, device->Cache().tssSent[0][D3DTSS_TEXTURETRANSFORMFLAGS]);
    EXPECT_EQ((uint32_t)D3DTSS_TCI_CAMERASPACEPOSITION, device->Cache().tssSent[0][D3DTSS_TEXCOORDINDEX]);
    EXPECT_EQ((uint32_t)(D3DTTFF_COUNT2 | D3DTTFF_PROJECTED), device->Cache().tssSent[1][D3DTSS_TEXTURETRANSFORMFLAGS]);
    // Kinds 1 and 4 give that many coordinates. Kinds 6 and 8 give four fewer plus projection: 6 -
    // 4 = 2 and 8 - 4 = 4. Kinds 0 and 9 turn the transform off.
    struct Case
    {
        int kind;
        uint32_t flags;
    } kinds[] = {{1, D3DTTFF_COUNT1}, {4, D3DTTFF_COUNT4}, {8, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED}, {9, 0}, {0, 0}};
    for (const Case& c : kinds) {
        device->SetTextureTransformFlags(1, c.kind);
        // tssSent holds what has reached the device, so each change needs a draw before it can be
        // checked.
        Draw();
        EXPECT_EQ(c.flags, device->Cache().tssSent[1][D3DTSS_TEXTURETRANSFORMFLAGS]) << c.kind;
    }
    device->SetTexCoordIndex(1, 3, 0);
    Draw();
    EXPECT_EQ((uint32_t)D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, device->Cache().tssSent[1][D3DTSS_TEXCOORDINDEX]);
    // After the reset, stage 1 reads texture coordinate set 1 again, with no generated
    // coordinates.
    device->ResetTexCoords(1);
    Draw();
    EXPECT_EQ(1u, device->Cache().tssSent[1][D3DTSS_TEXCOORDINDEX]);
}

TEST_F(MatrixTest, FrustumPlanesOfTheDefaultCamera)
{
    // The 1024x768 mode gives the 4/3 aspect ratio used in the angle below.
    ASSERT_TRUE(device->SetMode(nullptr, 1024, 768, false, 0));
    Frustum f;
    EXPECT_EQ(1, f.TestSphere(Vec3Set(0, 0, -1e6f), 1));  // no planes yet
    f.Build(device, 5000.0f, 1.0f, 5.0f, 0.7853982f);
    EXPECT_EQ(6u, f.m_planeCount);
    // Near plane: faces -z at distance 5; far plane: +z at 5000.
    EXPECT_FLOAT_EQ(-1, f.m_planes[5].normal.z);
    EXPECT_FLOAT_EQ(-5, f.m_planes[5].w);
    EXPECT_FLOAT_EQ(1, f.m_planes[4].normal.z);
    EXPECT_FLOAT_EQ(5000, f.m_planes[4].w);
    // The right plane opens by half the horizontal angle (fov x 4/3).
    float half = 0.7853982f * 4.0f / 3.0f * 0.5f;
    EXPECT_NEAR(atanf(f.m_planes[3].normal.x / -f.m_planes[3].normal.z), 1.5707963f - half, 1e-4f);
    // A sphere is rejected when normal . centre - w exceeds its radius. For the far plane, 5002 -
    // 5000 = 2 passes with radius 2, and 2.5 does not. For the near plane, a centre at z = 2 gives
    // -2 + 5 = 3, so radius 3 passes and radius 1 fails.
    struct Case
    {
        Vector3 centre;
        float radius;
        int visible;
    } cases[] = {
        {{0, 0, 100}, 1, 1},     {{0, 0, 5000}, 1, 1},
        {{0, 0, 5002}, 2, 1},     // outside the far plane by exactly its radius
        {{0, 0, 5002.5f}, 2, 0},  // by more
        {{0, 0, -10}, 1, 0},      // behind the eye
        {{0, 0, 2}, 1, 0},        // closer than the near plane
        {{0, 0, 2}, 3, 1},        // reaching it
        {{1000, 0, 100}, 10, 0},  // far to the right
        {{0, 1000, 100}, 10, 0},  // far above
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.visible, f.TestSphere(c.centre, c.radius)) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
    // An empty mask skips every plane, so the sphere behind the eye that was rejected above is now
    // accepted.
    f.m_mask = 0;
    EXPECT_EQ(1, f.TestSphere(Vec3Set(0, 0, -10), 1));
}

TEST_F(MatrixTest, FrustumOfAZeroMatrixLeavesOnlyDistances)
{
    Matrix4 zero = {};
    device->LoadMatrix(&zero);
    Frustum f;
    f.Build(device, 100.0f, 1.0f, 0.0f, 0.7853982f);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(0, Vec3Dot(f.m_planes[i].normal, f.m_planes[i].normal)) << i;
    // The eye is at the origin; the near plane's distance -5 alone rejects
    // a sphere smaller than 5.
    EXPECT_EQ(0, f.TestSphere(Vec3Set(1e6f, 0, 0), 0));
    // With zero normals the test is 0 + 5 against the radius, so 5 just passes however far away
    // the centre is.
    EXPECT_EQ(1, f.TestSphere(Vec3Set(1e6f, 0, 0), 5));
}
