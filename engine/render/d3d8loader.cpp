// Run-time binding of d3d8.dll.
#include "d3d8loader.h"

#include <windows.h>

#include "stringkvx.h"

// Creates the Direct3D 8 object through an entry point looked up at run time. A function set
// beforehand takes precedence, and d3d8.dll is then not loaded for the call; a failure gives null,
// after a log line when there is a log.
static Direct3DCreate8Function replacement = nullptr;

void SetDirect3DCreate8(Direct3DCreate8Function function) { replacement = function; }

static Direct3DCreate8Function LoadFromDll(LogCallback log)
{
    // The module is never unloaded. A failed load leaves the handle null, so the next call tries
    // again.
    static HMODULE module = nullptr;
    if (!module)
        module = LoadLibraryA("d3d8.dll");
    if (!module) {
        if (log)
            log(String::format("cannot load d3d8.dll (LoadLibrary error %lu)", GetLastError()));
        return nullptr;
    }
    FARPROC address = GetProcAddress(module, "Direct3DCreate8");
    if (!address) {
        if (log)
            log(String::format("d3d8.dll has no Direct3DCreate8 (GetProcAddress error %lu)", GetLastError()));
        return nullptr;
    }
    return reinterpret_cast<Direct3DCreate8Function>(reinterpret_cast<void*>(address));
}

IDirect3D8* CreateDirect3D8(UINT sdkVersion, LogCallback log)
{
    Direct3DCreate8Function create = replacement ? replacement : LoadFromDll(log);
    if (!create)
        return nullptr;
    IDirect3D8* d3d = create(sdkVersion);
    if (!d3d && log)
        log(String::format("Direct3DCreate8(%u) failed", sdkVersion));
    return d3d;
}
