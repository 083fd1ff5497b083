// The records of the level's objects: Actor (the base of hero, pirates,
// bags, items, bullets, the spawner and decorations), Item, and Effect (a
// transient object with a time to live: particles, a light, a rising text).
//
// Ownership: the World's lists own actors and effects and destroy them
// through their virtual destructors. An actor and the effects attached to it
// know each other: an effect that dies first detaches itself, and an actor
// that dies first gives its effects 500 ms to fade and lets go of them, so
// neither side ever touches the other after it is gone.
#pragma once

#include <stdint.h>

#include <vector>

#include "units.h"

class Actor;
class AnimationState;
class World;
struct ModelEntity;

// A cell: column x, row y. (-1, -1) means none.
struct CellPos
{
    int x;
    int y;
    bool operator==(const CellPos& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CellPos& o) const { return !(*this == o); }
};

void CopyIntPair(CellPos& out, const CellPos& in);

// The orientation of a model facing direction (0..3): with the entity's
// angle triple (ax, ay, az) of that facing, Ry(ay) * Rx(ax) * Rz(az) as
// QuaternionMultiply products; the identity without a model or for a code
// outside 0..3.
Quaternion FacingRotation(const ModelEntity* model, int direction);
// Spherical interpolation from q0 (t 0) to q1 (t 1) along the shorter arc;
// linear weights when the two are close (dot product above 0.95).
Quaternion QuaternionSlerp(Quaternion q0, const Quaternion& q1, float t);

// Whether an actor with timeToLive ms left is hidden this frame by the
// blink of its last blinkTimeOut ms: the period shrinks from blinkFreq to
// blinkFreq / 3 and is never below 1 ms (a small blinkFreq would divide by
// zero).
bool BlinkHidden(int timeToLive, int blinkTimeOut, int blinkFreq);

// The index of the cell centre nearest to a coordinate:
// floor((c - 50) / 100 + 0.5).
int CellOfCoordinate(float c);

// Direction codes of the grid.
enum Direction
{
    DIR_UP = 0,     // +z, towards the next row
    DIR_DOWN = 1,   // -z
    DIR_LEFT = 2,   // -x
    DIR_RIGHT = 3,  // +x
};

enum EffectKind
{
    EFFECT_KIND_TEXT = 1,
    EFFECT_KIND_PARTICLES = 2,
    EFFECT_KIND_LIGHT = 3,
};

class Effect
{
public:
    explicit Effect(int kind) : m_kind(kind) {}
    // Detaches from the actor it follows, if any.
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    virtual void Draw() {}
    virtual void Update(int dt) {}
    // The offset a follower adds to its drawn position (a particle
    // system's emitter offset); null when the effect keeps none.
    virtual const Vector3* FollowOffset() const { return nullptr; }

    // The actor this effect follows; null when it follows none.
    Actor* Owner() const { return m_owner; }

    int m_timeToLive = -1;  // ms; -1 lives for ever
    float m_scale = 1.0f;
    int m_kind;
    Vector3 m_pos = {0, 0, 0};

private:
    friend class Actor;
    Actor* m_owner = nullptr;
};

// What a modifier is given each time it runs: the frame clock and the
// (smoothed) frame time in ms, and a random draw for the jitter.
struct ModifierFrame
{
    uint32_t clock = 0;
    int frameTime = 0;
    int randomValue = 0;
};

// Changes an actor's motion over time. Advance runs once per world update
// for every actor, drawn or not (its time and what it does to the actor
// itself); Apply changes only the drawn copies of position and orientation,
// a true result meaning the transform must be rebuilt. A modifier that has
// run out says so through Finished(), and its actor frees it.
class MotionModifier
{
public:
    virtual ~MotionModifier() {}
    virtual void Advance(Actor& actor, const ModifierFrame& frame) {}
    virtual bool Apply(const Actor& actor, Vector3& position, Quaternion& orientation,
                       const ModifierFrame& frame) const = 0;
    bool Finished() const { return m_finished; }

protected:
    bool m_finished = false;
};

// Half a turn per second about the model's own z axis.
class SpinModifier : public MotionModifier
{
public:
    bool Apply(const Actor& actor, Vector3& position, Quaternion& orientation,
               const ModifierFrame& frame) const override;
};

// A one-second flight in an arc to a target; the actor is intangible until
// it lands there.
class GlideModifier : public MotionModifier
{
public:
    explicit GlideModifier(const Vector3& target) : m_target(target) {}
    void Advance(Actor& actor, const ModifierFrame& frame) override;
    bool Apply(const Actor& actor, Vector3& position, Quaternion& orientation,
               const ModifierFrame& frame) const override;

    int m_timeLeft = 1000;
    Vector3 m_start = {0, 0, 0};
    Vector3 m_target;
};

// Shakes the drawn position by 0..32 units along x.
class JitterModifier : public MotionModifier
{
public:
    bool Apply(const Actor& actor, Vector3& position, Quaternion& orientation,
               const ModifierFrame& frame) const override;
};

// A hop of 800 units with a turn about y, while time is left.
class HopModifier : public MotionModifier
{
public:
    explicit HopModifier(int time) : m_timeLeft(time) {}
    void Advance(Actor& actor, const ModifierFrame& frame) override;
    bool Apply(const Actor& actor, Vector3& position, Quaternion& orientation,
               const ModifierFrame& frame) const override;

    int m_timeLeft;
};

// Adds the offset a followed particle effect keeps (none when it has none).
class FollowModifier : public MotionModifier
{
public:
    explicit FollowModifier(const Vector3* offset) : m_offset(offset) {}
    bool Apply(const Actor& actor, Vector3& position, Quaternion& orientation,
               const ModifierFrame& frame) const override;

    const Vector3* m_offset;
};

// The material an actor's model is drawn with (the layout of the render
// device's material record: diffuse, ambient, specular, emissive, power).
struct ActorMaterial
{
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
};

class Actor
{
public:
    // The defaults, standing at (50, floorHeight, 50) facing up.
    explicit Actor(float floorHeight = 0.0f);
    // Attached effects get 500 ms to fade and are let go; the modifier is
    // freed.
    virtual ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // The slots, in their order, with the base behaviour.
    virtual bool Push(Actor* by, int direction) { return false; }
    // The model with the blink near the end of life, the modifier's drawn
    // pose and the material, then the trail when it is on. Nothing without
    // the world's renderer or a model.
    virtual void Draw();
    virtual void Move(int dt) { MoveOnGrid(dt); }
    virtual void Update(int dt) {}
    virtual bool CanEnterCell(const CellPos& from, const CellPos& to, bool outsideOrRock) { return false; }
    virtual bool OnBlocked(Actor* other) { return false; }
    virtual bool IgnoresOverlap(Actor* other) { return false; }
    virtual int Touch(Actor* other) { return 0; }

    // Facing, target facing and last turn = facing; orientation from the
    // model (identity without one); position, previous position and anchor
    // = pos; transform dirty.
    void SetPosition(const Vector3& pos, int facing);
    Quaternion FacingRotationOf(int direction) const { return FacingRotation(m_model, direction); }
    // The model, animation state, spin and light of effect id from the
    // world's registry. An animation state already held is released first;
    // the light joins the world's effects through World::AddEffect.
    void Attach(int id);
    // Advances and skins the animation state (nothing without one).
    void Animate(int dt);
    // The ghost copies of the trail (pose from Draw), then the trail's
    // positions shift or shrink.
    void DrawTrail(const Quaternion& orientation);

    // Links effect to this actor both ways (it must follow no other actor);
    // the effect stays owned by the World's effect list.
    void AttachEffect(Effect* effect);
    // Unlinks effect; nothing when it is not attached here.
    void DetachEffect(Effect* effect);
    const std::vector<Effect*>& Attachments() const { return m_attachments; }
    // Replaces the modifier (the old one is freed); null removes it.
    void SetModifier(MotionModifier* modifier);
    MotionModifier* Modifier() const { return m_modifier; }

    // Grid motion of one frame of dt ms: turning, the step, the cell and
    // contact tests, digging ahead, attachments following. Needs m_game.
    void MoveOnGrid(int dt);
    // The step of one frame (x and z; y 0): the pull onto centre lines or
    // a bag's anchor, the requested move and corner turns.
    Vector3 ComputeStep(int dt);
    // Opens the passage into the cell ahead and announces "cellEaten".
    void DigAhead();
    // Advances the modifier once (an undrawn glide still lands) and frees
    // it when it has finished.
    void AdvanceModifier(const ModifierFrame& frame);
    // The position and orientation the actor is drawn with: copies with the
    // modifier applied; true when the transform must be rebuilt.
    bool DrawnPose(Vector3& position, Quaternion& orientation, const ModifierFrame& frame) const;

    // The cell under the position (may lie outside the level).
    CellPos Cell() const { return CellPos{CellOfCoordinate(m_pos.x), CellOfCoordinate(m_pos.z)}; }

    World* m_game = nullptr;  // the world it lives in; not owned
    int m_type = -1;
    Actor* m_owner = nullptr;
    Vector3 m_pos;
    Vector3 m_prevPos;
    Vector3 m_anchor;
    Vector3 m_drawOffset = {0, 0, -50};
    float m_radius = 0.45f;
    int m_facing = 0;
    int m_targetFacing = 0;
    int m_lastTurnDir = 0;
    Quaternion m_orientation = {0, 0, 0, 1};
    bool m_transformDirty = true;
    Matrix4 m_world;
    ModelEntity* m_model = nullptr;
    AnimationState* m_animation = nullptr;
    float m_cellTime = 1000.0f;
    int m_turnTime = 100;
    int m_turnLeft = 0;
    int m_turnTotal = 0;
    int m_move[2] = {0, 0};
    int m_cornerDir[2] = {0, 0};
    int m_lastMove[2] = {0, 0};
    bool m_moving = false;
    bool m_trailOn = false;
    Vector3 m_trail[6];
    int m_trailCount = 0;
    bool m_stationary = false;
    bool m_digs = false;
    bool m_alignsToCells = false;
    bool m_modifierActive = false;
    bool m_intangible = false;
    uint8_t m_overlapMark = 0;
    int m_timeToLive = -1;
    ActorMaterial m_material;
    bool m_cornering = false;
    Vector3 m_cornerStart = {0, 0, 0};

private:
    std::vector<Effect*> m_attachments;
    MotionModifier* m_modifier = nullptr;
};

// A pickup (types 0..7, gold piles) and the static decorations. While it
// flies in (m_flyMode 1..4) it holds its target cell against other drops.
class Item : public Actor
{
public:
    explicit Item(int type, float floorHeight = 0.0f);

    // The flight (m_flyMode 1..4) or, lying still, the grid motion.
    void Move(int dt) override;
    // The point at t (0..1) of a spiral of radius and turns about the line
    // from start to target, closing onto the target as t reaches 1.
    static Vector3 FlightPoint(const Vector3& start, const Vector3& target, float radius, float turns, float t);

    int m_flyMode = 0;
    int m_flyTimer = 0;
    Vector3 m_flyStart = {0, 0, 0};
    CellPos m_flyCell = {-1, -1};
};
