// Pirates: the choice of direction towards or away from the hero, the
// rolling walk and their contacts.
#include "foeslocal.h"

namespace {

const float PI = 3.14159265358979f;

// The hero cannot be hurt by pirates in these states, so they flee.
bool PiratesFlee(int heroState)
{
    return heroState == HERO_REBORN || heroState == HERO_INVULNERABLE || heroState == HERO_OVERWHELM;
}

}  // namespace

Pirate::Pirate(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = EFFECT_PIRATE;
    m_alignsToCells = true;
    Attach(EFFECT_PIRATE);
    m_drawOffset = Vector3{0, 0, 0};
}

bool Pirate::HeroFrozen() const { return HeroStateOf(*m_game) == HERO_FREEZE; }

void Pirate::Draw()
{
    bool frozen = HeroFrozen();
    float tone[4] = {frozen ? 0.0f : 1.0f, frozen ? 0.0f : 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        m_material.diffuse[i] = tone[i];
        m_material.ambient[i] = tone[i];
        m_material.specular[i] = 0.0f;
        m_material.emissive[i] = 0.0f;
    }
    m_material.power = 0.0f;
    WorldSink* sink = m_game->m_services.sink;
    if (frozen || !sink || !sink->InPlayMode()) {
        Actor::Draw();
        return;
    }
    // The roll goes onto the drawn orientation only, so drawing without a
    // Move in between (a paused frame) never winds it up.
    Quaternion facing = m_orientation;
    m_orientation = QuaternionMultiply(m_roll, facing);
    m_transformDirty = true;
    Actor::Draw();
    m_orientation = facing;
    m_transformDirty = true;
}

void Pirate::Update(int dt)
{
    m_decisionTimer -= dt;
    if (m_decisionTimer <= 0) {
        const Rules& rules = CurrentRules(*m_game);
        m_decisionTimer = ChooseDirection(false);
        m_turnTime = rules.pirateTurnSpeed;
        m_cellTime = (float)rules.pirateSpeed;
    }
    DirectionMove(m_targetFacing, m_move);
    // One turn every 1600 ms; the clock is taken modulo that so the angle
    // keeps its precision.
    float e = (float)(WorldClock(*m_game) % 1600u) * PI / 800.0f;
    switch (m_facing) {
    case DIR_UP: m_roll = QuaternionRotationX(e); break;
    case DIR_DOWN: m_roll = QuaternionRotationX(-e); break;
    case DIR_LEFT: m_roll = QuaternionRotationZ(e); break;
    default: m_roll = QuaternionRotationZ(-e); break;
    }
}

bool Pirate::CanEnterCell(const CellPos&, const CellPos&, bool)
{
    m_decisionTimer = 0;
    return false;
}

bool Pirate::OnBlocked(Actor* other)
{
    if (other->m_type == EFFECT_BAG_RESTING)
        m_decisionTimer = ChooseDirection(true);
    return false;
}

bool Pirate::IgnoresOverlap(Actor* other) { return other->m_type == EFFECT_BAG_RESTING; }

int Pirate::Touch(Actor* other)
{
    switch (other->m_type) {
    case EFFECT_TELEPORT: Teleport(*m_game, this, other); return 0;
    case EFFECT_HERO: HeroMeetsPirate(*m_game, other, this); return 0;
    case EFFECT_BAG_RESTING: return BagContact(this, other);
    case EFFECT_BAG_ABOUT_TO_FALL: return 1;
    default: return 0;
    }
}

void Pirate::DirectionOrder(bool blockedByBag, int order[4]) const
{
    CellPos own = Cell();
    const Actor* hero = m_game->m_hero;
    CellPos goal = hero ? hero->Cell() : own;
    int dx = goal.x - own.x;
    int dz = goal.y - own.y;
    int towardX = dx >= 0 ? DIR_RIGHT : DIR_LEFT;
    int towardZ = dz >= 0 ? DIR_UP : DIR_DOWN;
    int adx = dx < 0 ? -dx : dx;
    int adz = dz < 0 ? -dz : dz;
    int first = adx > adz ? towardX : towardZ;
    int second = adx > adz ? towardZ : towardX;
    order[0] = first;
    order[1] = OppositeDirection(first);
    order[2] = second;
    order[3] = OppositeDirection(second);
    if (hero && PiratesFlee(HeroStateOf(*m_game))) {
        for (int i = 0; i < 4; ++i)
            order[i] = OppositeDirection(order[i]);
    }
    int reverse = OppositeDirection(m_facing);
    for (int i = 0; i < 3; ++i) {
        if (order[i] != reverse)
            continue;
        for (int j = i; j < 3; ++j)
            order[j] = order[j + 1];
        order[3] = reverse;
        break;
    }
    if (blockedByBag) {
        int swap = order[0];
        order[0] = order[3];
        order[3] = swap;
    }
}

int Pirate::ChooseDirection(bool blockedByBag)
{
    int order[4];
    DirectionOrder(blockedByBag, order);
    CellPos own = Cell();
    m_targetFacing = order[3];
    for (int i = 0; i < 4; ++i) {
        int move[2];
        DirectionMove(order[i], move);
        if (m_game->HasPassage(own, CellPos{own.x + move[0], own.y + move[1]})) {
            m_targetFacing = order[i];
            break;
        }
    }
    // In 64 bits: a rules file may give any int. A wait below 0 means the
    // same as 0 (a new choice on the next Update), and 0 keeps the count
    // down from wrapping.
    int64_t speed = CurrentRules(*m_game).pirateSpeed;
    int64_t spread = 3 * speed / 2 - speed;
    int64_t wait = speed + RandomScale(spread, m_game->m_pirateRandom.Next());
    return wait < 0 ? 0 : ClampToInt(wait);
}
