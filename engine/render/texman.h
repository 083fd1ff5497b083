// The texture manager inside the render device: Direct3D textures shared by
// file name (TexObject) and the entries that texture handles index
// (TexEntry), with the reference-count rules, the sampler settings of each
// entry and the release and re-creation of default-pool textures around a
// device reset. Main thread only.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <vector>

#include "logcallback.h"
#include "renderdevice.h"
#include "stringkvx.h"

struct StateCache;

struct TexObject
{
    bool isRenderTarget;
    D3DPOOL pool;
    IDirect3DTexture8* texture;  // null while a default-pool object waits for a reset to end
    D3DSURFACE_DESC desc;        // of level 0
    String name;                 // empty for created textures
    int refs;
};

struct TexEntry
{
    uint32_t addressU, addressV, addressW;
    uint32_t magFilter, minFilter, mipFilter;
    uint32_t borderColor;
    int maxAnisotropy;
    int lodBias;
    int maxMipLevel;
    int refs;
    int fps;             // 0: no animation
    int looped;          // 0: plays once and holds the last frame
    uint32_t startTime;  // clock milliseconds of the first timed binding; 0: not started
    String name;
    std::vector<TexObject*> frames;  // empty: the entry is free

    // The sampler defaults: wrap, linear filters, the given mip filter.
    void SetDefaults(uint32_t mip);
};

class TexMan
{
public:
    TexMan() : m_cache(nullptr), m_device(nullptr) {}

    // The cache that forgets released textures, and where the device that
    // unbinds them is kept (the pointer may become null or change).
    void Attach(StateCache* cache, IDirect3DDevice8* const* device)
    {
        m_cache = cache;
        m_device = device;
    }

    // The used entry a handle names, or null (null pointer, out of the table,
    // free entry).
    TexEntry* Entry(const TextureHandle* handle);
    // The index of the first free entry, appending one when none is free.
    int TakeEntry();
    TexEntry& At(int index) { return m_entries[(size_t)index]; }

    // The object loaded from name (case-sensitive), or null.
    TexObject* Find(const String& name);
    // A new object with one reference (the loader's), added to the list.
    TexObject* Add(IDirect3DTexture8* texture, bool isRenderTarget, D3DPOOL pool, const String& name);
    // Removes one reference; at 0 the object leaves the list, the state
    // cache forgets it and its Direct3D texture is released.
    void ReleaseObject(TexObject* object);

    // One reference on the entry and one on each of its frames.
    int AddEntryReference(TexEntry* entry);
    // The reverse; at 0 every frame loses the loader's reference as well,
    // the entry becomes free and *handle becomes -1. The new count.
    int ReleaseEntry(TextureHandle* handle);

    // Releases the Direct3D texture of every default-pool object.
    void OnLost();
    // Recreates them (one level, undefined contents); failures are logged.
    void Restore(LogCallback log);
    // Releases everything regardless of counts (device destruction).
    void Clear();

    int ObjectCount() const { return (int)m_objects.size(); }
    int EntryCount() const { return (int)m_entries.size(); }

private:
    std::vector<TexObject*> m_objects;
    std::vector<TexEntry> m_entries;
    void Forget(IDirect3DTexture8* texture);

    StateCache* m_cache;
    IDirect3DDevice8* const* m_device;
};

// The frame an entry with frameCount frames shows for SetTexture's t at now
// milliseconds (t >= 0: by fraction; t < 0: by time, see the entry's fps,
// looped and startTime, which a first non-looped binding sets). Always
// within 0 .. frameCount - 1.
int SelectFrame(TexEntry* entry, int frameCount, float t, uint32_t now);
