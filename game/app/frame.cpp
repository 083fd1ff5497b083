// The Game's frame: input poll, update by mode, cameras, play controls,
// actor pass, lifetimes, drawing and the 3-D sound listener.
#include "game.h"

#include "inputmodule.h"
#include "levelflow.h"
#include "menu.h"
#include "music.h"
#include "screenquad.h"
#include "gamesound.h"

#include <inttypes.h>
#include <math.h>

#include <algorithm>
#include <windows.h>

namespace {

// Which operation of a texture stage SetTextureStageOp sets.
const int STAGE_COLOUR = 1;
const int STAGE_ALPHA = 0;

// The frame is cleared to a deep sea blue before the world is drawn.
const uint32_t BACKGROUND = 0xFF103050u;

const float TWO_PI = 6.28318530717958647692f;
const float PI = 3.14159265358979323846f;

// Rx(-pi/2) x (Rz(roll) Rx(pitch) Ry(yaw))^T.
Matrix4 CameraRotation(float yaw, float pitch, float roll)
{
    // The inverse of a rotation is its transpose, so transposing this product turns the camera's
    // orientation into the rotation that takes the world into its view.
    Matrix4 r = MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)), MatrixRotationY(yaw));
    Matrix4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.m[i][j] = r.m[j][i];
    return MatrixMultiply(MatrixRotationX(-PI / 2), t);
}

// The controller's two axes, the one of smaller magnitude as 0 (both when
// equal).
void ReadAxes(InputModule* input, int& x, int& y)
{
    x = input ? input->GetJoyX() : 0;
    y = input ? input->GetJoyY() : 0;
    // Equal magnitudes match neither test below, so (300, -300) keeps both axes, while (300, 250)
    // becomes (300, 0).
    int ax = abs(x), ay = abs(y);
    if (ax < ay)
        x = 0;
    else if (ay < ax)
        y = 0;
}

bool AnyJoyButton(InputModule* input)
{
    if (!input)
        return false;
    for (int i = 0; i <= 8; ++i)
        if (input->GetJoyButton(i))
            return true;
    return false;
}

}  // namespace

// Brings an angle into 0 to 2 pi, both ends included: 7 becomes about 0.717 and -1 about 5.283.
float WrapAngle(float angle)
{
    // Infinity would never leave the loops below, as subtracting from it changes nothing, and a
    // NaN would pass straight through them.
    if (!isfinite(angle))
        return 0.0f;
    while (angle > TWO_PI)
        angle -= TWO_PI;
    while (angle < 0.0f)
        angle += TWO_PI;
    return angle;
}

// The fields of view keep their values.
void Camera::Clear() { x = y = z = yaw = pitch = roll = 0; }

// On a wide view, value is the vertical field and the horizontal one grows with the aspect: 90 at
// 1024 by 768 gives 1024 * 90 / 768 = 120. The height must not be 0.
void Camera::SetFieldOfView(float value, float width, float height)
{
    float other = width * value / height;
    if (width > height) {
        fovVertical = value;
        fovHorizontal = other;
    } else {
        fovHorizontal = value;
        fovVertical = other;
    }
}

void Camera::GetViewMatrix(Matrix4* out) const { *out = CameraRotation(yaw, pitch, roll); }

// The translation comes first, so the world is centred on the camera before it turns; the other
// order would turn it about the world's origin.
void Camera::GetFullViewMatrix(Matrix4* out) const
{
    *out = MatrixMultiply(MatrixTranslation(-x, -y, -z), CameraRotation(yaw, pitch, roll));
}

// Gauss-Jordan elimination on the matrix with an identity beside it, in double precision. A
// singular matrix yields the identity rather than an error. The input is copied before out is
// written, so both may be the same matrix.
void MatrixInverse(const Matrix4* m, Matrix4* out)
{
    double a[4][8];
    double scale[4];
    for (int i = 0; i < 4; ++i) {
        scale[i] = 0;
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m->m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
            scale[i] = std::max(scale[i], fabs(a[i][j]));
        }
        // A row of zeros means there is no inverse, and its scale of 0 would be divided by in the
        // pivot search.
        if (scale[i] == 0.0) {
            *out = MatrixIdentity();
            return;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        double best = -1;
        for (int r = col; r < 4; ++r) {
            // Candidates are compared relative to the largest entry of their row: a 1 in a row
            // that reaches 1000 scores 0.001 and loses to a 1 in a row that reaches 1.
            double v = fabs(a[r][col]) / scale[r];
            if (v > best) {
                best = v;
                pivot = r;
            }
        }
        if (a[pivot][col] == 0.0) {
            *out = MatrixIdentity();
            return;
        }
        if (pivot != col) {
            for (int k = 0; k < 8; ++k)
                std::swap(a[pivot][k], a[col][k]);
            // The scale has to follow its row, or later columns would weigh the wrong rows.
            std::swap(scale[pivot], scale[col]);
        }
        // Copied first, because the loop overwrites the pivot itself when k reaches col.
        double p = a[col][col];
        for (int k = 0; k < 8; ++k)
            a[col][k] /= p;
        // Clears the column above the pivot as well as below, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            double f = a[r][col];
            if (f != 0.0)
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[col][k];
        }
    }
    // The left half is now the identity and the right half holds the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = (float)a[i][j + 4];
}

void Game::WrapCameraAngles()
{
    m_camera.yaw = WrapAngle(m_camera.yaw);
    m_camera.pitch = WrapAngle(m_camera.pitch);
}

void Game::OnPollInput()
{
    // OnMouseLook adds to these sums until the next poll, so this reset has to come before a
    // frame's mouse input is delivered.
    m_lookYaw = m_lookPitch = 0;
    int fire = AnyJoyButton(m_input) ? 1 : 0;
    // The action is set only when the buttons change. Setting it at every poll would overwrite a
    // fire state that came from another source.
    if (fire != m_lastFire) {
        m_actions.SetActionState(ACTION_FIRE, fire, 0, 0);
        m_lastFire = fire;
    }
}

void Game::Update()
{
    int dt = m_timer.m_frameTime;
    // Limits the step to 4 to 100 ms: a stall of 250 ms advances the game by 100, and a frame of 1
    // ms by 4.
    UpdateFrame(std::min(100, std::max(4, dt)));
}

// The music fade runs in every mode; the rest depends on the mode, and the main menu updates
// nothing more.
bool Game::UpdateFrame(int dt)
{
    Music().FadeStep(dt);
    switch (m_mode) {
    case MODE_FREE_CAMERA: UpdateCamera(dt); break;
    case MODE_PLAY:
        UpdateCamera(dt);
        // Once the level's end is pending, actors no longer tick, but running effects play on. The
        // level screen does the same below, so they can finish there.
        if (Flow().PendingEnd()) {
            UpdateEffectsOnly(dt);
        } else {
            TickActors(dt);
            UpdateEffects(dt);
            UpdateLifetimes(dt);
        }
        // Stops at 0, which CameraShakeMatrix takes as no shake. It counts down in play mode only.
        m_shakeTime = std::max(0, m_shakeTime - dt);
        break;
    case MODE_LEVEL_SCREEN:
        if (Flow().PendingEnd())
            UpdateEffectsOnly(dt);
        Flow().UpdateCountdown(dt);
        break;
    default: break;
    }
    return true;
}

// The controls run first because they set m_freeMove, which is applied further down with the
// angles already turned by this frame's look.
void Game::UpdateCamera(int dt)
{
    if (m_mode == MODE_FREE_CAMERA)
        UpdateFreeCamera(dt);
    else if (m_mode == MODE_PLAY)
        UpdatePlayControls(dt);
    m_camera.pitch += m_lookPitch;
    m_camera.roll = 0;
    m_camera.yaw += m_lookYaw;
    WrapCameraAngles();
    if (m_mode == MODE_FREE_CAMERA) {
        Matrix4 l = CameraRotation(m_camera.yaw, m_camera.pitch, m_camera.roll);
        const Vector3& v = m_freeMove;
        // Multiplying the rows of the view rotation by the move applies the inverse rotation,
        // which takes a move given in the camera's axes into world axes.
        m_camera.x += l.m[0][0] * v.x + l.m[0][1] * v.y + l.m[0][2] * v.z;
        m_camera.y += l.m[1][0] * v.x + l.m[1][1] * v.y + l.m[1][2] * v.z;
        m_camera.z += l.m[2][0] * v.x + l.m[2][1] * v.y + l.m[2][2] * v.z;
    }
}

void Game::UpdateFreeCamera(int dt)
{
    // Rebuilt from nothing each frame, so the camera stops as soon as input does. Opposite
    // directions cancel out.
    m_freeMove = Vector3{0, 0, 0};
    int x, y;
    ReadAxes(m_input, x, y);
    if (m_actions.GetActionState(ACTION_UP) || y < -200)
        m_freeMove.z += 1;
    if (m_actions.GetActionState(ACTION_DOWN) || y > 200)
        m_freeMove.z -= 1;
    if (m_actions.GetActionState(ACTION_RIGHT) || x > 200)
        m_freeMove.x += 1;
    if (m_actions.GetActionState(ACTION_LEFT) || x < -200)
        m_freeMove.x -= 1;
    // The speed is in world units per millisecond: 0.5 over a 16 ms frame moves 8 units along an
    // axis.
    m_freeMove = Vec3Scale(m_freeMove, m_camSpeed.GetFloat() * (float)dt);
}

// The camera height drifts towards its maximum while the hero moves and back to its minimum while
// it stands. The zoom goes through the action states, which are read again further down.
void Game::UpdatePlayControls(int dt)
{
    Actor* hero = Hero();
    if (!hero)
        return;
    const Rules& rules = CurrentRules();
    float minDist = (float)rules.camMinDist, maxDist = (float)rules.camMaxDist;
    float accel = (float)rules.camDistAccel, velMax = (float)rules.camDistVelMax;
    // Both are cleared every frame, so a zoom set in the last frame cannot carry on or run against
    // the opposite one.
    m_actions.ClearActionState(ACTION_ZOOM_OUT);
    m_actions.ClearActionState(ACTION_ZOOM_IN);
    bool zoomOut = false, zoomIn = false;
    if (hero->m_moving) {
        if (m_camHeight < maxDist)
            zoomOut = true;
    } else if (m_camHeight > minDist) {
        zoomIn = true;
    }
    if (zoomOut)
        m_actions.SetActionState(ACTION_ZOOM_OUT, 1, 0, 0);
    if (zoomIn)
        m_actions.SetActionState(ACTION_ZOOM_IN, 1, 0, 0);
    // Exact comparison works here because the clamp at the end of this method stores the limit
    // itself. Without this stop, speed gathered against a limit would delay the turn back.
    if (m_camHeight == minDist || m_camHeight == maxDist)
        m_zoomVelocity = 0;
    // The hero's step: the last request retired, the new one read unless
    // a glide runs.
    int x = 0, y = 0, moveX = 0, moveZ = 0;
    ReadAxes(m_input, x, y);
    if (m_actions.GetActionState(ACTION_UP) || y < -200)
        moveZ += 1;
    if (m_actions.GetActionState(ACTION_DOWN) || y > 200)
        moveZ -= 1;
    if (m_actions.GetActionState(ACTION_RIGHT) || x > 200)
        moveX += 1;
    if (m_actions.GetActionState(ACTION_LEFT) || x < -200)
        moveX -= 1;
    StepHero(moveX, moveZ, m_actions.GetActionState(ACTION_FIRE) || AnyJoyButton(m_input));
    // Milliseconds to seconds: 16 becomes 0.016.
    float s = dt * 0.001f;
    float a = 0;
    if (m_actions.GetActionState(ACTION_ZOOM_IN))
        a = -accel * s;
    else if (m_actions.GetActionState(ACTION_ZOOM_OUT))
        a = accel * s;
    m_zoomVelocity += a * s;
    // Drag grows with the square of the speed: at 1000 it takes off 70, leaving 930. The limits at
    // 0 below keep it from reversing the motion.
    float drag = m_zoomVelocity * m_zoomVelocity * 0.00007f;
    if (m_zoomVelocity > 0)
        m_zoomVelocity = std::max(0.0f, m_zoomVelocity - drag);
    else if (m_zoomVelocity < 0)
        m_zoomVelocity = std::min(0.0f, m_zoomVelocity + drag);
    m_zoomVelocity = std::min(velMax, std::max(-velMax, m_zoomVelocity));
    // At a velocity of 500 a 16 ms step adds 8 units, then the limits apply.
    m_camHeight = std::min(maxDist, std::max(minDist, m_camHeight + s * m_zoomVelocity));
}

void Game::UpdateLifetimes(int dt) { m_world->UpdateLifetimes(dt); }

void Game::UpdateEffects(int dt)
{
    // Iterates the world's vector directly, so an effect's Update must not add or remove effects,
    // which could invalidate the loop.
    for (Effect* effect : m_world->m_effects)
        effect->Update(dt);
}

void Game::UpdateEffectsOnly(int dt)
{
    UpdateEffects(dt);
    m_world->UpdateEffectLifetimes(dt);
}
void Game::AddActor(Actor* actor) { m_world->AddActor(actor); }
void Game::AddEffect(Effect* effect) { m_world->AddEffect(effect); }

// Three views: a smoothed one that follows the hero in play, a slow orbit behind the menus, and
// the free camera for the rest, including play without a hero.
void Game::ComputeView(Matrix4* view)
{
    Actor* hero = Hero();
    if (m_mode == MODE_PLAY && hero) {
        Vector3 h = hero->m_pos;
        Vector3 d = {h.x, m_camHeight, h.z};
        // The first view starts both smoothed points at the hero, so they do not sweep in from an
        // unrelated place.
        if (!m_smoothStarted) {
            m_smoothEye = m_smoothTarget = h;
            m_smoothStarted = true;
        }
        // Each call keeps 0.9 of the remaining distance, so a gap of 100 shrinks to 90, then 81.
        // The rate goes by calls, not by elapsed time.
        m_smoothEye = Vec3Add(d, Vec3Scale(Vec3Subtract(m_smoothEye, d), 0.9f));
        m_smoothTarget = Vec3Add(h, Vec3Scale(Vec3Subtract(m_smoothTarget, h), 0.9f));
        const Level& level = m_world->m_level;
        Vector3 c = {level.m_width * 50.0f, 0, level.m_height * 50.0f};
        // Looks at a point halfway between the smoothed hero and the level's centre, which keeps
        // more of the level in view. With the hero at x = 200 and a width of 20, the centre is
        // 1000 and the point 600.
        Vector3 a = {(m_smoothTarget.x + c.x) / 2, m_smoothTarget.y / 2, (m_smoothTarget.z + c.z) / 2};
        Vector3 e = m_smoothEye;
        Vector3 f = Vec3Normalize(Vec3Subtract(a, e));
        // The z axis serves as the up hint because the eye is above the hero looking down; with y,
        // the cross product would vanish for a vertical view. The next cross product needs no
        // normalizing, as f and r are perpendicular unit vectors.
        Vector3 r = Vec3Normalize(Vec3Cross(Vector3{0, 0, 1}, f));
        Vector3 u = Vec3Cross(f, r);
        *view = MatrixSet(r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0, -Vec3Dot(r, e), -Vec3Dot(u, e),
                          -Vec3Dot(f, e), 1);
        return;
    }
    if (m_mode == MODE_MAIN_MENU || m_mode == MODE_LEVEL_SCREEN) {
        Camera orbit;
        // One full circle takes 2 pi / 0.00005, about 125,664 units of m_now, at a radius of 300
        // around (900, 690).
        double t = m_timer.m_now.load() * 0.00005;
        orbit.x = (float)(900 + 300 * cos(t));
        orbit.y = 1100;
        orbit.z = (float)(690 + 300 * sin(t));
        orbit.yaw = 5.92f;
        orbit.pitch = 0.29f;
        orbit.GetFullViewMatrix(view);
        return;
    }
    if (m_device) {
        Viewport viewport;
        m_device->GetViewport(&viewport);
        // An empty viewport would mean a division by zero in SetFieldOfView, so the previous
        // fields of view are kept.
        if (viewport.width && viewport.height)
            m_camera.SetFieldOfView(90, (float)viewport.width, (float)viewport.height);
    }
    m_camera.GetFullViewMatrix(view);
}

void Game::ComputeProjection(Matrix4* p) const
{
    *p = Matrix4{};
    p->m[0][0] = 1.0f / tanf(m_camera.fovHorizontal * PI / 720.0f);
    p->m[1][1] = 1.0f / tanf(m_camera.fovVertical * PI / 720.0f);
    // Depth runs from 0 at a distance of 20 to 1 at 7000: with q = 7000 / 6980 the result is q *
    // (z - 20) / z.
    p->m[2][2] = 7000.0f / 6980.0f;
    p->m[2][3] = 1;
    p->m[3][2] = -20.0f * p->m[2][2];
}

void Game::Render()
{
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, BACKGROUND);
    Matrix4 view, projection;
    // The view comes before the projection because ComputeView may update the fields of view that
    // ComputeProjection reads.
    ComputeView(&view);
    m_device->LoadMatrix(&view);
    ComputeProjection(&projection);
    m_device->LoadProjection(&projection);
    DrawFrame();
    UpdateListener();
    // The second frame begins after the first one was presented.
    if (++m_framesDrawn == 2) {
        Logf("First frame presented %" PRIu64 " ms after process start", MillisecondsSinceStart());
        LogStartupPhase("first frame");
    }
}

// Gives both texture stages a known start, whatever the end of the last frame left set.
void Game::PresetStages()
{
    m_device->SetTexture(0, nullptr, 0);
    m_device->SetTexture(1, nullptr, 0);
    m_device->SetTextureStageOp(0, 0, 3);
    m_device->SetTextureStageOp(0, 1, 3);
    m_device->SetTextureStageOp(1, 0, 0);
    m_device->SetTextureStageOp(1, 1, 0);
}

void Game::DrawFrame()
{
    PresetStages();
    ApplyWobble();
    // Multiplies the shake into the view already loaded on the device, so it has to come after
    // LoadMatrix and before anything is drawn.
    ApplyCameraShake();
    m_frustum.Build(m_device, 5000, 1.0f, 5.0f, PI / 4);
    const Level& level = m_world->m_level;
    bool fog = level.m_fogEnable != 0;
    // Pushed even when fog is off, to override the current setting, so its pop is unconditional
    // too. The other fog values are pushed and popped under the same local flag.
    m_device->PushSetFogEnable(fog);
    if (fog) {
        m_device->PushSetFogColor(level.m_fogColor);
        m_device->PushSetFogVertexMode(3);
        m_device->PushSetFogStart(level.m_fogStart);
        m_device->PushSetFogEnd(level.m_fogEnd);
    }
    DrawAntourage(0);
    if (GameRunning())
        DrawScene();
    else
        DrawAntourage(1);
    DrawGodRays();
    // The pops mirror the pushes in reverse, before the HUD and menus, which therefore draw
    // without the level's fog.
    if (fog) {
        m_device->PopFogEnd();
        m_device->PopFogStart();
        m_device->PopFogVertexMode();
        m_device->PopFogColor();
    }
    m_device->PopFogEnable();
    DrawHud();
    if (m_mode == MODE_MAIN_MENU && m_mainMenu)
        m_mainMenu->Render();
    else if (m_mode == MODE_LEVEL_SCREEN && m_levelMenu)
        m_levelMenu->Render();
    // The corner picture, added over everything at half strength.
    PresetScreenStages(m_device);
    m_device->PushSetBlendMode(15);
    m_device->PushSetDepthMode(0);
    BindScreenTexture(m_device, m_qmkRight);
    DrawVirtualRect(m_device, Quads(), 768, 736, 1024, 768, 0x7f7f7f7fu);
    m_device->PopDepthMode();
    m_device->PopBlendMode();
}

// Draws the level, then goes through the effects three times, for kinds 2, 1 and 3. Each pass sets
// up its device state once for its whole kind, and an effect of another kind is not drawn.
void Game::DrawScene()
{
    // Leaves before the first push, so the state stacks stay balanced.
    if (!Hero())
        return;
    m_device->PushSetAmbient(0xffffffffu);
    DrawLevel();
    m_device->PopAmbient();
    std::vector<Effect*>& effects = m_world->m_effects;
    // Stays off for all three effect passes and is popped at the end of the method.
    m_device->PushSetFogEnable(false);
    m_device->PushSetDepthMode(2);
    m_device->PushSetLighting(false);
    m_device->PushSetCullMode(0);
    m_device->SetAlphaTest(8);
    m_device->SetTextureStageOp(0, STAGE_COLOUR, 3);
    m_device->SetTextureStageOp(0, STAGE_ALPHA, 1);
    m_device->SetTextureStageOp(1, STAGE_COLOUR, 0);
    m_device->SetTextureStageOp(1, STAGE_ALPHA, 0);
    for (Effect* effect : effects)
        if (effect->m_kind == 2)
            effect->Draw();
    m_device->PopCullMode();
    m_device->PopLighting();
    m_device->PopDepthMode();
    // The alpha test has no push and pop here, so it is put back to 0 by hand; otherwise it would
    // carry over into later drawing.
    m_device->SetAlphaTest(0);

    m_device->PushSetDepthMode(0);
    m_device->PushSetBlendMode(2);
    m_device->PushSetLighting(false);
    m_device->SetAlphaTest(32);
    // Stage ops are not stacked either. Only stage 0 changes here, while stage 1 keeps the 0 set
    // for the previous pass.
    m_device->SetTextureStageOp(0, STAGE_COLOUR, 3);
    m_device->SetTextureStageOp(0, STAGE_ALPHA, 3);
    for (Effect* effect : effects)
        if (effect->m_kind == 1)
            effect->Draw();
    m_device->LightEnable(0, 0);
    m_device->SetAlphaTest(0);
    m_device->PopLighting();
    m_device->PopBlendMode();
    m_device->PopDepthMode();

    m_device->PushSetDepthMode(0);
    m_device->PushSetBlendMode(15);
    m_device->PushSetLighting(false);
    m_device->SetTexture(0, nullptr, 0);
    m_device->SetTexture(1, nullptr, 0);
    // The glow texture modulates the light's colour; additive blending
    // needs no alpha.
    m_device->SetTextureStageOp(0, STAGE_COLOUR, 3);
    m_device->SetTextureStageOp(0, STAGE_ALPHA, 0);
    for (Effect* effect : effects)
        if (effect->m_kind == 3)
            effect->Draw();
    m_device->PopLighting();
    m_device->PopBlendMode();
    m_device->PopDepthMode();
    m_device->PopFogEnable();
}

// Returns false and leaves out untouched when there is no shake. Otherwise it tilts the world
// about the level's centre by two sine-driven angles.
bool Game::CameraShakeMatrix(Matrix4* out) const
{
    float period = (float)CurrentRules().cameraShakePeriod;
    // A period of 0 or less would give a NaN view.
    if (m_shakeTime <= 0 || !(period > 0))
        return false;
    // The time left falls to 0 and both sines with it, so the shake ends without a jump. With a
    // period of 100, a force of 2 and 50 left, the angles are 2 degrees about y and about 1.41
    // about z.
    float r = (float)m_shakeTime;
    float a1 = sinf(PI * r / period) * m_shakeForce * PI / 180.0f;
    float a2 = sinf(PI * r / (2 * period)) * m_shakeForce * PI / 180.0f;
    const Level& level = m_world->m_level;
    float cx = level.m_width * 50.0f, cz = level.m_height * 50.0f;
    *out = MatrixMultiply(MatrixMultiply(MatrixTranslation(-cx, 0, -cz), MatrixRotationY(a1)),
                          MatrixMultiply(MatrixRotationZ(a2), MatrixTranslation(cx, 0, cz)));
    return true;
}

void Game::ApplyCameraShake()
{
    Matrix4 m;
    if (CameraShakeMatrix(&m))
        m_device->MultMatrix(&m);
}

// Takes the eye and axes from the device rather than from m_camera, which the play and menu views
// do not use. The frame's view must therefore be loaded first.
void Game::UpdateListener()
{
    Vector3 p;
    m_device->GetEyePosition(&p);
    Vector3 right, up, look;
    m_device->GetViewAxes(&right, &up, &look);
    MoveListener(p, look, up, m_timer.m_frameTime);
}

void Game::MoveListener(const Vector3& eye, const Vector3& front, const Vector3& top, int frameMs)
{
    // The velocity is in world units per second, what the Doppler effect
    // expects; the first frame has no earlier position to move from, and a
    // frame without time gives no speed.
    m_listenerVelocity = Vector3{0, 0, 0};
    // A move of 2 units in 20 ms gives 2 * 1000 / 20 = 100 units per second.
    if (m_listenerPlaced && frameMs > 0)
        m_listenerVelocity = Vec3Scale(Vec3Subtract(eye, m_lastListener), 1000.0f / (float)frameMs);
    SetListener(eye, m_listenerVelocity, front, top);
    // Stored only after the velocity was taken from the old position.
    m_lastListener = eye;
    m_listenerPlaced = true;
}

int Game::OnModeAction(int action, int state, intptr_t p1, intptr_t p2)
{
    // A state of 0, the action's end, changes no mode.
    if (!state)
        return 1;
    switch (action) {
    case ACTION_PLAY:
        m_mode = MODE_PLAY;
        SetCapture(nullptr);
        break;
    case ACTION_LEVEL_SCREEN:
        m_mode = MODE_LEVEL_SCREEN;
        // Cleared so that the action does not stay set after the switch; the menu case does the
        // same.
        m_actions.ClearActionState(action);
        SetCapture(nullptr);
        break;
    case ACTION_FREE_CAMERA:
        m_mode = MODE_FREE_CAMERA;
        // The free camera holds the capture, while the other modes give it up.
        SetCapture(this);
        break;
    case ACTION_MENU:
        m_mode = MODE_MAIN_MENU;
        m_actions.ClearActionState(action);
        SetCapture(nullptr);
        PostEvent(MSG_SHOW_MENU);
        // The menu's backdrop replaces the world's level, so it is loaded only when no game is
        // running and no level end is pending.
        if (!GameRunning() && !Flow().PendingEnd())
            m_world->m_level.Load("data\\menuLevel.xml", m_world->m_rules, m_world->m_itemRuleRandom);
        break;
    default: break;
    }
    return 1;
}

int Game::OnMouseLook(int action, int state, intptr_t p1, intptr_t p2)
{
    if (GetCapture() != this)
        SetCapture(this);
    if (state) {
        // Adds up, so several mouse moves between two polls all count: an offset of 100 turns the
        // view by 0.3 radians.
        m_lookYaw += PairLow(p2) * 0.003f;
        m_lookPitch += PairHigh(p2) * 0.003f;
    }
    return 1;
}

// Only the menu of the current mode gets the action; in other modes, or before that menu exists,
// the result is 1.
int Game::OnMenuAction(int action, int state, intptr_t p1, intptr_t p2)
{
    if (m_mode == MODE_MAIN_MENU && m_mainMenu)
        return m_mainMenu->OnAction(action, state, p1, p2);
    if (m_mode == MODE_LEVEL_SCREEN && m_levelMenu)
        return m_levelMenu->OnAction(action, state, p1, p2);
    return 1;
}

void Game::SetListener(const Vector3& pos, const Vector3& velocity, const Vector3& front, const Vector3& top)
{
    GameSound::SetListener(pos, velocity, front, top);
}
