// The foes' calls into the hero and the contact rules, in one place.
#include "contacts.h"
#include "foeslocal.h"

int HeroStateOf(const World& world)
{
    const Delver* hero = WorldHero(world);
    return hero ? hero->m_state : HERO_STATE_NONE;
}

// A hit on the hero costs one life of the world's count, which stops at 0, and leaves the hero's
// actor itself unchanged. Any other victim is not deleted but marked, with no time left and
// intangible, so the caller's pointer stays good after the call.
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

void FoeHeroMeetsPirate(World& world, Actor* hero, Actor* pirate) { HeroMeetsPirate(world, hero, pirate); }

void FoeTeleport(World& world, Actor* actor, Actor* item) { Teleport(world, actor, item); }

void FoeSpawnItem(World& world, int kind, int ttl) { SpawnItem(world, kind, ttl); }

void FoeFinishLevel(World& world, bool won)
{
    // Only the first result of a level counts. The flag is set before the callback runs, so a
    // callback that leads back here returns at once.
    if (world.m_levelEnded)
        return;
    world.m_levelEnded = true;
    if (world.m_services.levelEnd)
        world.m_services.levelEnd(world.m_services.levelEndContext, won ? LEVEL_OUTCOME_WON : LEVEL_OUTCOME_LOST);
}

void FoeAddScore(World& world, int points) { AddScore(world, points); }

void AttachModel(Actor& actor, int id) { actor.Attach(id); }

void FoeSparkle(World& world, const Vector3& pos, uint32_t colour)
{
    if (!world.m_services.sink)
        return;
    Effect* light = world.m_services.sink->CreateLightEffect(pos, 100.0f, colour, false, 750);
    if (light)
        world.AddEffect(light);
}
