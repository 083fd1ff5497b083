// A level in the Game: cleaning the last one, loading the file with the
// hero and the spawner it starts with, and the hero's part of the frame.
#include "game.h"

#include <algorithm>

#include "contacts.h"
#include "foes.h"
#include "hero.h"

bool Game::CleanLevel()
{
    Log("Cleaning Level");
    World& world = *m_world;
    Actor* spawner = world.m_spawner;
    if (spawner && std::find(world.m_actors.begin(), world.m_actors.end(), spawner) == world.m_actors.end() &&
        std::find(world.m_addedActors.begin(), world.m_addedActors.end(), spawner) == world.m_addedActors.end())
        delete spawner;
    // Both lists and both added-lists: an effect made as the last level
    // ended must not turn up in the next one.
    m_world->FreeActors();
    m_world->m_level.Clear();
    return true;
}

bool Game::LoadLevelFile(const String& file)
{
    CleanLevel();
    Log("Loading Level");
    m_camera.x = 1670;
    m_camera.y = 1313;
    m_camera.z = 1690;
    m_camera.yaw = 5.92f;
    m_camera.pitch = 0.29f;
    m_camera.roll = 0;
    CreatePlayActors();
    bool loaded = m_world->m_level.Load(file.text(), m_world->m_rules, m_world->m_itemRuleRandom);
    MarkGroundDirty();
    return loaded;
}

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
