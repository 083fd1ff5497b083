// libFuzzer target: the input is a whole pack file; every entry that passes
// the size checks is inflated as the file system does, twice through one
// reused inflater, into a buffer of exactly unpacked + 2 bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "packformat.h"

static void InflateEntry(PackInflater* inflater, const uint8_t* data, size_t size, const PackEntry& e)
{
    if (!PackEntryFits(e, size))
        return;
    uint8_t* out = (uint8_t*)malloc((size_t)e.unpackedSize + 2);
    if (!out)
        return;
    out[e.unpackedSize] = 0;
    out[e.unpackedSize + 1] = 0;
    bool first = PackInflate(inflater, data + e.dataOffset, e.packedSize, out, e.unpackedSize);
    bool second = PackInflate(inflater, data + e.dataOffset, e.packedSize, out, e.unpackedSize);
    if (first != second || out[e.unpackedSize] != 0 || out[e.unpackedSize + 1] != 0)
        __builtin_trap();
    free(out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackMemoryReader reader(data, size);
    PackDirectory dir;
    PackInflater inflater;
    PackInflaterInit(&inflater);
    if (PackReadDirectory(reader, size, &dir)) {
        for (uint32_t i = 0; i < dir.count; ++i)
            InflateEntry(&inflater, data, size, dir.entries[i]);
        PackFreeDirectory(&dir);
    } else if (size >= 4) {
        // Not a pack: the first 4 bytes are an unpacked size, the rest one
        // entry's packed data.
        PackEntry e = {nullptr, 4, 0, ReadLe32(data), (uint32_t)(size - 4)};
        InflateEntry(&inflater, data, size, e);
    }
    PackInflaterEnd(&inflater);
    return 0;
}
