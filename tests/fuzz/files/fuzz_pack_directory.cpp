// libFuzzer target: the input is a whole pack file. The directory walk must
// stay inside the input and every accepted entry must be checkable.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "packformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackMemoryReader reader(data, size);
    PackDirectory dir;
    if (!PackReadDirectory(reader, size, &dir))
        return 0;
    for (uint32_t i = 0; i < dir.count; ++i) {
        const PackEntry& e = dir.entries[i];
        if (strlen(e.name) > PACK_NAME_MAX)
            __builtin_trap();
        if (PackEntryFits(e, size) && e.dataOffset + e.packedSize > size)
            __builtin_trap();
        if (PackFindEntry(dir, e.name) > (long long)i)
            __builtin_trap();
    }
    PackFreeDirectory(&dir);
    return 0;
}
