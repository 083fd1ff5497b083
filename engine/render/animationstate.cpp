/*
 * Plays the animations of one model for one instance, holding the current frame and a blended
 * position and rotation for each bone. Bind must come first, since it allocates the bones and ties
 * them to the model. SetAnimation then picks an animation, Advance moves time through its frames,
 * and ComputePose blends the current frame with the next. Release needs the device and returns the
 * object to its unbound state.
 */
#include "animatedmodel.h"

#include <string.h>

#include "modelmath.h"

AnimationState::AnimationState()
    : m_model(nullptr), m_bones(nullptr), m_animation(-1), m_frame(0), m_timeLeft(0), m_poseStamp(-1), m_stopped(false),
      m_buffers(nullptr)
{
}

// The vertex buffers need the device: Release them first.
AnimationState::~AnimationState()
{
    delete[] m_bones;
    delete[] m_buffers;
}

void AnimationState::Release(RenderDevice* device)
{
    // The mesh count comes from the model, so the buffers go before m_model is cleared.
    for (int i = 0; m_model && m_buffers && i < m_model->m_meshCount; ++i)
        if (m_buffers[i] >= 0 && device)
            device->ReleaseVertexBuffer(&m_buffers[i]);
    delete[] m_bones;
    delete[] m_buffers;
    m_bones = nullptr;
    m_buffers = nullptr;
    m_model = nullptr;
    m_animation = -1;
    m_frame = 0;
    m_timeLeft = 0;
    m_poseStamp = -1;
    m_stopped = false;
}

// Keeps a pointer to the model, which must outlive the binding. Bones start hidden;
// SetAnimationIndex makes them visible.
void AnimationState::Bind(RenderDevice* device, const AnimatedModel& model)
{
    Release(device);
    m_model = &model;
    int count = model.m_boneCount;
    m_bones = new BoneState[count ? count : 1];
    for (int b = 0; b < count; ++b) {
        BoneState& bone = m_bones[b];
        bone.stamp = -1;
        bone.matrix = MatrixIdentity();
        bone.visible = false;
        bone.rotation = model.m_bones[b].rotation;
        bone.position = model.m_bones[b].position;
        bone.parent = model.m_bones[b].parent;
    }
    m_buffers = new VertexBufferHandle[model.m_meshCount ? model.m_meshCount : 1];
    for (int i = 0; i < model.m_meshCount; ++i) {
        m_buffers[i] = -1;
        const ModelMesh& mesh = model.m_meshes[i];
        if (mesh.skinned && mesh.bone >= 0 && device)
            device->CreateVertexBuffer(&m_buffers[i], VF_XYZ_NORMAL_TEX1, mesh.stripVertexCount, 0);
    }
}

void AnimationState::SetAnimation(int nameId)
{
    if (m_model && nameId >= 0 && nameId < ANIM_NAME_COUNT)
        SetAnimationIndex(m_model->m_nameTable[nameId]);
}

void AnimationState::SetAnimationIndex(int index)
{
    // Asking for the current animation again changes nothing, so a repeated request does not
    // restart it.
    if (!m_model || index < 0 || index >= m_model->m_animationCount || index == m_animation)
        return;
    // m_timeLeft is left alone, so time overshot in Advance carries into the new animation.
    m_animation = index;
    m_frame = 0;
    m_stopped = false;
    // Parents and visibility go back to the model's first, or the previous animation's overrides
    // would linger.
    for (int b = 0; b < m_model->m_boneCount; ++b) {
        m_bones[b].visible = true;
        m_bones[b].parent = m_model->m_bones[b].parent;
        m_bones[b].stamp = -1;
    }
    const ModelAnimation& a = m_model->m_animations[index];
    for (int i = 0; i < a.overrideCount; ++i) {
        const AnimationOverride& o = a.overrides[i];
        if (o.kind == OVERRIDE_PARENT)
            m_bones[o.bone].parent = o.value;
        else if (o.kind == OVERRIDE_HIDE)
            m_bones[o.bone].visible = false;
    }
}

void AnimationState::Advance(int ms)
{
    if (!m_model || m_animation < 0 || m_stopped || m_model->m_animations[m_animation].frameDuration < 1)
        return;
    m_timeLeft -= ms;
    // A stopped animation stays on its last frame; a next animation without
    // a duration ends the walk rather than spinning.
    while (m_timeLeft <= 0 && !m_stopped) {
        const ModelAnimation& a = m_model->m_animations[m_animation];
        ++m_frame;
        // The last frame of a looping animation serves only as a blend target: with 5 frames,
        // stepping from 3 to 4 goes straight back to 0.
        if (m_frame >= a.frameCount - 1) {
            if (a.next < 0) {
                m_stopped = true;
                m_frame = a.frameCount - 1;
            } else if (a.next == m_animation)
                m_frame = 0;
            else
                SetAnimationIndex(a.next);
        }
        // Read again, because SetAnimationIndex may have switched animations.
        int duration = m_model->m_animations[m_animation].frameDuration;
        if (duration < 1)
            break;
        m_timeLeft += duration;
    }
    m_poseStamp = -1;
}

void AnimationState::ComputePose(int stamp)
{
    if (!m_model || m_animation < 0 || m_poseStamp == stamp)
        return;
    m_poseStamp = stamp;
    const ModelAnimation& a = m_model->m_animations[m_animation];
    int frame = m_frame < a.frameCount ? m_frame : a.frameCount - 1;
    int next = (frame + 1) % a.frameCount;
    // With 40 ms per frame and 10 ms left, t is 0.75.
    float t = a.frameDuration > 0 ? 1.0f - float(m_timeLeft) / float(a.frameDuration) : 0.0f;
    if (m_stopped) {
        next = frame;
        t = 0.0f;
    }
    // Keys lie frame by frame, one per track: with 3 tracks, frame 2 starts at key 6. Track k must
    // mean the same bone in both frames, as only keysA's bone is read.
    const AnimationKey* keysA = a.keys + size_t(frame) * size_t(a.trackCount);
    const AnimationKey* keysB = a.keys + size_t(next) * size_t(a.trackCount);
    for (int k = 0; k < a.trackCount; ++k) {
        BoneState& bone = m_bones[keysA[k].bone];
        bone.position = Vec3Add(keysA[k].position, Vec3Scale(Vec3Subtract(keysB[k].position, keysA[k].position), t));
        bone.rotation = SlerpShortArc(keysA[k].rotation, keysB[k].rotation, t);
    }
}
