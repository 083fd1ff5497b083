// The deferred Direct3D state of the render device: what was last sent and
// what is pending, per render state, stage state, texture, stream, index
// source, vertex shader and transform. Setters only mark; Flush sends what
// differs (transforms: whatever is dirty).
#pragma once

#include <d3d8.h>
#include <stdint.h>

const int RS_COUNT = 174;
const int STAGE_COUNT = 2;
const int TSS_COUNT = 29;
const int STREAM_COUNT = 2;
const int TRANSFORM_COUNT = 19;

struct StateCache
{
    // rsKnown/tssKnown: 0 while the device's value is unknown (after creation
    // or reset), so the next flush sends the state whatever its value; any
    // value, all ones included, can be wanted.
    uint32_t rsSent[RS_COUNT];
    uint8_t rsKnown[RS_COUNT];
    uint32_t rsPending[RS_COUNT];
    uint8_t rsDirty[RS_COUNT];

    uint32_t tssSent[STAGE_COUNT][TSS_COUNT];
    uint8_t tssKnown[STAGE_COUNT][TSS_COUNT];
    uint32_t tssPending[STAGE_COUNT][TSS_COUNT];
    uint8_t tssDirty[STAGE_COUNT][TSS_COUNT];

    IDirect3DBaseTexture8* texSent[STAGE_COUNT];
    IDirect3DBaseTexture8* texPending[STAGE_COUNT];
    uint8_t texDirty[STAGE_COUNT];

    IDirect3DVertexBuffer8* streamSent[STREAM_COUNT];
    UINT strideSent[STREAM_COUNT];
    IDirect3DVertexBuffer8* streamPending[STREAM_COUNT];
    UINT stridePending[STREAM_COUNT];
    uint8_t streamDirty[STREAM_COUNT];

    IDirect3DIndexBuffer8* indicesSent;
    UINT baseSent;
    IDirect3DIndexBuffer8* indicesPending;
    UINT basePending;

    DWORD fvfSent;
    DWORD fvfPending;

    D3DMATRIX xfSent[TRANSFORM_COUNT];
    D3DMATRIX xfPending[TRANSFORM_COUNT];
    uint8_t xfDirty[TRANSFORM_COUNT];
    // 1 once the transform was made pending; before that the device holds
    // its own identity and xfPending is no matrix anybody asked for.
    uint8_t xfSet[TRANSFORM_COUNT];

    uint8_t anyPending;
    uint8_t rsGroup;
    uint8_t tssGroup;
    uint8_t xfGroup;
    uint8_t streamGroup;
    uint8_t texGroup;

    // No dirty byte, every group flag set, pending FVF -1, no index buffer.
    void Construct();

    // Out-of-range indexes are ignored.
    void DeferRenderState(int state, uint32_t value);
    void DeferStageState(int stage, int type, uint32_t value);
    void DeferTexture(int stage, IDirect3DBaseTexture8* texture);
    void DeferVertexShader(DWORD fvf);
    void DeferStreamSource(int stream, IDirect3DVertexBuffer8* buffer, UINT stride);
    void DeferIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex);
    void DeferTransform(int transform, const D3DMATRIX& m);

    // Marks every render and stage state as unknown on the device.
    void ForgetSentStates();

    // Makes the pending values of saved (an earlier copy of this cache)
    // pending again, so that the next flush brings the device back to them
    // and sends only what differs from what it last sent. A render or stage
    // state that had neither been sent nor made pending at the save keeps
    // its value: the device's set-up makes every state the engine uses
    // pending, so a save after it names them all. A transform that had not
    // been set at the save goes back to the identity. No vertex format at
    // the save leaves the current one. The textures and buffers saved must
    // still exist.
    void RestorePending(const StateCache& saved);

    // Sends what changed; every call's result lands in *lastResult.
    void Flush(IDirect3DDevice8* device, HRESULT* lastResult);

    void FlushRenderStates(IDirect3DDevice8* device, HRESULT* lastResult);
    void FlushStageStates(IDirect3DDevice8* device, HRESULT* lastResult);
    void FlushBindings(IDirect3DDevice8* device, HRESULT* lastResult);

    // A buffer that goes away leaves the cache: pending references are
    // dropped and a bound one is unbound on the device at once.
    void ForgetVertexBuffer(IDirect3DDevice8* device, IDirect3DVertexBuffer8* buffer);
    void ForgetIndexBuffer(IDirect3DDevice8* device, IDirect3DIndexBuffer8* buffer);
    void ForgetTexture(IDirect3DDevice8* device, IDirect3DBaseTexture8* texture);
    // Unbinds streams, indices and textures on the device and in the cache.
    void UnbindResources(IDirect3DDevice8* device);
};
