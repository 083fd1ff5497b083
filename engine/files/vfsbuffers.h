// Recycling of large file buffers. Under Wine (and on Windows) a freed heap
// block of a few hundred KiB goes back to the system, so the next load of a
// similar size pays a page fault for every 4 KiB it fills; keeping a few
// freed blocks lets loads in a burst reuse memory that is already mapped.
//
// Every block is a plain CoreServices block, so releasing one with
// CoreServices::Free instead of VfsFreeFile is harmless (it is just not
// recycled). The pool only works while the service table is the engine's
// own heap (CoreAlloc/CoreFree), whose blocks tell their size (_msize);
// with any other table every call goes straight to the table. Main thread
// only, like the file system.
#pragma once

#include <stdint.h>

class FileBufferPool
{
public:
    static const unsigned MIN_POOLED = 64 * 1024;  // smaller blocks are cheap
    static const unsigned MAX_BLOCKS = 4;
    static const uint64_t MAX_POOLED_BYTES = 16u << 20;

    FileBufferPool() : m_count(0) {}
    ~FileBufferPool() { Clear(); }
    // At least size bytes; null when memory runs out.
    char* Take(unsigned size);
    // Releases a block of the service table (null is ignored).
    void Give(void* block);
    // Frees every pooled block.
    void Clear();

private:
    struct Block
    {
        char* data;
        uint64_t capacity;
    };
    void Keep(char* data, uint64_t capacity);

    Block m_free[MAX_BLOCKS];
    unsigned m_count;
};
