// The service table of the native builds: the decoders and the world
// allocate through coreServices, which here goes straight to the C heap.
#include "native_services.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

void* NativeAlloc(unsigned size) { return malloc(size ? size : 1); }

void NativeFree(void* block) { free(block); }

}  // namespace

CoreServices nativeServices = {NativeAlloc, NativeFree, nullptr, nullptr, nullptr, nullptr};

CoreServices* coreServices = &nativeServices;

// The engine's log (include/files/logfile.h): nothing is written.
void LogLine(const char* fmt, ...) { (void)fmt; }

extern "C" void _assert(const char* expression, const char* file, int line)
{
    fprintf(stderr, "assertion %s at %s:%d\n", expression, file, line);
    abort();
}
