// Stand-ins for the level on screen (ground, underwater effects,
// decorations, HUD) until they exist. The level drawing draws the actors.
#include "game.h"

void Game::BuildCellTemplates(uint8_t* block) {}
// Marks both ground entries for rebuilding and sets their bases back to 0 together, so that no
// base from the old ground survives.
void Game::MarkGroundDirty()
{
    m_groundDirty[0] = m_groundDirty[1] = true;
    m_groundBase[0] = m_groundBase[1] = 0;
}
void Game::RebuildGround(bool full) {}
// Draws in list order and without null checks, so m_actors must hold only live actors. The hero is
// among them, as CreatePlayActors adds it to the list.
void Game::DrawLevel()
{
    for (Actor* actor : m_world->m_actors)
        actor->Draw();
}
void Game::InitUnderwaterEffects() {}
void Game::ReleaseUnderwaterEffects() {}
void Game::ResetUnderwaterEffects() {}
void Game::SetCausticsProjection(int stage, float strength) {}
void Game::ApplyWobble() {}
void Game::DrawGodRays() {}
void Game::DrawBubbles() {}
// The 1 does not mean that a sound is loaded: m_bubblesSample is left untouched.
int Game::LoadBubblesSound() { return 1; }
void Game::FreeBubblesSound() {}
void Game::BuildAntourage() {}
void Game::ReleaseAntourage() {}
void Game::DrawAntourage(int pass) {}
void Game::DrawHud() {}
void Game::FlashScore() {}
void Game::FlashLives(uint32_t colour) {}
void Game::FlashLivesChange(int change) {}
void Game::DrawFlash(float x, float y, int n, float spacing, uint32_t colour, uint32_t start, int duration) {}
