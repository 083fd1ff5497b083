// How actors reach the render device. The world stays headless: the game
// implements ActorRenderer on its device and animated models and hands it
// in through WorldServices. The pure parts of drawing (the world matrix,
// the trail's alphas) are here for tests.
#pragma once

#include "actor.h"

struct ModelEntity;

class ActorRenderer
{
public:
    virtual ~ActorRenderer() {}
    // A new animation state bound to the entity's model, set to the
    // animation of name id 0 ("STAND0"), advanced by 10 ms and skinned; null
    // when none can be made.
    virtual AnimationState* BindAnimation(const ModelEntity& model) = 0;
    // Advances state by dt ms and skins the model with it.
    virtual void AnimateModel(const ModelEntity& model, AnimationState* state, int dt) = 0;
    // Releases and frees a state from BindAnimation.
    virtual void ReleaseAnimation(AnimationState* state) = 0;
    // Sets material, binds the entity's texture to stage 0 (animated by
    // time) and the shared model index buffer, and draws the model with
    // world and state.
    virtual void DrawModel(const ModelEntity& model, AnimationState* state, const Matrix4& world,
                           const ActorMaterial& material) = 0;
    // Depth mode 2 (test without writes) pushed and popped around a trail.
    virtual void PushDepthMode(int mode) = 0;
    virtual void PopDepthMode() = 0;
};

// The rotation of q (row-vector convention) scaled by scale, with the
// translation in the last row.
Matrix4 ActorWorldMatrix(const Quaternion& q, float scale, const Vector3& translation);
// The diffuse alpha of the k-th (0 newest) ghost trail copy: 0.5 - 0.1 k.
float TrailAlpha(int k);
