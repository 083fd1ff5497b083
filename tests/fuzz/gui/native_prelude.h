// Forced include of the native build: the MinGW run-time calls that the
// engine's strings use, in their C library form.
#pragma once
#include "../xml/native_assert.h"
#ifdef __cplusplus
#include <stdarg.h>
#include <stdio.h>
inline int _vscprintf(const char* fmt, va_list args) { return vsnprintf(nullptr, 0, fmt, args); }
#endif
