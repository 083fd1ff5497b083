// What the foes' sources share and nobody else needs.
#pragma once

#include "contacts.h"
#include "foes.h"
#include "world.h"

// The hero's state; HERO_NONE without a hero.
int HeroStateOf(const World& world);
// A short light of 750 ms and radius 100 at a diamond, without a flare.
void SpawnSparkle(World& world, const Vector3& pos, uint32_t colour);

// The centre of the cell holding a point, at that point's height.
inline Vector3 CellCentreAt(const Vector3& p)
{
    return Vector3{(float)CellOfCoordinate(p.x) * CELL_SIZE + HALF_CELL, p.y,
                   (float)CellOfCoordinate(p.z) * CELL_SIZE + HALF_CELL};
}
