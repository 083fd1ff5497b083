// Run-time binding of bass.dll for programs that load the library from their
// own folder instead of linking its import library. A caller lists the calls
// it needs in a table of its own and binds them once; without the DLL, or
// without one of the calls, the table is null and every caller fails alike.
#pragma once

#include <windows.h>

// bass.dll beside the program, loaded on first use; null when missing.
inline HMODULE BassLibrary()
{
    static HMODULE dll = LoadLibraryA("bass.dll");
    return dll;
}

// One call of bass.dll into out; false when the DLL or the call is missing.
template <typename F>
bool BindBassCall(const char* name, F* out)
{
    HMODULE dll = BassLibrary();
    *out = dll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
    return *out != nullptr;
}

// The caller's table, bound once by bindAll; null when any call is missing.
template <class Table>
const Table* BindBassTable(bool (*bindAll)(Table&))
{
    static Table table;
    static const bool bound = BassLibrary() && bindAll(table);
    return bound ? &table : nullptr;
}
