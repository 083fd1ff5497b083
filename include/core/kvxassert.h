// Run-time checks of programming errors.
//
// KVX_ASSERT stays active in every build type: a failed check names the
// expression, the file and the line and ends the program through the C
// run-time assertion (test programs route its report to stderr).
#pragma once

#include <assert.h>

#define KVX_ASSERT(expr) ((expr) ? (void)0 : _assert(#expr, __FILE__, __LINE__))
