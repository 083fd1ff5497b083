// The hero's state as the foes see it, and the diamonds' sparkle light.
#include "contacts.h"
#include "foeslocal.h"

int HeroStateOf(const World& world)
{
    const Delver* hero = WorldHero(world);
    return hero ? hero->m_state : HERO_NONE;
}

void SpawnSparkle(World& world, const Vector3& pos, uint32_t colour)
{
    if (!world.m_services.sink)
        return;
    Effect* light = world.m_services.sink->CreateLightEffect(pos, 100.0f, colour, false, 750);
    if (light)
        world.AddEffect(light);
}
