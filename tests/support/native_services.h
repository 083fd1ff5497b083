// The engine core's services for the native (clang, sanitizer) builds of
// the fuzzers and checks, linked from native_services.cpp in place of the
// engine's own coreservices.cpp (which replaces the global heap operators
// the sanitizers need) and the log file: the service table over the C
// heap, a log that writes nothing, and the C run-time's assertion report
// (where the engine's KVX_ASSERT ends up), which aborts the run.
#pragma once

#include "coreservices.h"

// The table behind coreServices: Alloc and Free go straight to the C heap;
// no assertion hook, XML factories or timer until a build sets them.
extern CoreServices nativeServices;
