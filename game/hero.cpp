/*
 * Sets up the Delver as an actor at the world's floor height, with type 9 and the model attached
 * under the same number.
 */
#include "hero.h"

#include "contacts.h"
#include "world.h"

Delver::Delver(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = 9;
    m_digs = true;
    m_alignsToCells = true;
    Attach(9);
}

void Delver::Draw() { Actor::Draw(); }

void Delver::Update(int dt) {}

// A null actor is not ignored; the check also keeps the type from being read through null.
bool Delver::IgnoresOverlap(Actor* other) { return other && other->m_type == 72; }

int Delver::Touch(Actor* other) { return 0; }

void Delver::LeaveState() {}

void Delver::SetState(int state) {}

bool Delver::Shoot() { return true; }

void HeroStateColour(int state, int stateTimer, int blinkTimeOut, int blinkFreq, float colour[4], bool* keep)
{
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    *keep = false;
}

int BagPushDirection(const Actor& mover, const Actor& bag) { return mover.m_move[0]; }
