// The Game's frame: input poll, update by mode, cameras, play controls,
// actor pass, lifetimes, drawing and the 3-D sound listener.
#include "game.h"

#include <inttypes.h>
#include <windows.h>

namespace {

// The frame is cleared to a deep sea blue before the world is drawn.
const uint32_t BACKGROUND = 0xFF103050u;

// Milliseconds since process start, for the start-up time line.
uint64_t MillisecondsSinceStart()
{
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a, b;
    a.LowPart = created.dwLowDateTime;
    a.HighPart = created.dwHighDateTime;
    b.LowPart = now.dwLowDateTime;
    b.HighPart = now.dwHighDateTime;
    return b.QuadPart > a.QuadPart ? (b.QuadPart - a.QuadPart) / 10000 : 0;
}

}  // namespace

void Game::OnPollInput() {}
void Game::Update() {}
bool Game::UpdateFrame(int dt) { return true; }
void Game::UpdateCamera(int dt) {}
void Game::UpdateFreeCamera(int dt) {}
void Game::UpdatePlayControls(int dt) {}
void Game::TickActors(int dt) {}
void Game::UpdateLifetimes(int dt) { m_world->UpdateLifetimes(dt); }
void Game::Render()
{
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, BACKGROUND);
    // The second frame begins after the first one was presented.
    if (++m_framesDrawn == 2)
        Logf("First frame presented %" PRIu64 " ms after process start", MillisecondsSinceStart());
}
void Game::DrawFrame() {}
void Game::DrawScene() {}
void Game::ApplyCameraShake() {}
void Game::WrapCameraAngles() {}
void Game::AddActor(Actor* actor) { m_world->AddActor(actor); }
void Game::AddEffect(Effect* effect) { m_world->AddEffect(effect); }
void Game::ComputeView(Matrix4* view) {}
void Game::ComputeProjection(Matrix4* projection) const {}
int Game::OnModeAction(int action, int state, intptr_t p1, intptr_t p2) { return 1; }
int Game::OnMenuAction(int action, int state, intptr_t p1, intptr_t p2) { return 1; }
int Game::OnMouseLook(int action, int state, intptr_t p1, intptr_t p2) { return 1; }

void Camera::Clear() { x = y = z = yaw = pitch = roll = 0; }
void Camera::SetFieldOfView(float value, float width, float height) {}
void Camera::GetViewMatrix(Matrix4* out) const {}
void Camera::GetFullViewMatrix(Matrix4* out) const {}
void MatrixInverse(const Matrix4* m, Matrix4* out) {}
