// What the native builds of the game world stand in for: the engine's heap
// table and log,
// the file helpers of the XML layer and the virtual file system (the
// fuzzers work on documents only) and the C run-time's assertion report.
#include <stdio.h>
#include <stdlib.h>

#include "coreservices.h"
#include "frametimer.h"
#include "stringkvx.h"
#include "vfs.h"
#include "xml.h"

namespace {

void* NativeAlloc(unsigned size) { return malloc(size ? size : 1); }

void NativeFree(void* block) { free(block); }

CoreServices services = {NativeAlloc, NativeFree, nullptr, nullptr, NewXmlDocument, nullptr};

}  // namespace

// The heap of the C library in place of the engine's table.
CoreServices* coreServices = &services;

void LogLine(const char* fmt, ...) { (void)fmt; }

extern "C" void _assert(const char* expression, const char* file, int line)
{
    fprintf(stderr, "assertion %s at %s:%d\n", expression, file, line);
    abort();
}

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
