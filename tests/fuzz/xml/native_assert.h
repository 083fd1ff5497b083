// Forced include of the native builds: the engine's KVX_ASSERT reports
// through the C run-time's _assert, which MinGW declares and glibc does not.
#pragma once
#ifdef __cplusplus
extern "C"
#endif
    void
    _assert(const char* expression, const char* file, int line);
