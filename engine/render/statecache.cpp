// The deferred state cache and its flush.
#include "statecache.h"

#include <string.h>

void StateCache::Construct()
{
    // Zeroed known bytes mean that no render or stage state counts as sent, so the first request
    // for each one is marked whatever its value, 0 included.
    memset(this, 0, sizeof(*this));
    // The flags make the first Flush look through the groups, but with no dirty byte set it sends
    // nothing that was not deferred.
    anyPending = rsGroup = tssGroup = xfGroup = streamGroup = texGroup = 1;
    fvfPending = 0xFFFFFFFFu;
    fvfSent = 0xFFFFFFFFu;
    indicesPending = nullptr;
}

void StateCache::ForgetSentStates()
{
    // Only the known bytes are cleared. Nothing becomes dirty, and the flush skips clean states,
    // so a state is sent again only after it is deferred again; the cleared byte makes that
    // request count even for an unchanged value.
    memset(rsKnown, 0, sizeof(rsKnown));
    memset(tssKnown, 0, sizeof(tssKnown));
}

namespace {

D3DMATRIX Identity()
{
    D3DMATRIX m;
    memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

// Only a state the engine had sent or asked for by the save has a value to
// go back to.
void StateCache::RestorePending(const StateCache& saved)
{
    // Everything goes back through the Defer methods, so the device sees nothing until the next
    // Flush.
    for (int i = 0; i < RS_COUNT; ++i)
        if (saved.rsKnown[i] || saved.rsDirty[i])
            DeferRenderState(i, saved.rsPending[i]);
    for (int s = 0; s < STAGE_COUNT; ++s) {
        for (int t = 0; t < TSS_COUNT; ++t)
            if (saved.tssKnown[s][t] || saved.tssDirty[s][t])
                DeferStageState(s, t, saved.tssPending[s][t]);
        DeferTexture(s, saved.texPending[s]);
    }
    // DeferStreamSource marks without comparing, so the comparison is made here; DeferTexture
    // above does its own.
    for (int s = 0; s < STREAM_COUNT; ++s)
        if (saved.streamPending[s] != streamPending[s] || saved.stridePending[s] != stridePending[s])
            DeferStreamSource(s, saved.streamPending[s], saved.stridePending[s]);
    if (saved.indicesPending != indicesPending || saved.basePending != basePending)
        DeferIndices(saved.indicesPending, saved.basePending);
    // -1 is the "none chosen yet" mark, not a format Direct3D takes.
    if (saved.fvfPending != 0xFFFFFFFFu)
        DeferVertexShader(saved.fvfPending);
    // A dirty transform is always sent: only those that changed are marked.
    for (int i = 0; i < TRANSFORM_COUNT; ++i) {
        // Set neither then nor now: the device still has its own identity and needs no call.
        if (!saved.xfSet[i] && !xfSet[i])
            continue;
        const D3DMATRIX wanted = saved.xfSet[i] ? saved.xfPending[i] : Identity();
        // Compared with the pending matrix, not the sent one, because pending is what the device
        // has or will get at the next flush.
        if (memcmp(&wanted, &xfPending[i], sizeof(D3DMATRIX)) != 0)
            DeferTransform(i, wanted);
    }
}

void StateCache::DeferRenderState(int state, uint32_t value)
{
    if (state < 0 || state >= RS_COUNT)
        return;
    // A request is dropped only when it equals both the sent and the pending value. With 1 sent
    // and 2 pending, asking for 1 again must still replace the 2; the flush then finds 1 equal to
    // what was sent and makes no call.
    if (!rsKnown[state] || value != rsSent[state] || value != rsPending[state]) {
        rsPending[state] = value;
        rsDirty[state] = 1;
        rsGroup = 1;
        anyPending = 1;
    }
}

void StateCache::DeferStageState(int stage, int type, uint32_t value)
{
    if (stage < 0 || stage >= STAGE_COUNT || type < 0 || type >= TSS_COUNT)
        return;
    if (!tssKnown[stage][type] || value != tssSent[stage][type] || value != tssPending[stage][type]) {
        tssPending[stage][type] = value;
        tssDirty[stage][type] = 1;
        tssGroup = 1;
        anyPending = 1;
    }
}

void StateCache::DeferTexture(int stage, IDirect3DBaseTexture8* texture)
{
    if (stage < 0 || stage >= STAGE_COUNT)
        return;
    // Textures have no known byte: the cache starts with null as both sent and pending, so asking
    // for null at first marks nothing.
    if (texture != texSent[stage] || texture != texPending[stage]) {
        texPending[stage] = texture;
        texDirty[stage] = 1;
        texGroup = 1;
        anyPending = 1;
    }
}

void StateCache::DeferVertexShader(DWORD fvf)
{
    // There is no dirty byte or group flag for the format; FlushBindings compares pending with
    // sent directly.
    if (fvf != fvfSent || fvf != fvfPending) {
        fvfPending = fvf;
        anyPending = 1;
    }
}

void StateCache::DeferStreamSource(int stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    if (stream < 0 || stream >= STREAM_COUNT)
        return;
    // Marked without a comparison; the flush drops the call if buffer and stride both equal what
    // was sent.
    streamPending[stream] = buffer;
    stridePending[stream] = stride;
    streamDirty[stream] = 1;
    streamGroup = 1;
    anyPending = 1;
}

void StateCache::DeferIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex)
{
    indicesPending = buffer;
    basePending = baseVertex;
    anyPending = 1;
}

void StateCache::DeferTransform(int transform, const D3DMATRIX& m)
{
    if (transform < 0 || transform >= TRANSFORM_COUNT)
        return;
    // Even an equal matrix is marked, and the flush sends it without comparing, so a caller that
    // wants to save the call must compare first, as RestorePending does.
    xfPending[transform] = m;
    xfDirty[transform] = 1;
    xfSet[transform] = 1;
    xfGroup = 1;
    anyPending = 1;
}

void StateCache::FlushRenderStates(IDirect3DDevice8* device, HRESULT* lastResult)
{
    for (int i = 0; i < RS_COUNT; ++i) {
        if (!rsDirty[i])
            continue;
        // A dirty state may have returned to its sent value since it was marked, and then the call
        // is saved. An unknown state is sent regardless.
        if (!rsKnown[i] || rsPending[i] != rsSent[i]) {
            // The value counts as sent whatever the call returns, so a failed call is not repeated
            // by later flushes.
            rsSent[i] = rsPending[i];
            rsKnown[i] = 1;
            *lastResult = device->SetRenderState((D3DRENDERSTATETYPE)i, rsPending[i]);
        }
        rsDirty[i] = 0;
    }
}

void StateCache::FlushStageStates(IDirect3DDevice8* device, HRESULT* lastResult)
{
    for (int s = 0; s < STAGE_COUNT; ++s)
        for (int t = 0; t < TSS_COUNT; ++t) {
            if (!tssDirty[s][t])
                continue;
            if (!tssKnown[s][t] || tssPending[s][t] != tssSent[s][t]) {
                tssSent[s][t] = tssPending[s][t];
                tssKnown[s][t] = 1;
                *lastResult = device->SetTextureStageState(s, (D3DTEXTURESTAGESTATETYPE)t, tssPending[s][t]);
            }
            tssDirty[s][t] = 0;
        }
}

void StateCache::FlushBindings(IDirect3DDevice8* device, HRESULT* lastResult)
{
    if (texGroup) {
        texGroup = 0;
        for (int s = 0; s < STAGE_COUNT; ++s) {
            if (texDirty[s] && texPending[s] != texSent[s]) {
                texSent[s] = texPending[s];
                *lastResult = device->SetTexture(s, texPending[s]);
            }
            // Cleared also when no call was needed, so the byte does not outlive the flush.
            texDirty[s] = 0;
        }
    }
    if (streamGroup) {
        streamGroup = 0;
        for (int s = 0; s < STREAM_COUNT; ++s) {
            // A change of stride alone is enough to send the stream again.
            if (streamDirty[s] && (streamPending[s] != streamSent[s] || stridePending[s] != strideSent[s])) {
                streamSent[s] = streamPending[s];
                strideSent[s] = stridePending[s];
                *lastResult = device->SetStreamSource(s, streamPending[s], stridePending[s]);
            }
            streamDirty[s] = 0;
        }
    }
    // Indices and vertex shader are compared on each flush that gets this far, with no flag of
    // their own beyond anyPending.
    if (indicesPending != indicesSent || basePending != baseSent) {
        indicesSent = indicesPending;
        baseSent = basePending;
        *lastResult = device->SetIndices(indicesPending, basePending);
    }
    if (fvfPending != fvfSent) {
        fvfSent = fvfPending;
        *lastResult = device->SetVertexShader(fvfPending);
    }
}

// The order is render states, stage states, textures, streams, indices,
// vertex shader, transforms.
void StateCache::Flush(IDirect3DDevice8* device, HRESULT* lastResult)
{
    // With nothing deferred, *lastResult keeps its old value. Otherwise each call overwrites it,
    // so a later success hides an earlier failure.
    if (!anyPending)
        return;
    anyPending = 0;
    // The group flag saves the walk over all 174 render states when none was deferred.
    if (rsGroup) {
        rsGroup = 0;
        FlushRenderStates(device, lastResult);
    }
    if (tssGroup) {
        tssGroup = 0;
        FlushStageStates(device, lastResult);
    }
    FlushBindings(device, lastResult);
    if (xfGroup) {
        xfGroup = 0;
        for (int i = 0; i < TRANSFORM_COUNT; ++i) {
            if (!xfDirty[i])
                continue;
            xfSent[i] = xfPending[i];
            *lastResult = device->SetTransform((D3DTRANSFORMSTATETYPE)i, &xfPending[i]);
            xfDirty[i] = 0;
        }
    }
}

// Pending and sent are handled apart, since the texture may be only asked for, only bound, or
// both. A sent pointer left behind could equal the address of a texture created later, and the
// flush would then wrongly skip binding it.
void StateCache::ForgetTexture(IDirect3DDevice8* device, IDirect3DBaseTexture8* texture)
{
    if (!texture)
        return;
    for (int s = 0; s < STAGE_COUNT; ++s) {
        if (texPending[s] == texture) {
            texPending[s] = nullptr;
            texDirty[s] = 1;
            texGroup = 1;
            anyPending = 1;
        }
        if (texSent[s] == texture) {
            // With a null device only the cache is cleaned.
            if (device)
                device->SetTexture(s, nullptr);
            texSent[s] = nullptr;
        }
    }
}

void StateCache::ForgetVertexBuffer(IDirect3DDevice8* device, IDirect3DVertexBuffer8* buffer)
{
    if (!buffer)
        return;
    for (int s = 0; s < STREAM_COUNT; ++s) {
        if (streamPending[s] == buffer) {
            streamPending[s] = nullptr;
            streamDirty[s] = 1;
            streamGroup = 1;
            anyPending = 1;
        }
        if (streamSent[s] == buffer) {
            if (device)
                device->SetStreamSource(s, nullptr, 0);
            // Buffer and stride are cleared together, to match the null source and stride 0 just
            // set on the device.
            streamSent[s] = nullptr;
            strideSent[s] = 0;
        }
    }
}

void StateCache::ForgetIndexBuffer(IDirect3DDevice8* device, IDirect3DIndexBuffer8* buffer)
{
    if (!buffer)
        return;
    // No flag is needed here: a pending buffer that differs from the sent one set anyPending when
    // it was deferred.
    if (indicesPending == buffer)
        indicesPending = nullptr;
    if (indicesSent == buffer) {
        if (device)
            device->SetIndices(nullptr, 0);
        indicesSent = nullptr;
        baseSent = 0;
    }
}

// Clears the pending side as well as the sent one, so the next flush does not bind the old
// resources again; the caller must defer what it wants to draw with. Render states, stage states,
// vertex format and transforms are kept.
void StateCache::UnbindResources(IDirect3DDevice8* device)
{
    for (int s = 0; s < STREAM_COUNT; ++s) {
        if (device)
            device->SetStreamSource(s, nullptr, 0);
        streamSent[s] = streamPending[s] = nullptr;
        strideSent[s] = stridePending[s] = 0;
        streamDirty[s] = 0;
    }
    if (device)
        device->SetIndices(nullptr, 0);
    indicesSent = indicesPending = nullptr;
    baseSent = basePending = 0;
    for (int s = 0; s < STAGE_COUNT; ++s) {
        if (device)
            device->SetTexture(s, nullptr);
        texSent[s] = texPending[s] = nullptr;
        texDirty[s] = 0;
    }
}
