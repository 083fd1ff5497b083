// The base of the engine's reference-counted interface objects (XML
// documents, nodes and ini files, the render device, the input module).
//
// The count starts at 1. Release drops one reference (and releases the
// owner once, when there is one) and destroys the object at 0; AddRef adds
// to the owner first. Memory goes back through the program's heap.
#pragma once

#include <stdint.h>

class RefInterface
{
public:
    RefInterface() : m_refCount(1), m_owner(nullptr) {}

    virtual void Release()
    {
        --m_refCount;
        if (m_owner)
            m_owner->Release();
        if (m_refCount <= 0)
            delete this;
    }
    virtual void AddRef()
    {
        if (m_owner)
            m_owner->AddRef();
        ++m_refCount;
    }
    // Passed on to the owner; 0 without one.
    virtual intptr_t Query(intptr_t argument) { return m_owner ? m_owner->Query(argument) : 0; }

    int RefCount() const { return m_refCount; }

protected:
    virtual ~RefInterface() {}

    int m_refCount;
    RefInterface* m_owner;

private:
    RefInterface(const RefInterface&) = delete;
    RefInterface& operator=(const RefInterface&) = delete;
};
