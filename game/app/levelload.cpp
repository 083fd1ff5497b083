// The hero and the spawner of a level, and the hero's part of the frame.
#include "game.h"

#include "contacts.h"
#include "foes.h"
#include "hero.h"

void Game::CreatePlayActors()
{
    World& world = *m_world;
    Delver* hero = new Delver(world);
    world.m_hero = hero;
    world.m_actors.push_back(hero);
    world.m_spawner = new EnemySpawn(world);
}

int Game::HeroState() const
{
    const Delver* hero = dynamic_cast<const Delver*>(Hero());
    return hero ? hero->m_state : HERO_NONE;
}

bool Game::HeroFireHeld() const
{
    const Delver* hero = dynamic_cast<const Delver*>(Hero());
    return hero && hero->m_fireHeld;
}

void Game::StepHero(int x, int z, bool fire)
{
    HeroRequest request;
    request.x = x;
    request.z = z;
    request.fire = fire;
    StepHeroControls(*m_world, request);
}

void Game::TickActors(int dt) { ::TickActors(*m_world, dt); }
