// The service table through which the program allocates and frees memory,
// reports failed assertions, makes XML objects and reaches the frame clock.
//
// The table is a record of operations followed by one pointer; the global
// pointer coreServices reaches it from every subsystem. Until the engine
// core object installs its own table, coreServices points at a default one
// whose Alloc/Free go to the C run-time heap, so allocation works during
// static start-up and exit in any order.
#pragma once

#include <stddef.h>

class String;
class XmlIni;
class XmlDocument;
class FrameTimer;

struct CoreServices
{
    // At least size bytes from the C run-time heap; null when exhausted.
    void* (*Alloc)(unsigned size);
    // Returns a block to the heap; null is ignored.
    void (*Free)(void* block);
    // The assertion hook: reports file and expression and does not return,
    // except on a thread other than the main one when the hook hands the
    // report to the main thread: the caller then ends its own work.
    void (*Assert)(const String& file, const String& expression);
    // A new, empty object with reference count 1; null when memory runs out.
    // Null entries in the default table: the engine core object's table has
    // the XML layer's factories.
    XmlIni* (*CreateXmlIni)();
    XmlDocument* (*CreateXmlDocument)();
    // The Application's frame timer; null until the Application stores it.
    FrameTimer* m_timer;
};

extern CoreServices* coreServices;

// The stateless heap operations behind the table (and behind the global
// operator new and delete).
void* CoreAlloc(unsigned size);
void CoreFree(void* block);
// The default assertion hook: writes both texts to stderr and aborts.
void CoreDefaultAssert(const String& file, const String& expression);
// The default table: heap operations and the default assertion hook, no XML
// factories and no timer.
CoreServices* DefaultCoreServices();
