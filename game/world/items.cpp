// Items in flight and lying still, diamonds and their sparkles, bullets.
#include <math.h>

#include "foeslocal.h"

namespace {

const float PI = 3.14159265358979f;

// The starting distance from the flight line and the number of turns made around it.
struct FlightShape
{
    float radius;
    float turns;
};

// By fly mode 1..4.
const FlightShape FLIGHT_SHAPES[4] = {{100.0f, 2.5f}, {500.0f, 1.0f}, {200.0f, 2.0f}, {100.0f, 2.5f}};

}  // namespace

// Follows a spiral around the line from start to target, with t running from 0 to 1. The radius
// shrinks with t, so the path begins a full radius beside start and ends exactly on target. With
// radius 500, t = 0.75 leaves 125.
Vector3 Item::FlightPoint(const Vector3& start, const Vector3& target, float radius, float turns, float t)
{
    Vector3 line = Vec3Subtract(target, start);
    Vector3 d = Vec3Normalize(line);
    Vector3 w = Vec3Normalize(Vector3{-d.y, d.x, 0.0f});
    Vector3 v = Vec3Cross(d, w);
    float theta = 2.0f * PI * turns * t;
    Vector3 around = Vec3Add(Vec3Scale(w, cosf(theta)), Vec3Scale(v, sinf(theta)));
    return Vec3Add(Vec3Add(start, Vec3Scale(line, t)), Vec3Scale(around, (1.0f - t) * radius));
}

// While flying, m_cellTime holds the whole flight time and m_flyTimer what remains: 250 left of
// 1000 gives t = 0.75. Mode 0 means no flight and uses the ordinary movement.
void Item::Move(int dt)
{
    if (m_flyMode == 0) {
        Actor::Move(dt);
        return;
    }
    World& world = *m_game;
    m_flyTimer -= dt;
    Vector3 target = world.CellCentre(m_flyCell);
    if (m_flyTimer > 0) {
        int mode = m_flyMode < 1 ? 1 : (m_flyMode > 4 ? 4 : m_flyMode);
        float t = m_cellTime > 0.0f ? 1.0f - (float)m_flyTimer / m_cellTime : 1.0f;
        m_pos = FlightPoint(m_flyStart, target, FLIGHT_SHAPES[mode - 1].radius, FLIGHT_SHAPES[mode - 1].turns, t);
        for (Effect* effect : Attachments())
            effect->m_pos = m_pos;
    } else {
        m_flyMode = 0;
        m_intangible = false;
        // The flight trail fades out where it is.
        std::vector<Effect*> trail = Attachments();
        // Walks a copy, because DetachEffect changes the list of attachments. The lifetime is set
        // first so that each detached effect still ends by itself.
        for (Effect* effect : trail) {
            effect->m_timeToLive = CurrentRules(world).fxTimeOut;
            DetachEffect(effect);
        }
        // Lands exactly on the cell centre, whatever the last step overshot.
        m_pos = target;
        m_cellTime = 0.0f;
        SpawnWorldEffect(world, EFFECT_SHAKE_MINOR, world.CellCentre(CellPos{0, 0}), 1.0f);
        m_stationary = true;
    }
    m_orientation = FacingRotationOf(DIR_UP);
    m_transformDirty = true;
}

Diamond::Diamond(World& world) : Item(EFFECT_DIAMOND, world.m_floorHeight)
{
    m_game = &world;
    Attach(EFFECT_DIAMOND);
    // A random first wait of up to 10000 keeps diamonds created together from sparkling in step.
    // It is drawn before the tint from the same generator, so swapping the two would change both.
    m_sparkleTimer = (int)RandomScale(10000, world.m_diamondRandom.Next());
    int tint = world.m_diamondRandom.Next() / GAME_RANDOM_MAX;
    m_tint = tint < DIAMOND_PALETTE_SIZE - 1 ? tint : DIAMOND_PALETTE_SIZE - 1;
    uint32_t colour = DIAMOND_PALETTE[m_tint];
    // The palette packs alpha in the top byte, while the material wants red, green, blue, alpha.
    float argb[4] = {(float)((colour >> 16) & 0xff) / 255.0f, (float)((colour >> 8) & 0xff) / 255.0f,
                     (float)(colour & 0xff) / 255.0f, (float)(colour >> 24) / 255.0f};
    for (int i = 0; i < 4; ++i) {
        m_material.diffuse[i] = argb[i];
        m_material.ambient[i] = argb[i];
    }
    m_stationary = true;
}

void Diamond::Update(int dt)
{
    m_sparkleTimer -= dt;
    if (m_sparkleTimer > 0)
        return;
    // Later waits last between 10000 and 20000.
    m_sparkleTimer = (int)RandomScale(10000, m_game->m_diamondRandom.Next()) + 10000;
    SpawnSparkle(*m_game, m_pos, DIAMOND_PALETTE[m_tint]);
}

Bullet::Bullet(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = EFFECT_BULLET;
    Attach(EFFECT_BULLET);
    m_drawOffset = Vector3{0, 0, 0};
    m_stationary = false;
    m_digs = false;
    m_alignsToCells = false;
    m_radius = 0.3f;
    // The modifier starts without an offset, and Draw supplies one for the length of each call.
    SetModifier(new FollowModifier(nullptr));
}

// Gives the first particle effect attached, or null if there is none, in which case the bullet is
// drawn without an offset.
Effect* Bullet::FollowedEffect() const
{
    for (Effect* effect : Attachments()) {
        if (effect->m_kind == EFFECT_KIND_PARTICLES)
            return effect;
    }
    return nullptr;
}

void Bullet::Draw()
{
    // The followed effect is looked up in the attachments on every Draw:
    // an effect that died has left them, so no stale pointer is kept.
    FollowModifier* follow = dynamic_cast<FollowModifier*>(Modifier());
    Effect* followed = FollowedEffect();
    if (follow)
        follow->m_offset = followed ? followed->FollowOffset() : nullptr;
    Actor::Draw();
    // Cleared again because the offset points into an effect that may be gone before the next
    // Draw.
    if (follow)
        follow->m_offset = nullptr;
}

// Sets the move from the facing on each call, so a bullet keeps flying straight on.
void Bullet::Update(int)
{
    DirectionMove(m_facing, m_move);
    m_turnTime = 1;
    m_cellTime = (float)CurrentRules(*m_game).bulletSpeed;
}

// Refuses every cell it is asked about and ends the bullet there, so this query has side effects.
bool Bullet::CanEnterCell(const CellPos&, const CellPos&, bool)
{
    m_timeToLive = 0;
    SpawnWorldEffect(*m_game, EFFECT_BULLET_HIT_WALL, m_pos, 1.0f);
    return false;
}

// Only heroes and pirates other than the shooter are hit; anything else is passed through with 0.
int Bullet::Touch(Actor* other)
{
    if (other == m_owner || (other->m_type != EFFECT_HERO && other->m_type != EFFECT_PIRATE))
        return 0;
    World& world = *m_game;
    KillActor(world, this, other);
    // The target's type and position are read after KillActor, so the object must still exist
    // then. Checking m_owner first keeps a bullet without an owner from scoring when the world has
    // no hero, as two null pointers would compare equal.
    if (m_owner && m_owner == world.m_hero && other->m_type == EFFECT_PIRATE)
        AddScore(world, CurrentRules(world).itemPirateEatenScore);
    m_timeToLive = 0;
    SpawnWorldEffect(world, EFFECT_BULLET_HIT_ACTOR, other->m_pos, 1.0f);
    return 1;
}
