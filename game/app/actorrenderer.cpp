// Actors on the render device: animation states of the entity models and
// the model draw with the shared model buffers.
#include "game.h"

#include "actordraw.h"
#include "animatedmodel.h"
#include "registry.h"

namespace {

ColorRecord Colour(const float c[4]) { return ColorRecord{c[0], c[1], c[2], c[3]}; }

}  // namespace

// The device is looked up through the Game on each call, so every method copes with there being
// none. A state made by BindAnimation must come back through ReleaseAnimation, which deletes it.
class DeviceActorRenderer : public ActorRenderer
{
public:
    explicit DeviceActorRenderer(Game& game) : m_game(game) {}

    // Returns null without a device or a model; the other methods accept that null state and do
    // nothing.
    AnimationState* BindAnimation(const ModelEntity& model) override
    {
        RenderDevice* device = m_game.Device();
        if (!device || !model.model)
            return nullptr;
        AnimationState* state = new AnimationState;
        state->Bind(device, *model.model);
        state->SetAnimation(0);
        // Advancing and skinning here gives the state a pose before the first AnimateModel call.
        state->Advance(10);
        model.model->Skin(device, *state);
        return state;
    }
    void AnimateModel(const ModelEntity& model, AnimationState* state, int dt) override
    {
        RenderDevice* device = m_game.Device();
        if (!device || !model.model || !state)
            return;
        state->Advance(dt);
        model.model->Skin(device, *state);
    }
    void ReleaseAnimation(AnimationState* state) override
    {
        if (!state)
            return;
        // Release needs the device and is skipped without one, but the state itself is deleted
        // either way.
        if (m_game.Device())
            state->Release(m_game.Device());
        delete state;
    }
    void DrawModel(const ModelEntity& model, AnimationState* state, const Matrix4& world,
                   const ActorMaterial& material) override
    {
        RenderDevice* device = m_game.Device();
        if (!device || !model.model || !state)
            return;
        MaterialRecord record = {Colour(material.diffuse), Colour(material.ambient), Colour(material.specular),
                                 Colour(material.emissive), material.power};
        device->SetMaterial(&record);
        TextureHandle texture = model.texture;
        // A handle of -1 means no texture and is passed on as a null pointer; the same value marks
        // a missing index or vertex buffer below.
        device->SetTexture(0, texture != -1 ? &texture : nullptr, (float)m_game.GetTimer()->NowValue());
        if (m_game.m_modelIndexBuffer != -1)
            device->SetIndices(&m_game.m_modelIndexBuffer, 0);
        model.model->Draw(device, world, *state,
                          m_game.m_modelVertexBuffer != -1 ? &m_game.m_modelVertexBuffer : nullptr);
    }
    // Pair each push with a PopDepthMode while the device stays the same, since both do nothing
    // without one.
    void PushDepthMode(int mode) override
    {
        if (m_game.Device())
            m_game.Device()->PushSetDepthMode(mode);
    }
    void PopDepthMode() override
    {
        if (m_game.Device())
            m_game.Device()->PopDepthMode();
    }

private:
    Game& m_game;
};

// The caller receives a renderer allocated with new. It keeps a reference to game, so game must
// outlive it.
ActorRenderer* NewDeviceActorRenderer(Game& game) { return new DeviceActorRenderer(game); }
