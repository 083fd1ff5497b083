// The hero and the spawner of a level. Until the hero and the spawner have
// their own classes, the hero is a plain actor of the hero's type and no
// spawner is made.
#include "game.h"

#include "effectids.h"

void Game::CreatePlayActors()
{
    World& world = *m_world;
    Actor* hero = new Actor(world.m_floorHeight);
    hero->m_type = EFFECT_DELVER;
    hero->m_game = &world;
    world.m_hero = hero;
    world.m_actors.push_back(hero);
}

int Game::HeroState() const { return 0; }
void Game::SetHeroFire(bool held) { m_heroFireHeld = held; }
void Game::AnimateActor(Actor* actor, int dt) {}
void Game::ScoreRose(int d) { FlashScore(); }
