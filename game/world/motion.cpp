// Grid motion of actors: turning, the step of a frame with the pull onto
// cell centre lines and corner turns, blocking by cells and by other actors,
// digging ahead, and the motion modifiers.
#include <math.h>

#include <vector>

#include "actor.h"
#include "effectids.h"
#include "world.h"

namespace {

const float PI = 3.14159265358979f;
const float ALIGN_TOLERANCE = CELL_EPSILON;

// Offset of a coordinate from its nearest cell centre line.
float CentreOffset(float c) { return c - HALF_CELL - CELL_SIZE * (float)CellOfCoordinate(c); }

float CellCentreCoordinate(float c) { return (float)CellOfCoordinate(c) * CELL_SIZE + HALF_CELL; }

// Zero counts as positive, which affects the lead point in MoveOnGrid.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Opposite directions differ only in the lowest bit: 0 pairs with 1, and 2 with 3. Checking the
// range of a is enough, since b must then lie in it too.
bool Opposite(int a, int b) { return (a ^ 1) == b && a >= 0 && a <= 3; }

// A unit quaternion for a turn by a about the y axis, hence the half angles.
Quaternion RotationY(float a) { return Quaternion{0.0f, sinf(a * 0.5f), 0.0f, cosf(a * 0.5f)}; }

// The first point of the corner from start towards start + 100 q that lies
// within a tenth of the tolerance of a centre line; none gives false.
bool CornerLanding(float start, float q, float* landing)
{
    // Tries the start and 99 further points; the end point start + 100 q is not among them.
    for (int i = 0; i < 100; ++i) {
        float p = start + (float)i * q;
        if (fabsf(CentreOffset(p)) < ALIGN_TOLERANCE * 0.1f) {
            *landing = p;
            return true;
        }
    }
    return false;
}

// Whether a step from one cell into another may go on: within one cell or
// through an open passage it may; otherwise the actor's CanEnterCell is
// asked (always, for what it does besides answering), and rock or a cell
// outside the level refuses whatever it answers.
bool StepAllowed(Actor& actor, const World& world, const CellPos& from, CellPos to)
{
    bool outsideOrRock;
    if (!world.IsInside(to)) {
        // The usable map is the smaller of the level and the fixed cell map, on each axis.
        int w = world.m_level.m_width < CELL_MAP_SIZE ? world.m_level.m_width : CELL_MAP_SIZE;
        int h = world.m_level.m_height < CELL_MAP_SIZE ? world.m_level.m_height : CELL_MAP_SIZE;
        // Moves the cell to the nearest edge so that CanEnterCell gets one on the map: with w 15,
        // x -1 becomes 0 and x 15 becomes 14. The result may equal from, and the flag set below
        // keeps it from passing as a step within one cell.
        to.x = to.x < 0 ? 0 : (to.x >= w ? w - 1 : to.x);
        to.y = to.y < 0 ? 0 : (to.y >= h ? h - 1 : to.y);
        outsideOrRock = true;
    } else {
        outsideOrRock = !world.IsCellOpen(to);
    }
    if (!outsideOrRock && (to == from || world.HasPassage(from, to)))
        return true;
    // The call can change the actor: a pirate sets its decision timer to 0 here, so it picks a new
    // direction on its next Update.
    bool enter = actor.CanEnterCell(from, to, outsideOrRock);
    return enter && !outsideOrRock;
}

}  // namespace

// Runs one frame in a fixed order: turn, step from ComputeStep, test against cells, test against
// actors, then digging and attachments, which need the final position. m_prevPos and m_lastMove
// must still describe the earlier state when this is called.
void Actor::MoveOnGrid(int dt)
{
    if (!m_game)
        return;
    // Turn request.
    if (m_move[0] != 0 || m_move[1] != 0) {
        // When both axes are requested, the horizontal one decides the facing.
        int dir = m_move[0] > 0 ? DIR_RIGHT : m_move[0] < 0 ? DIR_LEFT : m_move[1] > 0 ? DIR_UP : DIR_DOWN;
        // Only a change of direction starts the timer; otherwise holding a direction would restart
        // the turn each frame and it would never end.
        if (dir != m_lastTurnDir) {
            m_lastTurnDir = dir;
            m_targetFacing = dir;
            m_turnTotal = m_turnTime;
            m_turnLeft = m_turnTime;
        }
    }
    // Corner memory.
    if ((m_move[0] != 0 && m_lastMove[1] != 0) || (m_move[1] != 0 && m_lastMove[0] != 0)) {
        // Remembers the way the actor was going before the request changed axis. Walking right and
        // then asking for up stores (1, 0), so ComputeStep carries on to the right until the
        // vertical centre line is reached.
        m_cornerDir[0] = m_lastMove[0];
        m_cornerDir[1] = m_lastMove[1];
    }
    // Turning.
    m_turnLeft -= dt;
    if (m_turnLeft > 0) {
        Quaternion q0 = FacingRotationOf(m_facing);
        // Avoids dividing by zero in the blend below, which goes from 0 to 1: with 50 of 200 left
        // it is 0.75.
        if (m_turnTotal == 0)
            m_orientation = q0;
        else
            m_orientation =
                QuaternionSlerp(q0, FacingRotationOf(m_targetFacing), 1.0f - (float)m_turnLeft / (float)m_turnTotal);
    } else {
        m_turnLeft = 0;
        // The facing changes only when the turn ends. Until then it holds the old direction, which
        // the turn-about test below depends on.
        m_facing = m_targetFacing;
        m_orientation = FacingRotationOf(m_targetFacing);
    }
    m_transformDirty = true;
    // No step while a hero or a pirate turns about.
    if ((m_type == EFFECT_HERO || m_type == EFFECT_PIRATE) && Opposite(m_facing, m_targetFacing) && m_turnLeft > 0)
        return;

    Vector3 s = ComputeStep(dt);
    bool cornering = m_cornering;
    bool blocked = false;
    if (s.x == 0.0f && s.z == 0.0f) {
        m_moving = false;
    } else {
        m_moving = true;
        // The starting cell comes from the previous position, not from m_pos.
        CellPos from{CellOfCoordinate(m_prevPos.x), CellOfCoordinate(m_prevPos.z)};
        // The lead point is the front edge of the actor after the step; m_radius is a fraction of
        // a cell.
        float leadX = m_pos.x + s.x + Sign(s.x) * CELL_SIZE * m_radius;
        float leadZ = m_pos.z + s.z + Sign(s.z) * CELL_SIZE * m_radius;
        CellPos to{CellOfCoordinate(leadX), CellOfCoordinate(leadZ)};
        bool free = StepAllowed(*this, *m_game, from, to);
        if (free) {
            // The lead point counts an axis without a step as a step forward,
            // so an actor off a centre line can test the diagonal cell while
            // it walks into the one beside it: the step must be allowed into
            // that cell as well, by the same rules.
            float aheadX = m_pos.x + s.x + (s.x != 0.0f ? Sign(s.x) * CELL_SIZE * m_radius : 0.0f);
            float aheadZ = m_pos.z + s.z + (s.z != 0.0f ? Sign(s.z) * CELL_SIZE * m_radius : 0.0f);
            CellPos ahead{CellOfCoordinate(aheadX), CellOfCoordinate(aheadZ)};
            // Skipped for the same cell, so CanEnterCell is not asked twice about it.
            if (ahead != to)
                free = StepAllowed(*this, *m_game, from, ahead);
        }
        if (!free) {
            // A refused step becomes a move to the centre of the current cell, on both axes.
            s.x = CellCentreCoordinate(m_pos.x) - m_pos.x;
            s.z = CellCentreCoordinate(m_pos.z) - m_pos.z;
            blocked = true;
        }
        Vector3 old = m_pos;
        m_pos.x += s.x;
        m_pos.z += s.z;
        if (!m_intangible) {
            std::vector<Actor*> nearOld;
            // Actors already near before the step are marked if this one ignores their overlap. A
            // pirate standing on a resting bag can thus walk off it and is not held there.
            m_game->CollectActorsNear(nearOld, old, this, 0.99f);
            for (Actor* other : nearOld) {
                if (!other->m_intangible)
                    other->m_overlapMark = IgnoresOverlap(other) ? 1 : 0;
            }
            std::vector<Actor*> nearNew;
            m_game->CollectActorsNear(nearNew, m_pos, this, 1.0f);
            for (Actor* other : nearNew) {
                if (other->m_intangible)
                    continue;
                // Touch comes first in the condition because it also acts, for example on
                // teleports and the hero, and must run even for marked actors.
                if (Touch(other) == 1 && other->m_overlapMark == 0) {
                    m_pos = old;
                    s = Vector3{0, 0, 0};
                    // The position is already restored; a true answer also moves the actor to its
                    // cell centre. A pirate answers false and stays where it was.
                    if (OnBlocked(other)) {
                        m_pos.x = CellCentreCoordinate(m_pos.x);
                        m_pos.z = CellCentreCoordinate(m_pos.z);
                    }
                    blocked = true;
                }
            }
            // Marks must be 0 outside this block, or a later mover would walk through an actor
            // marked for someone else.
            for (Actor* other : nearOld)
                other->m_overlapMark = 0;
        }
        if (blocked && cornering) {
            // A blocked corner reverses the remembered direction, so ComputeStep can try the
            // centre line on the other side.
            m_cornerDir[0] = -m_cornerDir[0];
            m_cornerDir[1] = -m_cornerDir[1];
        }
    }
    if (m_digs)
        DigAhead();
    for (Effect* effect : m_attachments)
        effect->m_pos = m_pos;
}

// Returns the displacement for one frame without moving the actor, though it updates the corner
// state and a bag's anchor. It combines a pull onto the centre line with the drive from m_move,
// and turns the drive aside where the requested axis cannot be entered yet.
Vector3 Actor::ComputeStep(int dt)
{
    float dx = 0.0f;
    float dz = 0.0f;
    if (m_alignsToCells) {
        if (m_move[0] != 0) {
            float d = CentreOffset(m_pos.z);
            // The pull acts across the direction of travel and removes a quarter of the offset per
            // call, whatever dt is. An offset of 2 tolerances goes to 1.5, then 1.125, and once
            // below 0.5 it is removed whole.
            if (fabsf(d) < 4.0f * ALIGN_TOLERANCE)
                dz = fabsf(d) < 0.5f * ALIGN_TOLERANCE ? -d : -0.25f * d;
        }
        if (m_move[1] != 0) {
            float d = CentreOffset(m_pos.x);
            if (fabsf(d) < 4.0f * ALIGN_TOLERANCE)
                dx = fabsf(d) < 0.5f * ALIGN_TOLERANCE ? -d : -0.25f * d;
        }
    } else if (m_type == EFFECT_BAG_RESTING || m_type == EFFECT_BAG_ABOUT_TO_FALL || m_type == EFFECT_BAG_FALLING) {
        Vector3 d = Vec3Subtract(m_pos, m_anchor);
        // A bag more than one cell from its anchor gets a new anchor at the centre of its present
        // cell, and the step takes it there.
        if (sqrtf(Vec3Dot(d, d)) > CELL_SIZE) {
            m_anchor = Vector3{CellCentreCoordinate(m_pos.x), m_pos.y, CellCentreCoordinate(m_pos.z)};
            dx = m_anchor.x - m_pos.x;
            dz = m_anchor.z - m_pos.z;
        }
    }
    // A cell time of 0 or less means no drive; it also guards the division below.
    if ((m_move[0] == 0 && m_move[1] == 0) || m_cellTime <= 0.0f)
        return Vector3{dx, 0.0f, dz};
    // m_cellTime is the time to cross one cell: with 400, a dt of 16 moves 0.04 of a cell.
    float sx = (float)m_move[0] * (float)dt * CELL_SIZE / m_cellTime;
    float sz = (float)m_move[1] * (float)dt * CELL_SIZE / m_cellTime;
    // A long frame cannot skip a cell: a dt of 300 with a cell time of 400 would give 0.75 of a
    // cell and is cut to half.
    sx = sx < -HALF_CELL ? -HALF_CELL : (sx > HALF_CELL ? HALF_CELL : sx);
    sz = sz < -HALF_CELL ? -HALF_CELL : (sz > HALF_CELL ? HALF_CELL : sz);
    float px = m_pos.x + dx;
    float pz = m_pos.z + dz;
    bool nearZ = fabsf(CentreOffset(pz)) < 4.0f * ALIGN_TOLERANCE;
    bool nearX = fabsf(CentreOffset(px)) < 4.0f * ALIGN_TOLERANCE;
    // Near both lines the actor is at a crossing and may go either way. Bullets always take this
    // branch and so never turn corners. Other actors near neither line get no drive at all.
    if (m_type == EFFECT_BULLET || (nearX && nearZ)) {
        dx += sx;
        dz += sz;
        m_cornering = false;
    } else if (nearZ) {
        dz = 0.0f;
        if (m_move[0] != 0) {
            dx += sx;
            m_cornering = false;
        } else {
            // A vertical request between crossings: the actor slides along x towards the vertical
            // line, at the speed it would have had on z.
            dx += (m_cornerDir[0] >= 0 ? 1.0f : -1.0f) * fabsf(sz);
            if (!m_cornering) {
                // Set only on the first step of a corner, so the search below covers the whole
                // path from there.
                m_cornerStart = m_pos;
                m_cornering = true;
            }
        }
    } else if (nearX) {
        dx = 0.0f;
        if (m_move[1] != 0) {
            dz += sz;
            m_cornering = false;
        } else {
            dz += (m_cornerDir[1] >= 0 ? 1.0f : -1.0f) * fabsf(sx);
            if (!m_cornering) {
                m_cornerStart = m_pos;
                m_cornering = true;
            }
        }
    }
    if (m_cornering) {
        float landing;
        if (dx != 0.0f) {
            // A hundredth of the way from the corner's start to the new position: 50 units give
            // samples 0.5 apart. If one falls on a centre line, the step is cut to end there, so
            // that the actor does not overshoot the turn.
            float q = (m_pos.x + dx - m_cornerStart.x) * 0.01f;
            if (CornerLanding(m_cornerStart.x, q, &landing))
                dx = landing - m_pos.x;
        } else if (dz != 0.0f) {
            float q = (m_pos.z + dz - m_cornerStart.z) * 0.01f;
            if (CornerLanding(m_cornerStart.z, q, &landing))
                dz = landing - m_pos.z;
        }
    }
    return Vector3{dx, 0.0f, dz};
}

// Opens the passage between the previous cell and the cell under the actor's front edge, once that
// edge has crossed the border.
void Actor::DigAhead()
{
    if (!m_game)
        return;
    Vector3 u = Vec3Subtract(m_pos, m_prevPos);
    float lengthSq = Vec3Dot(u, u);
    // With almost no movement the direction is zero, so the lead point is the actor's own position
    // and nothing is divided by a tiny length.
    if (lengthSq <= 0.00001f)
        u = Vector3{0, 0, 0};
    else
        u = Vec3Scale(u, 1.0f / sqrtf(lengthSq));
    Vector3 lead = Vec3Add(m_pos, Vec3Scale(u, CELL_SIZE * m_radius));
    CellPos leadCell{CellOfCoordinate(lead.x), CellOfCoordinate(lead.z)};
    CellPos prevCell{CellOfCoordinate(m_prevPos.x), CellOfCoordinate(m_prevPos.z)};
    if (!m_game->IsInside(leadCell) || leadCell == prevCell || !m_game->IsCellOpen(leadCell))
        return;
    // The dig happens with or without a sink; the effect appears only when DigPassage reports
    // success.
    if (m_game->DigPassage(prevCell, leadCell) && m_game->m_services.sink)
        m_game->m_services.sink->SpawnEffect(EFFECT_CELL_EATEN, m_game->CellCentre(leadCell), 1.0f);
}

void Actor::AdvanceModifier(const ModifierFrame& frame)
{
    if (!m_modifier)
        return;
    // Advancing comes before the test, so a modifier that ends in this frame is dropped at once.
    m_modifier->Advance(*this, frame);
    if (m_modifier->Finished())
        SetModifier(nullptr);
}

// Works on copies of position and orientation, so what a modifier does in Apply shows only in the
// drawing and does not add up over frames.
bool Actor::DrawnPose(Vector3& position, Quaternion& orientation, const ModifierFrame& frame) const
{
    position = m_pos;
    orientation = m_orientation;
    return m_modifier && m_modifier->Apply(*this, position, orientation, frame);
}

bool SpinModifier::Apply(const Actor&, Vector3&, Quaternion& orientation, const ModifierFrame& frame) const
{
    // One full turn takes 2000 ms of the clock; 500 ms give a quarter.
    orientation = QuaternionMultiply(QuaternionRotationZ((float)frame.clock * PI / 1000.0f), orientation);
    return true;
}

void GlideModifier::Advance(Actor& actor, const ModifierFrame& frame)
{
    if (m_finished)
        return;
    // Exactly 1000 marks the first call, the only time the start position is taken, so the
    // countdown has to begin at that value.
    if (m_timeLeft == 1000)
        m_start = actor.m_pos;
    m_timeLeft -= frame.frameTime;
    if (m_timeLeft <= 0) {
        actor.m_modifierActive = false;
        actor.m_intangible = false;
        // Ends exactly on the target and not at the last interpolated point; the flags are cleared
        // so that contacts work again.
        actor.m_pos = m_target;
        m_finished = true;
        return;
    }
    actor.m_modifierActive = true;
    // While gliding, MoveOnGrid skips the contact tests for this actor and other movers pass over
    // it.
    actor.m_intangible = true;
    float h = (float)m_timeLeft * 0.001f;
    actor.m_pos = Vec3Add(m_target, Vec3Scale(Vec3Subtract(m_start, m_target), h));
    // Replaces the interpolated height with an arc: 0 at both ends and 700 halfway, when h is 0.5.
    actor.m_pos.y = 700.0f * sinf(PI * h);
}

bool GlideModifier::Apply(const Actor&, Vector3&, Quaternion& orientation, const ModifierFrame&) const
{
    if (m_finished)
        return true;
    float h = (float)m_timeLeft * 0.001f;
    // All three angles shrink to 0 with h, so the actor arrives in its own orientation.
    orientation = QuaternionMultiply(
        QuaternionRotationZ(PI * h),
        QuaternionMultiply(QuaternionRotationX(PI * h), QuaternionMultiply(RotationY(2.0f * PI * h), orientation)));
    return true;
}

bool JitterModifier::Apply(const Actor&, Vector3& position, Quaternion&, const ModifierFrame& frame) const
{
    // The remainder keeps the sign of its operand, so it is negated afterwards: -40 gives 7.
    // Taking the remainder first also keeps the negation from overflowing. The shift is 0 to 32.
    int r = frame.randomValue < 0 ? -(frame.randomValue % 33) : frame.randomValue % 33;
    position.x += (float)r;
    return false;
}

void HopModifier::Advance(Actor& actor, const ModifierFrame& frame)
{
    if (m_finished)
        return;
    m_timeLeft -= frame.frameTime;
    // The flag drops in the same call that uses up the time, before the actor discards the
    // modifier.
    actor.m_modifierActive = m_timeLeft > 0;
    if (m_timeLeft <= 0)
        m_finished = true;
}

bool HopModifier::Apply(const Actor&, Vector3& position, Quaternion& orientation, const ModifierFrame&) const
{
    if (m_timeLeft > 0) {
        // With 700 left the angle is half a turn and the height 0; at 350 the height peaks at 800,
        // and at 0 both are back to 0.
        float a = (float)m_timeLeft * PI / 700.0f;
        position.y = 800.0f * sinf(a);
        orientation = QuaternionMultiply(RotationY(a), orientation);
    }
    return true;
}

bool FollowModifier::Apply(const Actor&, Vector3& position, Quaternion&, const ModifierFrame&) const
{
    // The offset is read through the pointer at each call, so later changes to it show up; it must
    // stay valid while the modifier is in use.
    if (m_offset)
        position = Vec3Add(position, *m_offset);
    return false;
}
