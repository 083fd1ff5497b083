// The spawner: the level's end by diamonds, new pirates at the spawn cells
// and the item drops by the item rules.
#include "foes.h"
#include "world.h"

EnemySpawn::EnemySpawn(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = TYPE_SPAWNER;
}

void EnemySpawn::Update(int dt) {}
void EnemySpawn::CountActors() {}
void EnemySpawn::SpawnPirates() {}
void EnemySpawn::SpawnPirateAt(const CellPos&) {}
void EnemySpawn::DropItems(int) {}
