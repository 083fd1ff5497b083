// What the native builds of the game world stand in for beside the shared
// service table (tests/support/native_services.cpp): the file helpers of the
// XML layer and the virtual file system (the fuzzers work on documents
// only) and the frame timer's clock.
#include <stdio.h>
#include <stdlib.h>

#include "frametimer.h"
#include "native_services.h"
#include "stringkvx.h"
#include "vfs.h"
#include "xml.h"

namespace {

// The level reader makes its documents through the table, as the program's
// does.
struct XmlFactory
{
    XmlFactory() { nativeServices.CreateXmlDocument = NewXmlDocument; }
} xmlFactory;

}  // namespace

XmlDocument* ReadXmlFile(const char* path, String* error)
{
    if (error)
        *error = String("ReadXmlFile: Cannot open file ") + path;
    return nullptr;
}

bool WriteXmlFile(XmlDocument*, const char*, String* error)
{
    if (error)
        *error = "WriteXmlFile: Cannot create temp file name, cant save cfg";
    return false;
}

char* VfsLoadFile(const char*) { return nullptr; }

unsigned VfsLastSize() { return 0; }

void VfsFreeFile(void*) {}

// The frame timer without its Windows clock: the fuzzers set m_last
// themselves.
FrameTimer::FrameTimer(Clock clock)
    : m_now(0), m_last(0), m_frameTime(0), m_fps(0.0f), m_frameCount(0), m_windowFrames(0), m_windowStart(0),
      m_seconds(0.0), m_clock(clock)
{
}
