// What the foes' sources share and nobody else needs.
#pragma once

#include "foes.h"
#include "world.h"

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
