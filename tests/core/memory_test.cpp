/*
 * Checks how the core services' heap and the global operator new and delete treat null, oversized,
 * over-aligned and array requests.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdint.h>

#include "coreservices.h"

TEST(CoreServices, HeapOperations)
{
    ASSERT_NE(coreServices, nullptr);
    void* p = coreServices->Alloc(100);
    ASSERT_NE(p, nullptr);
    coreServices->Free(p);
    coreServices->Free(nullptr);
    EXPECT_EQ(coreServices->m_timer, nullptr);
}

TEST(CoreServices, OperatorNewRefusesSizesAboveThirtyTwoBits)
{
    // Cut to 32 bits, this size would become 16, and a far too small block would come back as if
    // the request had succeeded.
    size_t huge = (size_t)0x100000000ull + 16;
    void* p = operator new(huge, std::nothrow);
    EXPECT_EQ(p, nullptr);
    char* a = new (std::nothrow) char[huge];
    EXPECT_EQ(a, nullptr);
    bool threw = false;
    try {
        void* q = operator new(huge);
        operator delete(q);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    EXPECT_TRUE(threw);
}

TEST(CoreServices, AlignedAndArrayForms)
{
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* w = new Wide[3];
    EXPECT_EQ((uintptr_t)w % 64, 0u);
    delete[] w;
    int* i = new int(5);
    EXPECT_EQ(*i, 5);
    delete i;
}
