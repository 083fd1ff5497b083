// HashMap: a two-level table addressed by a 16-bit key.
//
// The high byte of the key picks one of 256 pages, the low byte a slot in
// it. Pages are allocated through CoreServices on first use and live as
// long as the map. Keys are not stored: two texts with the same CRC-16
// share one slot, and the later Set wins. Used by the main thread only.
#pragma once

#include <new>
#include <stdint.h>
#include <string.h>

#include "coreservices.h"
#include "kvxassert.h"
#include "stringkvx.h"

template <class V>
class HashMap
{
public:
    HashMap() { memset(m_pages, 0, sizeof(m_pages)); }
    ~HashMap()
    {
        for (Page*& page : m_pages) {
            if (!page)
                continue;
            for (Slot& slot : page->slots)
                slot.~Slot();
            coreServices->Free(page);
            page = nullptr;
        }
    }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Stores value under key and marks the slot used.
    void Set(uint16_t key, const V& value)
    {
        Slot& slot = SlotFor(key);
        slot.value = value;
        slot.used = 1;
    }
    void Set(const String& keyText, const V& value) { Set(TextKey(keyText), value); }

    // Copies the value out; false when the key was never set.
    bool Get(uint16_t key, V& value) const
    {
        const Page* page = m_pages[key >> 8];
        if (!page || !page->slots[key & 0xFF].used)
            return false;
        value = page->slots[key & 0xFF].value;
        return true;
    }
    bool Get(const String& keyText, V& value) const { return Get(TextKey(keyText), value); }

private:
    struct Slot
    {
        V value{};
        uint8_t used = 0;
    };
    struct Page
    {
        Slot slots[256];
    };

    Slot& SlotFor(uint16_t key)
    {
        Page*& page = m_pages[key >> 8];
        if (!page) {
            void* memory = coreServices->Alloc(sizeof(Page));
            if (!memory)
                _assert("0", __FILE__, __LINE__);
            memset(memory, 0, sizeof(Page));
            page = new (memory) Page;
        }
        return page->slots[key & 0xFF];
    }

    Page* m_pages[256];
};
