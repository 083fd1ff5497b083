// Stand-ins for the event effects until they exist: no effect is made and
// nothing is drawn.
#include "game.h"

void Game::SpawnEffect(int id, const Vector3& pos, float scale) {}
ParticleEffect* Game::CreateParticleEffect(int id) { return nullptr; }
LightEffect* Game::CreateLightEffect(int id) { return nullptr; }
void Game::CreateGlowTexture() {}
void Game::ReleaseGlowTexture() {}
void Game::DrawGlow(const Vector3& pos, float size, uint32_t colour) {}
void Game::DrawLensFlare(const Vector3& pos, float strength) {}
