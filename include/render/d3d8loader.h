// Shared by the modules that speak Direct3D 8 directly (the render device
// and the launcher's display enumeration); nothing above them includes it.
// Run-time binding of Direct3D 8: MinGW-w64 ships d3d8.h but no import
// library, so Direct3DCreate8 is taken from d3d8.dll when first needed.
// The same seam lets a test hand in its own IDirect3D8.
#pragma once

#include <d3d8.h>

#include "logcallback.h"

typedef IDirect3D8*(WINAPI* Direct3DCreate8Function)(UINT sdkVersion);

// A replacement for the function of d3d8.dll (null: use the DLL again).
void SetDirect3DCreate8(Direct3DCreate8Function function);

// The Direct3D object for sdkVersion, or null after one log line naming
// what was missing. The DLL stays loaded for the process's lifetime.
IDirect3D8* CreateDirect3D8(UINT sdkVersion, LogCallback log);
