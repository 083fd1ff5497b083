// Bags of gold: pushed, shaking, falling, landing or breaking into a gold
// pile, and crushing what they fall on.
#include "foes.h"
#include "world.h"

Bag::Bag(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = TYPE_BAG;
}

bool Bag::Push(Actor*, int) { return false; }
void Bag::Update(int) {}
bool Bag::CanEnterCell(const CellPos&, const CellPos&, bool) { return true; }
bool Bag::OnBlocked(Actor*) { return false; }
int Bag::Touch(Actor*) { return 0; }
void Bag::CheckFall() {}
void Bag::Land() {}
void Bag::Crush(Actor*) {}
