/*
 * Holds the device side of drawing a level: the vertex and index buffers of the ground, locked
 * access for filling them, and the fixed sequence of passes. GroundDeviceBuffers keeps the
 * handles, and DeviceGroundAccess maps plain buffer numbers onto them. DrawLevelSteps reads the
 * piece counts from Ground, draws tops and walls, then calls the hooks for actors, decorations,
 * hero and bubbles, and finishes with the floor. The buffers must have been created and filled
 * before that. The index layout made in Create and the counts in the draw calls depend on each
 * other.
 */
#include "levelscreen.h"

#include <vector>

#include "actor.h"

namespace {

bool FillIndices(RenderDevice& device, IndexBufferHandle* buffer, int n, int patches)
{
    int count = patches * StripIndexCount(n);
    if (!device.CreateIndexBuffer(buffer, count, false))
        return false;
    uint16_t* out = static_cast<uint16_t*>(device.LockIndexBuffer(buffer, 0, 0, 0));
    // A failed lock leaves the index buffer created, so its handle still has to be released.
    if (!out)
        return false;
    BuildStripIndices(out, n, patches);
    device.UnlockIndexBuffer(buffer);
    return true;
}

}  // namespace

// Stops at the first failure and keeps what was made until then; cleaning up is left to Release.
bool GroundDeviceBuffers::Create(RenderDevice& device)
{
    for (VertexBufferHandle& handle : ground)
        if (!device.CreateVertexBuffer(&handle, VF_XYZ_DIFFUSE_TEX2, GROUND_BUFFER_VERTICES, 0))
            return false;
    if (!device.CreateVertexBuffer(&rock, VF_XYZ_DIFFUSE_TEX2, GROUND_ROCK_VERTICES, 0))
        return false;
    // The second argument is the number of squares along a patch side: 1 gives patches of 4
    // vertices and 2 gives patches of 9. The draws below count on these sizes.
    return FillIndices(device, &quadIndices, 1, GROUND_QUAD_PATCHES) &&
           FillIndices(device, &nineIndices, 2, GROUND_WALL_PATCHES);
}

void GroundDeviceBuffers::Release(RenderDevice& device)
{
    for (VertexBufferHandle& handle : ground)
        device.ReleaseVertexBuffer(&handle);
    device.ReleaseVertexBuffer(&rock);
    device.ReleaseIndexBuffer(&quadIndices);
    device.ReleaseIndexBuffer(&nineIndices);
}

VertexBufferHandle* DeviceGroundAccess::Handle(int buffer)
{
    if (buffer == ROCK_BUFFER)
        return &m_buffers.rock;
    return buffer == 0 || buffer == 1 ? &m_buffers.ground[buffer] : nullptr;
}

int DeviceGroundAccess::Capacity(int buffer)
{
    VertexBufferHandle* handle = Handle(buffer);
    // A negative handle counts as not created. Its capacity of 0 makes Lock refuse every count.
    if (!handle || *handle < 0)
        return 0;
    int capacity = m_device.GetVertexCapacity(handle);
    return capacity > 0 ? capacity : 0;
}

// Returns null for an unknown buffer or a count outside 1 to the capacity, so a caller must check
// before writing.
GroundVertex* DeviceGroundAccess::Lock(int buffer, int count)
{
    VertexBufferHandle* handle = Handle(buffer);
    if (!handle || count < 1 || count > Capacity(buffer))
        return nullptr;
    return static_cast<GroundVertex*>(m_device.LockVertexBuffer(handle, count, 0, 0));
}

void DeviceGroundAccess::Unlock(int buffer)
{
    if (VertexBufferHandle* handle = Handle(buffer))
        m_device.UnlockVertexBuffer(handle);
}

namespace {

void StagePresets(RenderDevice& device, int stage, int colour, int alpha)
{
    device.SetTextureStageOp(stage, 1, colour);
    device.SetTextureStageOp(stage, 0, alpha);
}

// n quads of the quad index buffer from the first vertex.
void DrawQuads(RenderDevice& device, VertexBufferHandle* vertices, IndexBufferHandle* indices, int n)
{
    if (n <= 0)
        return;
    device.SetVertexBuffer(vertices);
    device.SetIndices(indices, 0);
    // Each quad takes 6 strip indices, including those that join it to the next. The final joining
    // index is left off: 2 quads have 12 indices, of which 11 are read, making 9 triangles.
    device.DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, 4 * n, 0, 6 * n - 3);
}

void DrawGroundPieces(RenderDevice& device, GroundDeviceBuffers& buffers, const Ground& ground, LevelDrawInputs& inputs)
{
    VertexBufferHandle* current = &buffers.ground[ground.m_current & 1];
    device.SetTextureFactor(0x50505050);
    // This push is not undone here. DrawLevelSteps pops it after the bubbles, so the two functions
    // must be changed together.
    device.PushSetDepthMode(3);
    if (ground.m_earthTops > 0) {
        device.SetTexture(0, &inputs.passNo, -1.0f);
        DrawQuads(device, current, &buffers.quadIndices, ground.m_earthTops);
    }
    if (ground.m_rockTops > 0) {
        device.SetTexture(0, &inputs.blocking, -1.0f);
        DrawQuads(device, &buffers.rock, &buffers.quadIndices, ground.m_rockTops);
    }
    device.SetDepthMode(1);
    device.SetTextureFactor(0x20202020);
    if (ground.m_walls > 0) {
        device.SetTexture(0, &inputs.fins, -1.0f);
        device.SetVertexBuffer(current);
        // Walls share the vertex buffer with the earth tops. Their first vertex is given as the
        // base, which lets the same indices, counted from 0, work wherever the walls begin.
        device.SetIndices(&buffers.nineIndices, ground.m_firstWallVertex);
        device.DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 0, 9 * ground.m_walls, 0, 16 * ground.m_walls - 3);
    }
}

void DrawFloor(RenderDevice& device, GroundDeviceBuffers& buffers, const Ground& ground, LevelDrawInputs& inputs)
{
    // Only the colour bits are tested, so a black background skips the floor whatever its alpha.
    if ((inputs.diffuseBackground & 0x00FFFFFF) == 0)
        return;
    StagePresets(device, 0, 3, 3);
    StagePresets(device, 1, 0, 0);
    device.PushSetBlendMode(15);
    device.PushSetDepthMode(2);
    device.SetTexture(0, &inputs.background, -1.0f);
    device.SetVertexBuffer(&buffers.rock);
    device.SetIndices(&buffers.quadIndices, 0);
    int tops = ground.m_rockTops;
    // The floor is one quad stored right behind the rock tops. With 10 tops it uses vertices 40 to
    // 43 and starts at index 60.
    device.DrawIndexedPrimitive(PRIM_TRIANGLESTRIP, 4 * tops, 4, 6 * tops, 2);
    device.PopDepthMode();
    device.PopBlendMode();
}

}  // namespace

void DrawLevelSteps(RenderDevice& device, GroundDeviceBuffers& buffers, const Ground& ground, LevelDrawInputs& inputs,
                    LevelDrawHooks& hooks)
{
    device.PushSetFogEnable(false);
    device.PushSetCullMode(2);
    device.PushSetLighting(false);
    device.SetBlendMode(0);
    StagePresets(device, 0, 3, 3);
    if (device.GetCapFlag(0))
        StagePresets(device, 1, 21, 9);
    else
        StagePresets(device, 1, 0, 0);
    device.SetTexture(1, &inputs.caustics, -1.0f);
    DrawGroundPieces(device, buffers, ground, inputs);

    device.SetTextureFactor(0x50505050);
    device.SetAlphaTest(32);
    device.SetLighting(true);
    device.PushSetBlendMode(0);
    hooks.SetCausticsProjection(1, 1.0f);
    hooks.DrawActors();

    // Fog is switched on for the decorations alone; the pop returns to the fog-free setting made
    // at the start.
    device.PushSetFogEnable(true);
    device.SetLighting(false);
    hooks.DrawDecorations();
    device.PopFogEnable();

    device.SetLighting(true);
    device.PushSetBlendMode(2);
    hooks.DrawHero();
    device.PopBlendMode();

    device.ApplyMatrix();
    device.SetLighting(false);
    hooks.DrawBubbles();

    device.PopDepthMode();
    device.ResetTexCoords(1);
    device.PopBlendMode();
    device.SetAlphaTest(0);
    device.PopFogEnable();

    // Drawn before lighting and culling are popped, so the floor still gets the unlit setting made
    // for the bubbles.
    DrawFloor(device, buffers, ground, inputs);
    device.PopLighting();
    device.PopCullMode();
}

void UpdateAndDrawList(std::vector<Actor*>& list, int dt)
{
    // Update must not add to or remove from this list, as that would invalidate the running loop.
    for (Actor* actor : list) {
        actor->Update(dt);
        actor->Animate(dt);
        actor->Draw();
    }
}

// The hero is left out because DrawLevelSteps gives it a pass of its own with another blend mode.
// The test uses one radius for all actors, so a larger actor could vanish at the edge of the view.
int DrawVisibleActors(const std::vector<Actor*>& actors, const Actor* hero, const Frustum& frustum)
{
    int drawn = 0;
    for (Actor* actor : actors)
        if (actor != hero && frustum.TestSphere(actor->m_pos, ACTOR_VIEW_RADIUS)) {
            actor->Draw();
            ++drawn;
        }
    return drawn;
}
