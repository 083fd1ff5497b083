// The vertex- and index-buffer managers: growable tables of records whose
// index is the holder's handle.
//
// A record is free, in use, released for a reset (default pool, Direct3D
// buffer gone, description kept) or dead (its buffer could not be
// recreated after a reset). Only free records are handed to a new owner;
// a dead or released record goes back to free when its last holder
// releases it, so a stale handle never reaches someone else's buffer.
#pragma once

#include <d3d8.h>
#include <stdint.h>

#include <vector>

#include "logcallback.h"

struct StateCache;

// FVF code and stride of a VertexFormat code (unknown codes: format 0).
void VertexFormatToFvf(int code, DWORD* fvf, UINT* stride);

enum BufferState
{
    BUFFER_FREE = 0,
    BUFFER_IN_USE = 1,
    BUFFER_RELEASED_FOR_RESET = 2,
    BUFFER_DEAD = 3,
};

struct BufferRecord
{
    BufferState state;
    IDirect3DVertexBuffer8* vb;
    IDirect3DIndexBuffer8* ib;
    DWORD usage;
    D3DPOOL pool;
    UINT size;
    DWORD fvf;
    UINT stride;
    int cursor;
    int refCount;
    bool locked;
};

struct LockStats
{
    int vbLocks;
    int ibLocks;
    int vbDiscards;
};

class BufferManager
{
public:
    // isIndex: 16-bit index buffers ("IBMan"), else vertex buffers ("VBMan").
    explicit BufferManager(bool isIndex) : m_isIndex(isIndex) {}

    // The record of an in-use handle, else null.
    BufferRecord* Get(const int* handle);

    // Returns the handle or -1 (no log line; callers log).
    int Create(IDirect3DDevice8* device, UINT size, DWORD usage, D3DPOOL pool, DWORD fvf, UINT stride);
    // count 0: the whole buffer from element 0; a range outside the buffer
    // gives null. Counts the lock in stats.
    void* Lock(const int* handle, int count, int first, DWORD flags, LockStats* stats);
    // The appending lock; restarted (may be null) = 1 when it starts at 0.
    void* LockAppend(const int* handle, int count, int* first, int* restarted, LockStats* stats);
    void Unlock(const int* handle);
    int AddRef(const int* handle);
    // At 0 the buffer leaves the state cache and is released; *handle = -1.
    int Release(int* handle, IDirect3DDevice8* device, StateCache* cache);
    // Capacity in elements minus one, and the room left after the cursor.
    int Capacity(const int* handle);
    int FreeCount(const int* handle);

    // Releases the Direct3D buffer of every default-pool record (every
    // record when all is true) and keeps the description.
    void OnLost(IDirect3DDevice8* device, StateCache* cache, bool all);
    // Recreates released records; failures become dead and are logged once.
    void Restore(IDirect3DDevice8* device, LogCallback log);
    // Releases every buffer and empties the table.
    void Clear();

    int RecordCount() const { return (int)m_records.size(); }
    const BufferRecord& Record(int i) const { return m_records[i]; }

private:
    HRESULT CreateBuffer(IDirect3DDevice8* device, BufferRecord& r);
    void ReleaseBuffer(BufferRecord& r, IDirect3DDevice8* device, StateCache* cache);

    bool m_isIndex;
    std::vector<BufferRecord> m_records;
};
