// Forced include of the native console build: the MinGW run-time calls of
// the engine's strings (see tests/fuzz/gui/native_prelude.h) and the
// console's caseless comparison, in their C library form.
#pragma once
#include "../gui/native_prelude.h"
#ifdef __cplusplus
#include <strings.h>
inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
#endif
