// Replacing one imported function of a loaded module, for the host's
// test seams (a settable clock, a failing sound start).
#pragma once

#include <windows.h>

// Points `module`'s import of `function` from `dll` (name compared without
// case) at `replacement`. The previous target, or NULL (with one line on
// stderr) when the module does not import it.
void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement);
