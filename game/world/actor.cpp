/*
 * Holds what actors share: placing them on the grid, linking effects to them, owning a motion
 * modifier and clearing all of it up on destruction. Actor and Effect point at each other, so
 * AttachEffect, DetachEffect and both destructors keep the two sides in step. A modifier is
 * deleted with its actor, while an attached effect is only linked. The free functions turn
 * coordinates into cells, facings into rotations and remaining time into a blink.
 */
#include "actor.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "actordraw.h"
#include "effectids.h"
#include "registry.h"
#include "world.h"

void CopyIntPair(CellPos& out, const CellPos& in)
{
    out.x = in.x;
    out.y = in.y;
}

// Rounds to the nearest cell centre: HALF_CELL gives 0, HALF_CELL + CELL_SIZE gives 1. floorf
// keeps coordinates left of the grid negative, where a plain cast would pull them up to cell 0.
int CellOfCoordinate(float c) { return (int)floorf((c - HALF_CELL) / CELL_SIZE + 0.5f); }

Quaternion FacingRotation(const ModelEntity* model, int direction)
{
    // Angle triples by direction code: up, down, left, right.
    static const int firstAngle[4] = {ROT_XU, ROT_XD, ROT_XL, ROT_XR};
    if (!model || direction < 0 || direction > 3)
        return QuaternionIdentity();
    const float* a = model->angles + firstAngle[direction];
    Quaternion ry{0.0f, sinf(a[1] * 0.5f), 0.0f, cosf(a[1] * 0.5f)};
    return QuaternionMultiply(QuaternionMultiply(ry, QuaternionRotationX(a[0])), QuaternionRotationZ(a[2]));
}

// The blink quickens from blinkFreq to a third of it as time runs out. With a time-out of 3000 and
// a frequency of 300, 1500 left gives a period of 0.5 * 200 + 100 = 200, and 1500 / 200 = 7 is
// odd, so the actor is hidden.
bool BlinkHidden(int timeToLive, int blinkTimeOut, int blinkFreq)
{
    if (!(timeToLive > 0 && timeToLive < blinkTimeOut))
        return false;
    int third = blinkFreq / 3;
    int64_t period = (int64_t)((double)timeToLive / blinkTimeOut * (blinkFreq - third) + third);
    if (period < 1)
        period = 1;
    return ((timeToLive / period) & 1) != 0;
}

Effect::~Effect()
{
    if (m_owner)
        m_owner->DetachEffect(this);
}

Actor::Actor(float floorHeight)
{
    m_pos = Vector3{HALF_CELL, floorHeight, HALF_CELL};
    m_prevPos = m_pos;
    m_anchor = m_pos;
    memset(&m_world, 0, sizeof(m_world));
    memset(m_trail, 0, sizeof(m_trail));
    memset(&m_material, 0, sizeof(m_material));
    for (int i = 0; i < 4; ++i) {
        m_material.diffuse[i] = 1.0f;
        m_material.ambient[i] = 1.0f;
    }
}

Actor::~Actor()
{
    // The effects fade out on their own after the actor is gone. The owner is cleared directly,
    // because DetachEffect would erase from the list being walked.
    for (Effect* effect : m_attachments) {
        effect->m_timeToLive = 500;
        effect->m_owner = nullptr;
    }
    m_attachments.clear();
    delete m_modifier;
    m_modifier = nullptr;
    if (m_animation && m_game && m_game->m_services.renderer)
        m_game->m_services.renderer->ReleaseAnimation(m_animation);
    m_animation = nullptr;
}

void Actor::SetPosition(const Vector3& pos, int facing)
{
    m_facing = facing;
    m_targetFacing = facing;
    m_lastTurnDir = facing;
    m_orientation = FacingRotationOf(facing);
    m_pos = pos;
    m_prevPos = pos;
    m_anchor = pos;
    m_transformDirty = true;
    // A light attached when the actor was made (before it was placed)
    // follows it to its cell; stationary actors never move it later.
    for (Effect* effect : m_attachments)
        effect->m_pos = pos;
}

void Actor::AttachEffect(Effect* effect)
{
    if (!effect || effect->m_owner == this)
        return;
    // An effect has at most one owner, so the old one must drop its link first.
    if (effect->m_owner)
        effect->m_owner->DetachEffect(effect);
    effect->m_owner = this;
    m_attachments.push_back(effect);
}

void Actor::DetachEffect(Effect* effect)
{
    auto found = std::find(m_attachments.begin(), m_attachments.end(), effect);
    if (found == m_attachments.end())
        return;
    m_attachments.erase(found);
    effect->m_owner = nullptr;
}

void Actor::SetModifier(MotionModifier* modifier)
{
    // Setting the same modifier again must not delete it and then keep the dead pointer.
    if (modifier == m_modifier)
        return;
    delete m_modifier;
    m_modifier = modifier;
}

Item::Item(int type, float floorHeight) : Actor(floorHeight)
{
    m_type = type;
    if (type == EFFECT_DIAMOND)
        m_radius = 0.4f;
}

// The shortest-arc interpolation of grid turns and fish turns.
Quaternion QuaternionSlerp(Quaternion q0, const Quaternion& q1, float t)
{
    float dot = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // A quaternion and its negative are the same rotation; flipping one makes the turn go the
    // short way.
    if (dot < 0.0f) {
        q0 = Quaternion{-q0.x, -q0.y, -q0.z, -q0.w};
        dot = -dot;
    }
    float w0 = 1.0f - t;
    float w1 = t;
    // For nearly equal rotations the sine gets close to zero, so plain linear weights are used. A
    // dot of 0.96 leaves 0.04 and takes this path.
    if (1.0f - dot >= 0.05f) {
        float theta = acosf(dot);
        float s = sinf(theta);
        w0 = sinf((1.0f - t) * theta) / s;
        w1 = sinf(t * theta) / s;
    }
    return Quaternion{w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}
