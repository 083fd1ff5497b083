// The foes' calls into the hero and the contact rules, in one place.
#include "foeslocal.h"
#include "registry.h"

int HeroStateOf(const World&) { return HERO_STATE_NONE; }

void FoeKillActor(World& world, Actor*, Actor* victim)
{
    if (victim->m_type == TYPE_HERO) {
        if (world.m_lives > 0)
            --world.m_lives;
        return;
    }
    victim->m_timeToLive = 0;
    victim->m_intangible = true;
}

void FoeHeroMeetsPirate(World&, Actor*, Actor*) {}

void FoeTeleport(World& world, Actor* actor, Actor* item) { FoeKillActor(world, actor, item); }

void FoeSpawnItem(World&, int, int) {}

void FoeFinishLevel(World& world, bool won)
{
    if (world.m_services.levelEnd)
        world.m_services.levelEnd(world.m_services.levelEndContext, won ? 1 : 0);
}

void FoeAddScore(World& world, int points) { world.m_score += points; }

void AttachModel(Actor& actor, int id)
{
    World* world = actor.m_game;
    actor.m_model = world && world->m_services.registry ? world->m_services.registry->Model(id) : nullptr;
}

void FoeSparkle(World&, const Vector3&, uint32_t) {}
