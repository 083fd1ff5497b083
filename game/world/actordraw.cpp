// Drawing actors through the world's renderer: the model with its blink,
// the modifier's drawn pose and the ghost trail; binding a type's model,
// animation and light.
#include "actordraw.h"

#include "contacts.h"
#include "registry.h"
#include "world.h"

// The translation sits in the last row, and only the upper 3x3 part is scaled, so the scale never
// shifts the actor's place.
Matrix4 ActorWorldMatrix(const Quaternion& q, float scale, const Vector3& translation)
{
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4 m = MatrixSet(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,  //
                          2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,  //
                          2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f,  //
                          translation.x, translation.y, translation.z, 1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= scale;
    return m;
}

// Ghost 0, the newest, gets 0.5 and ghost 4 gets 0.1; a sixth would be wholly transparent.
float TrailAlpha(int k) { return 0.5f - 0.1f * (float)k; }

// Needs m_game set beforehand, otherwise it does nothing. It can be called again to change the
// type, as Bag::Land does: the old animation is released before the new model is looked up. A
// model without autoRotate leaves the present modifier in place.
void Actor::Attach(int id)
{
    if (!m_game)
        return;
    ActorRenderer* renderer = m_game->m_services.renderer;
    if (m_animation) {
        if (renderer)
            renderer->ReleaseAnimation(m_animation);
        m_animation = nullptr;
    }
    EntityRegistry* registry = m_game->m_services.registry;
    m_model = registry ? registry->Model(id) : nullptr;
    if (m_model) {
        if (renderer && m_model->model)
            m_animation = renderer->BindAnimation(*m_model);
        if (m_model->autoRotate)
            SetModifier(new SpinModifier);
    }
    m_transformDirty = true;
    LightEntity* light = registry ? registry->Light(id) : nullptr;
    WorldSink* sink = m_game->m_services.sink;
    if (light && sink) {
        Effect* effect =
            sink->CreateLightEffect(m_pos, light->radius, light->color, light->flare != 0, light->timeToLive);
        if (effect) {
            // The actor only links to the light so that it can follow; the world receives it
            // through AddEffect.
            AttachEffect(effect);
            m_game->AddEffect(effect);
        }
    }
}

void Actor::Animate(int dt)
{
    ActorRenderer* renderer = m_game ? m_game->m_services.renderer : nullptr;
    if (renderer && m_model && m_animation)
        renderer->AnimateModel(*m_model, m_animation, dt);
}

void Actor::Draw()
{
    if (!m_game)
        return;
    const Rules& rules = m_game->m_level.m_rules;
    if (BlinkHidden(m_timeToLive, rules.itemBlinkTimeOut, rules.itemBlinkFreq))
        return;
    Vector3 position;
    Quaternion orientation;
    // The modifier may change the pose between updates, and a true result forces the matrix to be
    // rebuilt. Building the frame also takes one Rand value when a random source is set, so
    // drawing advances that sequence.
    if (DrawnPose(position, orientation, WorldModifierFrame(*m_game, 0)))
        m_transformDirty = true;
    ActorRenderer* renderer = m_game->m_services.renderer;
    if (!m_model || !renderer)
        return;
    Vector3 translation = Vec3Add(position, m_drawOffset);
    if (m_transformDirty) {
        m_world = ActorWorldMatrix(orientation, m_model->scale, translation);
        m_transformDirty = false;
    }
    // The translation is written on each draw, so an actor that moves without turning needs no
    // rebuild. Code that changes the orientation must set m_transformDirty, or the old rotation
    // stays on screen.
    m_world.m[3][0] = translation.x;
    m_world.m[3][1] = translation.y;
    m_world.m[3][2] = translation.z;
    renderer->DrawModel(*m_model, m_animation, m_world, m_material);
    if (m_trailOn)
        DrawTrail(orientation);
}

void Actor::DrawTrail(const Quaternion& orientation)
{
    ActorRenderer* renderer = m_game ? m_game->m_services.renderer : nullptr;
    if (!renderer || !m_model)
        return;
    // The early return stands before this push, so it stays paired with the pop at the end.
    renderer->PushDepthMode(2);
    for (int k = 0; k < m_trailCount; ++k) {
        ActorMaterial material = m_material;
        material.diffuse[3] = TrailAlpha(k);
        Matrix4 world = ActorWorldMatrix(orientation, m_model->scale, Vec3Add(m_trail[k], m_drawOffset));
        renderer->DrawModel(*m_model, m_animation, world, material);
    }
    const Vector3& newest = m_trail[0];
    // The history advances per draw, after the ghosts are drawn. A moved actor pushes its position
    // in front and the oldest entry drops out; a resting one loses a ghost per draw, so a full
    // trail of five is gone after five draws.
    if (m_pos.x != newest.x || m_pos.y != newest.y || m_pos.z != newest.z) {
        for (int i = 5; i > 0; --i)
            m_trail[i] = m_trail[i - 1];
        m_trail[0] = m_pos;
        if (m_trailCount < 5)
            ++m_trailCount;
    } else if (m_trailCount > 0) {
        --m_trailCount;
    }
    renderer->PopDepthMode();
}
