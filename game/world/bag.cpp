// Bags of gold: pushed, shaking, falling, landing or breaking into a gold
// pile, and crushing what they fall on.
#include <math.h>

#include "foeslocal.h"

namespace {

// Updates after the last push before the bag turns back to facing 0.
const int PUSH_SETTLE_FRAMES = 8;
// A falling bag crushes only what stands under it: lower down, and within
// half a cell of its own column line.
const float CRUSH_REACH = HALF_CELL;

bool StandsUnder(const Actor& other, const Actor& bag)
{
    return other.m_pos.z < bag.m_pos.z && fabsf(other.m_pos.x - bag.m_pos.x) < CRUSH_REACH;
}

}  // namespace

Bag::Bag(World& world) : Actor(world.m_floorHeight)
{
    m_game = &world;
    m_type = EFFECT_BAG_RESTING;
    m_digs = false;
    m_radius = 0.45f;
    Attach(EFFECT_BAG_RESTING);
}

bool Bag::Push(Actor*, int direction)
{
    if (m_type != EFFECT_BAG_RESTING)
        return false;
    int request = m_pushRequest + direction;
    m_pushRequest = request < -1 ? -1 : (request > 1 ? 1 : request);
    m_framesSincePush = 0;
    m_turnTime = 400;
    m_cellTime = (float)CurrentRules(*m_game).bagPushedSpeed;
    return false;
}

void Bag::Update(int dt)
{
    const Rules& rules = CurrentRules(*m_game);
    switch (m_type) {
    case EFFECT_BAG_RESTING: CheckFall(); break;
    case EFFECT_BAG_ABOUT_TO_FALL:
        m_digs = false;
        m_fallTimer -= dt;
        if (m_fallTimer <= 0) {
            m_fallStart = m_pos;
            m_fallTimer = 0;
            m_type = EFFECT_BAG_FALLING;
            m_moving = true;
            m_cellTime = (float)rules.bagStartFallSpeed;
            m_radius = 0.45f;
            SetModifier(nullptr);
        }
        break;
    case EFFECT_BAG_FALLING:
        m_digs = true;
        m_move[0] = 0;
        m_move[1] = -1;
        // Kept per frame, as the rules files are tuned to it.
        m_cellTime -= (float)rules.bagFallingAccel;
        if (m_cellTime < 50.0f)
            m_cellTime = 50.0f;
        m_game->m_groundDirty = true;
        break;
    default: break;
    }
    if (m_pushRequest != 0) {
        m_move[0] = m_pushRequest;
        m_pushRequest = 0;
    } else if (++m_framesSincePush == PUSH_SETTLE_FRAMES) {
        m_targetFacing = 0;
        m_lastTurnDir = 0;
        m_turnLeft = m_turnTime;
        m_turnTotal = m_turnTime;
    }
}

void Bag::CheckFall()
{
    m_digs = false;
    CellPos cell = Cell();
    if (cell.y - 1 < 0)
        return;
    CellPos below{cell.x, cell.y - 1};
    uint32_t code = m_game->Cell(below);
    static const std::vector<int> restingBags = {EFFECT_BAG_RESTING, EFFECT_BAG_ABOUT_TO_FALL};
    if (m_game->IsActorNearCell(below, restingBags, this) || code == CELL_EARTH || (code & CELL_ROCK))
        return;
    m_type = EFFECT_BAG_ABOUT_TO_FALL;
    if (code & CELL_SIDE_NEXT_ROW) {
        m_fallTimer = 0;
    } else {
        m_fallTimer = CurrentRules(*m_game).bagAboutToFallTime;
        SetModifier(new JitterModifier());
    }
}

bool Bag::CanEnterCell(const CellPos&, const CellPos& to, bool outsideOrRock)
{
    if (m_type != EFFECT_BAG_FALLING)
        return true;
    // Rock and the level's edge refuse the step whatever is answered here,
    // so they end a fall however short it was: a bag left falling in front
    // of them would hang in the water for ever.
    if (outsideOrRock) {
        Land();
        return false;
    }
    float fallen = m_fallStart.z - m_pos.z;
    if (fallen < HALF_CELL)
        return true;
    if (m_game->Cell(to) == CELL_EARTH) {
        Land();
        return false;
    }
    if (fallen > CELL_SIZE)
        SpawnWorldEffect(*m_game, EFFECT_SHAKE_MINOR, m_pos, 1.0f);
    return true;
}

bool Bag::OnBlocked(Actor*)
{
    if (m_type != EFFECT_BAG_FALLING)
        return false;
    Land();
    return true;
}

void Bag::Land()
{
    m_radius = 0.45f;
    m_digs = false;
    Vector3 fall = Vec3Subtract(m_pos, m_fallStart);
    float d = sqrtf(Vec3Dot(fall, fall));
    int cells = (int)floorf(d / CELL_SIZE + 0.5f);
    if (cells < CurrentRules(*m_game).bagHeightToBreak) {
        m_type = EFFECT_BAG_RESTING;
        m_moving = false;
        if (d > HALF_CELL) {
            SpawnWorldEffect(*m_game, EFFECT_BAG_DROP, m_pos, 1.0f);
            SpawnWorldEffect(*m_game, EFFECT_BUBBLES, m_pos, 3.0f);
        }
    } else {
        m_type = EFFECT_GOLD_PILE;
        m_stationary = true;
        Attach(EFFECT_GOLD_PILE);
        SetModifier(new SpinModifier());
        SpawnWorldEffect(*m_game, EFFECT_BAG_BREAK, m_pos, 1.0f);
        SpawnWorldEffect(*m_game, EFFECT_BUBBLES, m_pos, 3.0f);
    }
    Vector3 centre = CellCentreAt(m_pos);
    m_pos.x = centre.x;
    m_pos.z = centre.z;
}

int Bag::Touch(Actor* other)
{
    int type = other->m_type;
    switch (m_type) {
    case EFFECT_BAG_RESTING:
    case EFFECT_BAG_ABOUT_TO_FALL:
        if (type == EFFECT_HERO || type == EFFECT_PIRATE || type == EFFECT_BAG_ABOUT_TO_FALL)
            return 1;
        if (type == EFFECT_BAG_RESTING && m_move[0] != 0)
            return other->Push(this, m_move[0]) ? 0 : 1;
        return 0;
    case EFFECT_BAG_FALLING:
        if (type == EFFECT_BAG_RESTING || type == EFFECT_BAG_ABOUT_TO_FALL || type == EFFECT_BAG_FALLING)
            return 1;
        if ((type == EFFECT_HERO || type == EFFECT_PIRATE) && StandsUnder(*other, *this))
            Crush(other);
        return 0;
    default: return 0;
    }
}

void Bag::Crush(Actor* victim)
{
    World& world = *m_game;
    if (victim->m_type == EFFECT_HERO) {
        if (HeroStateOf(world) != HERO_REBORN) {
            KillActor(world, this, victim);
            SpawnWorldEffect(world, EFFECT_HERO_SMASHED, victim->m_pos, 1.0f);
        }
        CellPos above{CellOfCoordinate(m_pos.x), CellOfCoordinate(m_pos.z + 70.0f)};
        if (world.IsInside(above) && world.IsCellOpen(above)) {
            Vector3 centre = world.CellCentre(above);
            victim->m_pos = Vector3{centre.x, m_pos.y, centre.z};
        }
        // The hop replaces the rebirth glide: the hero hops up where it was
        // crushed.
        victim->SetModifier(new HopModifier(700));
    } else {
        SpawnWorldEffect(world, EFFECT_PIRATE_SMASHED, victim->m_pos, 1.0f);
        AddScore(world, CurrentRules(world).itemPirateEatenScore);
        KillActor(world, this, victim);
    }
    SpawnWorldEffect(world, EFFECT_BUBBLES, victim->m_pos, 3.0f);
}
