// What the foes' sources share and nobody else needs: events through the
// sink, and the one place where they call into the hero and the contact
// rules (foecontacts.cpp).
#pragma once

#include "foes.h"
#include "world.h"

// The hero's states as the foes see them.
const int HERO_STATE_NONE = 0;
const int HERO_STATE_REBORN = 1;
const int HERO_STATE_FREEZE = 3;
const int HERO_STATE_INVULNERABLE = 4;
const int HERO_STATE_OVERWHELM = 5;

// The hero's state; HERO_STATE_NONE without a hero.
int HeroStateOf(const World& world);
void FoeKillActor(World& world, Actor* by, Actor* victim);
void FoeHeroMeetsPirate(World& world, Actor* hero, Actor* pirate);
void FoeTeleport(World& world, Actor* actor, Actor* item);
void FoeSpawnItem(World& world, int kind, int ttl);
void FoeFinishLevel(World& world, bool won);
void FoeAddScore(World& world, int points);
// The model, animation and light of an effect id.
void AttachModel(Actor& actor, int id);
// A short light of 750 ms and radius 100 at a diamond, without a flare.
void FoeSparkle(World& world, const Vector3& pos, uint32_t colour);

// Raises an event at a position through the world's sink (none without one).
inline void RaiseEvent(World& world, int id, const Vector3& pos, float scale)
{
    if (world.m_services.sink)
        world.m_services.sink->SpawnEffect(id, pos, scale);
}

// The centre of the cell holding a point, at that point's height.
inline Vector3 CellCentreAt(const Vector3& p)
{
    return Vector3{(float)CellOfCoordinate(p.x) * 100.0f + 50.0f, p.y, (float)CellOfCoordinate(p.z) * 100.0f + 50.0f};
}
