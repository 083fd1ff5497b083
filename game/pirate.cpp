// Pirates: the choice of direction towards or away from the hero, the
// rolling walk and their contacts.
#include "foes.h"
#include "world.h"

Pirate::Pirate(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = TYPE_PIRATE;
    m_alignsToCells = true;
    m_drawOffset = Vector3{0, 0, 0};
}

bool Pirate::HeroFrozen() const { return false; }

void Pirate::Draw() {}

void Pirate::Update(int dt) {}

bool Pirate::CanEnterCell(const CellPos&, const CellPos&, bool)
{
    m_decisionTimer = 0;
    return false;
}

bool Pirate::OnBlocked(Actor* other) { return false; }

bool Pirate::IgnoresOverlap(Actor* other) { return other->m_type == TYPE_BAG; }

int Pirate::Touch(Actor* other) { return 0; }

int Pirate::ChooseDirection(bool blockedByBag) { return 0; }

void Pirate::DirectionOrder(bool blockedByBag, int order[4]) const {}
