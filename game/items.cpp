// Items in flight and lying still, diamonds and their sparkles, bullets.
#include "foes.h"
#include "world.h"

void Item::Move(int dt) { Actor::Move(dt); }

Vector3 Item::FlightPoint(const Vector3& start, const Vector3& target, float, float, float) { return target; }

// The Item base is given the type and the floor height but not the world, so m_game has to be set
// here.
Diamond::Diamond(World& world) : Item(TYPE_DIAMOND, world.m_floorHeight) { m_game = &world; }

void Diamond::Update(int) {}

// Unlike Diamond, the type is set in the body, since the Actor base is given just the height.
Bullet::Bullet(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = TYPE_BULLET;
}

void Bullet::Draw() {}
void Bullet::Update(int) {}
bool Bullet::CanEnterCell(const CellPos&, const CellPos&, bool) { return false; }
int Bullet::Touch(Actor*) { return 0; }
Effect* Bullet::FollowedEffect() const { return nullptr; }
