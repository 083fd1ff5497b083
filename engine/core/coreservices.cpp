// The default service table and the program's global operator new/delete.
//
// The heap operations keep no state: every request goes straight to the C
// run-time heap, so they work before the engine core object is built and
// after it is destroyed.
#include "coreservices.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>

#include "stringkvx.h"

void* CoreAlloc(unsigned size) { return malloc(size ? size : 1); }

void CoreFree(void* block)
{
    if (block)
        free(block);
}

void CoreDefaultAssert(const String& file, const String& expression)
{
    fprintf(stderr, "Assertion failed at %s\nexpression %s\n", file.text(), expression.text());
    fflush(stderr);
    abort();
}

static CoreServices defaultServices = {CoreAlloc, CoreFree, CoreDefaultAssert, nullptr, nullptr, nullptr};

CoreServices* coreServices = &defaultServices;

CoreServices* DefaultCoreServices() { return &defaultServices; }

// operator new and delete in every form. Sizes that do not fit the table's
// 32-bit size are refused rather than truncated.
static void* HeapAllocate(size_t size)
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    return CoreAlloc((unsigned)size);
}

static void* HeapAllocateAligned(size_t size, size_t alignment)
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    return _aligned_malloc(size ? size : 1, alignment);
}

void* operator new(size_t size)
{
    void* p = HeapAllocate(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return HeapAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return HeapAllocate(size); }
void operator delete(void* p) noexcept { CoreFree(p); }
void operator delete[](void* p) noexcept { CoreFree(p); }
void operator delete(void* p, size_t) noexcept { CoreFree(p); }
void operator delete[](void* p, size_t) noexcept { CoreFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CoreFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CoreFree(p); }

void* operator new(size_t size, std::align_val_t al)
{
    void* p = HeapAllocateAligned(size, (size_t)al);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size, std::align_val_t al) { return operator new(size, al); }
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return HeapAllocateAligned(size, (size_t)al);
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return HeapAllocateAligned(size, (size_t)al);
}
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _aligned_free(p); }
