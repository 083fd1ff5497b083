// Import-table patching of a module loaded in this process.
#include "importpatch.h"

#include <stdio.h>
#include <string.h>

namespace {

// Walks the import descriptors of the mapped image, one per DLL entry. A descriptor's name and
// address tables run in parallel, so the position of the matching name gives the slot to patch.
void** FindImportSlot(HMODULE module, const char* dll, const char* function)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    IMAGE_DOS_HEADER* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    IMAGE_NT_HEADERS* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Without this check the DOS header at base + 0 would be read as descriptors.
    if (directory.VirtualAddress == 0)
        return nullptr;
    auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; import->Name; ++import) {
        if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dll) != 0)
            continue;
        // The loader overwrites FirstThunk with resolved addresses, so the names are taken from
        // OriginalFirstThunk when present.
        DWORD namesRva = import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesRva);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name, and its value is no offset to follow.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace

void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement)
{
    void** slot = module ? FindImportSlot(module, dll, function) : nullptr;
    if (!slot) {
        fprintf(stderr, "tonehost: no import of %s!%s to replace\n", dll, function);
        return nullptr;
    }
    DWORD oldProtect = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtect)) {
        fprintf(stderr, "tonehost: VirtualProtect failed (error %lu)\n", GetLastError());
        return nullptr;
    }
    // Read before the overwrite, so the caller can later restore it with another PatchImport call.
    void* previous = *slot;
    *slot = replacement;
    // VirtualProtect needs a valid pointer for the old protection, hence the reused variable.
    VirtualProtect(slot, sizeof(void*), oldProtect, &oldProtect);
    return previous;
}
