// Texture objects and entries: reference counting, frame selection and the
// reset protocol of default-pool textures.
#include "texman.h"

#include <string.h>

#include "statecache.h"

// refs starts at 0 because the creator takes the first reference through AddEntryReference. The
// name and frame list are left alone, so whoever reuses an entry has to set them.
void TexEntry::SetDefaults(uint32_t mip)
{
    addressU = addressV = addressW = D3DTADDRESS_WRAP;
    magFilter = minFilter = D3DTEXF_LINEAR;
    mipFilter = mip;
    borderColor = 0;
    maxAnisotropy = 1;
    lodBias = 0;
    maxMipLevel = 0;
    refs = 0;
    fps = 0;
    looped = 0;
    startTime = 0;
}

// The pointer leads into the m_entries vector, so it must not be kept across TakeEntry, which may
// append and move the entries.
TexEntry* TexMan::Entry(const TextureHandle* handle)
{
    if (!handle || *handle < 0 || *handle >= (int)m_entries.size())
        return nullptr;
    TexEntry* entry = &m_entries[(size_t)*handle];
    return entry->frames.empty() ? nullptr : entry;
}

// An entry counts as free while its frame list is empty, so the caller must fill in frames before
// the next call or it gets the same index again. A reused entry keeps its old settings; callers
// run SetDefaults themselves.
int TexMan::TakeEntry()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].frames.empty())
            return (int)i;
    m_entries.emplace_back();
    m_entries.back().SetDefaults(D3DTEXF_NONE);
    return (int)m_entries.size() - 1;
}

TexObject* TexMan::Find(const String& name)
{
    if (name.empty())
        return nullptr;
    for (TexObject* object : m_objects)
        if (!object->name.empty() && strcmp(object->name.text(), name.text()) == 0)
            return object;
    return nullptr;
}

// Takes over the caller's Direct3D reference without adding one. The description of level 0 is
// kept because Restore needs its size and format after the texture itself is gone.
TexObject* TexMan::Add(IDirect3DTexture8* texture, bool isRenderTarget, D3DPOOL pool, const String& name)
{
    TexObject* object = new TexObject();
    object->isRenderTarget = isRenderTarget;
    object->pool = pool;
    object->texture = texture;
    memset(&object->desc, 0, sizeof(object->desc));
    if (texture)
        texture->GetLevelDesc(0, &object->desc);
    object->name = name;
    object->refs = 1;
    m_objects.push_back(object);
    return object;
}

void TexMan::ReleaseObject(TexObject* object)
{
    if (--object->refs > 0)
        return;
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i] == object) {
            m_objects.erase(m_objects.begin() + (long)i);
            break;
        }
    if (object->texture) {
        // Comes before Release, so the state cache does not keep a pointer to a destroyed texture.
        Forget(object->texture);
        object->texture->Release();
    }
    delete object;
}

// A frame listed twice gains two references, which ReleaseEntry takes back the same way. After
// loading, a plain image has an object count of 2: one from the loader and one from the entry.
int TexMan::AddEntryReference(TexEntry* entry)
{
    for (TexObject* frame : entry->frames)
        ++frame->refs;
    return ++entry->refs;
}

int TexMan::ReleaseEntry(TextureHandle* handle)
{
    TexEntry* entry = Entry(handle);
    if (!entry)
        return 0;
    // The frame list is taken first: a frame listed twice (forth and back)
    // must not be touched after its last reference is gone.
    std::vector<TexObject*> frames = entry->frames;
    int count = --entry->refs;
    if (count > 0) {
        for (TexObject* frame : frames)
            --frame->refs;
        return count;
    }
    entry->frames.clear();
    entry->name.clear();
    // All entry references go first without deleting anything, then ReleaseObject drops the
    // loader's. A frame listed twice goes from 4 to 2 here, then to 1 and 0 below, and is deleted
    // only at its last listing.
    for (TexObject* frame : frames)
        --frame->refs;
    for (TexObject* frame : frames)
        ReleaseObject(frame);
    *handle = -1;
    return count;
}

// Direct3D 8 refuses to reset while default-pool resources exist. Objects and entries survive with
// a null texture, so handles stay valid until Restore.
void TexMan::OnLost()
{
    for (TexObject* object : m_objects)
        if (object->pool == D3DPOOL_DEFAULT && object->texture) {
            Forget(object->texture);
            object->texture->Release();
            object->texture = nullptr;
        }
}

void TexMan::Forget(IDirect3DTexture8* texture)
{
    if (m_cache)
        m_cache->ForgetTexture(m_device ? *m_device : nullptr, texture);
}

void TexMan::Restore(LogCallback log)
{
    IDirect3DDevice8* device = m_device ? *m_device : nullptr;
    int failed = 0;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        TexObject* object = m_objects[i];
        if (object->pool != D3DPOOL_DEFAULT || object->texture)
            continue;
        IDirect3DTexture8* texture = nullptr;
        // Without a device the failure code leads into the same path as a failed creation. The
        // object keeps its null texture, so a later Restore tries it again.
        HRESULT hr = device ? device->CreateTexture(object->desc.Width, object->desc.Height, 1,
                                                    object->isRenderTarget ? D3DUSAGE_RENDERTARGET : 0,
                                                    object->desc.Format, D3DPOOL_DEFAULT, &texture)
                            : D3DERR_INVALIDCALL;
        if (FAILED(hr) || !texture) {
            if (log)
                log(String::format("cannot restore texmap %u", (unsigned)i));
            object->texture = nullptr;
            ++failed;
            continue;
        }
        object->texture = texture;
    }
    if (failed && log)
        log(String::format("TexMan failed to restore %d textures", failed));
}

// Emptying both tables makes every old handle out of range, so Entry answers null for it.
void TexMan::Clear()
{
    for (TexObject* object : m_objects) {
        if (object->texture) {
            Forget(object->texture);
            object->texture->Release();
        }
        delete object;
    }
    m_objects.clear();
    m_entries.clear();
}

int SelectFrame(TexEntry* entry, int frameCount, float t, uint32_t now)
{
    if (frameCount <= 1)
        return 0;
    float f = 0.0f;
    if (t >= 0.0f)
        f = t < 1.0f ? t : 1.0f;
    else if (entry->fps <= 0)
        return 0;
    else if (entry->looped != 0) {
        // A period that rounds to 0 ms (very high fps) counts as 1 ms.
        uint32_t period = (uint32_t)((int64_t)frameCount * 1000 / entry->fps);
        if (period == 0)
            period = 1;
        f = (float)(now % period) / (float)period;
    } else {
        // The first timed binding starts the clock, and later ones measure from it until the
        // animation holds its last frame.
        if (entry->startTime == 0)
            entry->startTime = now;
        float duration = (float)((int64_t)frameCount * 1000 / entry->fps);
        if (duration < 1.0f)
            duration = 1.0f;
        // On the clock's own 32 bits, so the span stays right across the
        // wrap of the millisecond clock and exact however long it has run.
        float elapsed = (float)(uint32_t)(now - entry->startTime);
        f = (elapsed < duration ? elapsed : duration) / duration;
    }
    // The fraction spans the first to the last index, so f = 1 gives exactly the last frame; with
    // 5 frames, 0.5 gives frame 2.
    int index = (int)(f * (float)(frameCount - 1));
    if (index < 0)
        index = 0;
    if (index > frameCount - 1)
        index = frameCount - 1;
    return index;
}
