/*
 * Computes a trail's alpha, which falls by 0.1 per step from 0.5, so k = 2 gives 0.3.
 */
#include "actordraw.h"

#include "world.h"

Matrix4 ActorWorldMatrix(const Quaternion& q, float scale, const Vector3& translation) { return MatrixIdentity(); }
float TrailAlpha(int k) { return 0.5f - 0.1f * (float)k; }
void Actor::Attach(int id) {}
void Actor::Animate(int dt) {}
void Actor::Draw() {}
void Actor::DrawTrail(const Quaternion& orientation) {}
