// Helpers shared by the foes: move vectors, the bag contact of a mover, the
// current rules and the frame clock.
#include <math.h>

#include "foes.h"
#include "frametimer.h"
#include "world.h"

namespace {

// Signed distance from the middle of the cell that holds c.
float CentreOffset(float c) { return c - HALF_CELL - CELL_SIZE * (float)CellOfCoordinate(c); }

bool OnCentre(float c) { return fabsf(CentreOffset(c)) <= CELL_EPSILON; }

}  // namespace

// A direction outside 0 to 3 gives no movement.
void DirectionMove(int direction, int move[2])
{
    static const int moves[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    move[0] = 0;
    move[1] = 0;
    if (direction < 0 || direction > 3)
        return;
    move[0] = moves[direction][0];
    move[1] = moves[direction][1];
}

// Returns 1 when the bag stays put and 0 when the push succeeds. A mover without sideways motion
// is stopped by a centred bag in its own column, and otherwise pushes the bag away from its own
// side.
int BagContact(Actor* mover, Actor* bag)
{
    int direction = mover->m_move[0];
    if (direction == 0) {
        if (OnCentre(bag->m_pos.x) && OnCentre(bag->m_pos.z) && OnCentre(mover->m_pos.x))
            return 1;
        direction = bag->m_pos.x > mover->m_pos.x ? 1 : -1;
    }
    return bag->Push(mover, direction) ? 0 : 1;
}

const Rules& CurrentRules(const World& world) { return world.m_level.m_rules; }

uint32_t WorldClock(const World& world) { return world.m_services.timer ? world.m_services.timer->m_last : 0; }
