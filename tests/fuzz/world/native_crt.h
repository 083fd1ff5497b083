// Forced include of the native builds of the game world: the C run-time
// pieces that MinGW declares and glibc does not.
#pragma once
#include <stdarg.h>
#include <stdio.h>

#include "../xml/native_assert.h"

// The length a format would produce (Microsoft's C run-time call).
static inline int _vscprintf(const char* fmt, va_list args) { return vsnprintf(nullptr, 0, fmt, args); }
