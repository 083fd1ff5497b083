// The level's ground on the render device: its vertex and index buffers
// (sized for the largest 20 x 20 level, see ground.h) and the level drawing
// in its fixed order of render states, with the game's own parts (actors,
// decorations, hero, bubbles, the caustics projection) called through
// LevelDrawHooks. Every state pushed here is popped before DrawLevelSteps
// returns; nothing is drawn for a count of 0.
#pragma once

#include <stdint.h>

#include <vector>

#include "ground.h"
#include "renderdevice.h"

class Actor;

// The ground's device buffers. Handles are -1 until Create.
struct GroundDeviceBuffers
{
    VertexBufferHandle ground[2] = {-1, -1};
    VertexBufferHandle rock = -1;
    IndexBufferHandle quadIndices = -1;  // grid size 1, GROUND_QUAD_PATCHES
    IndexBufferHandle nineIndices = -1;  // grid size 2, GROUND_WALL_PATCHES

    // Creates the five buffers and fills both index buffers; false with
    // one log line from the device when one cannot be made (what was made
    // stays, for Release).
    bool Create(RenderDevice& device);
    void Release(RenderDevice& device);
};

// GroundBufferAccess over the device buffers.
class DeviceGroundAccess : public GroundBufferAccess
{
public:
    DeviceGroundAccess(RenderDevice& device, GroundDeviceBuffers& buffers) : m_device(device), m_buffers(buffers) {}
    int Capacity(int buffer) override;
    GroundVertex* Lock(int buffer, int count) override;
    void Unlock(int buffer) override;

private:
    VertexBufferHandle* Handle(int buffer);
    RenderDevice& m_device;
    GroundDeviceBuffers& m_buffers;
};

// The game's parts of the level drawing.
class LevelDrawHooks
{
public:
    virtual ~LevelDrawHooks() {}
    virtual void SetCausticsProjection(int stage, float strength) = 0;
    // Every actor but the hero that the frame's frustum accepts.
    virtual void DrawActors() = 0;
    // The decorations, updated by the frame delta.
    virtual void DrawDecorations() = 0;
    virtual void DrawHero() = 0;
    virtual void DrawBubbles() = 0;
};

// The level's textures and colours for the drawing.
struct LevelDrawInputs
{
    TextureHandle passNo = -1;      // texPassNo: earth tops
    TextureHandle blocking = -1;    // texBlocking0: rock tops
    TextureHandle fins = -1;        // texFins: walls
    TextureHandle background = -1;  // texBackground: the floor
    TextureHandle caustics = -1;
    uint32_t diffuseBackground = 0;
};

// The level drawing after the ground is rebuilt: ground, actors,
// decorations, hero, bubbles and the floor.
void DrawLevelSteps(RenderDevice& device, GroundDeviceBuffers& buffers, const Ground& ground, LevelDrawInputs& inputs,
                    LevelDrawHooks& hooks);

// For each actor of list in order: Update (dt), Animate (dt), then Draw.
void UpdateAndDrawList(std::vector<Actor*>& list, int dt);

// The radius of the sphere about an actor's position that the frame's
// frustum tests.
const float ACTOR_VIEW_RADIUS = 100.0f;
// Draws, in list order, every actor but hero whose sphere the frustum
// accepts (a frustum without planes accepts all); gives how many it drew.
int DrawVisibleActors(const std::vector<Actor*>& actors, const Actor* hero, const Frustum& frustum);
