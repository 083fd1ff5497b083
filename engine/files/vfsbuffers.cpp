// The file buffer pool.
#include "vfsbuffers.h"

#include <malloc.h>

#include "coreservices.h"

// Keeps a few released file buffers, oldest first, and hands them out again to later loads. Take
// removes the smallest block that is large enough; Give measures a returned block and passes it to
// Keep, which evicts from the front.
static bool UsingCoreHeap() { return coreServices->Alloc == CoreAlloc && coreServices->Free == CoreFree; }

char* FileBufferPool::Take(unsigned size)
{
    if (size < MIN_POOLED || !UsingCoreHeap())
        return (char*)coreServices->Alloc(size);
    int best = -1;
    for (unsigned i = 0; i < m_count; ++i)
        if (m_free[i].capacity >= size && (best < 0 || m_free[i].capacity < m_free[best].capacity))
            best = (int)i;
    if (best < 0)
        return (char*)CoreAlloc(size);
    char* data = m_free[best].data;
    // Closing the gap by shifting keeps the array in age order, on which Keep relies when it drops
    // slot 0.
    for (unsigned i = (unsigned)best + 1; i < m_count; ++i)
        m_free[i - 1] = m_free[i];
    --m_count;
    return data;
}

void FileBufferPool::Give(void* block)
{
    if (!block)
        return;
    if (!UsingCoreHeap()) {
        coreServices->Free(block);
        return;
    }
    // The heap is asked because a recycled block can exceed the last request: a 200 KiB block may
    // have served a 100 KiB load.
    uint64_t capacity = _msize(block);
    if (capacity < MIN_POOLED || capacity > MAX_POOLED_BYTES) {
        CoreFree(block);
        return;
    }
    Keep((char*)block, capacity);
}

// Appends a block as the newest, dropping the oldest ones while the pool
// holds too many blocks or bytes.
void FileBufferPool::Keep(char* data, uint64_t capacity)
{
    if (m_count == MAX_BLOCKS) {
        CoreFree(m_free[0].data);
        for (unsigned i = 1; i < m_count; ++i)
            m_free[i - 1] = m_free[i];
        --m_count;
    }
    m_free[m_count++] = Block{data, capacity};
    uint64_t total = 0;
    for (unsigned i = 0; i < m_count; ++i)
        total += m_free[i].capacity;
    // Three blocks of 6 MiB make 18 MiB, over the 16 MiB limit, so the oldest goes and 12 MiB
    // stay.
    while (total > MAX_POOLED_BYTES && m_count > 1) {
        total -= m_free[0].capacity;
        CoreFree(m_free[0].data);
        for (unsigned i = 1; i < m_count; ++i)
            m_free[i - 1] = m_free[i];
        --m_count;
    }
}

void FileBufferPool::Clear()
{
    for (unsigned i = 0; i < m_count; ++i)
        CoreFree(m_free[i].data);
    m_count = 0;
}
