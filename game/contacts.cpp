/*
 * Keeps the score and the level-ended flag of a World and passes effects on to its sink; the rules
 * for contacts, items, lives and actor ticks have empty bodies or return fixed values, so calling
 * them changes nothing.
 */
#include "contacts.h"

#include "world.h"

int EatenEvent(int itemType) { return -1; }
Delver* WorldHero(const World& world) { return static_cast<Delver*>(world.m_hero); }
void SpawnWorldEffect(World& world, int id, const Vector3& pos, float scale)
{
    // A world without a sink drops the effect silently.
    if (world.m_services.sink)
        world.m_services.sink->SpawnEffect(id, pos, scale);
}
ModifierFrame WorldModifierFrame(World& world, int dt)
{
    ModifierFrame frame;
    frame.frameTime = dt;
    return frame;
}
void KillActor(World& world, Actor* by, Actor* victim) {}
void HeroMeetsPirate(World& world, Actor* hero, Actor* pirate) {}
void Teleport(World& world, Actor* actor, Actor* item) {}
Item* SpawnItem(World& world, int kind, int timeToLive) { return nullptr; }
void AddScore(World& world, int points) { world.m_score += points; }
void GainLife(World& world) {}
void LoseLife(World& world) {}
void FinishLevel(World& world, int outcome) {}
// Clears the flag that LevelEnded reports.
void StartLevel(World& world) { world.m_levelEnded = false; }
bool LevelEnded(const World& world) { return world.m_levelEnded; }
void TickActors(World& world, int dt) {}
void StepHeroControls(World& world, const HeroRequest& request) {}
