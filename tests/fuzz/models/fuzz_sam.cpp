// libFuzzer target of the SAM chunk decoder. The input is split into the
// four chunks the decoder reads: each is a 32-bit little-endian length and
// that many bytes (a missing chunk when the input ends first or the length
// is 0xFFFFFFFF).
#include <stddef.h>
#include <stdint.h>

#include "samformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SamChunk chunks[6] = {};
    static const int ids[] = {1, 2, 3, 5};
    size_t at = 0;
    for (int id : ids) {
        if (size - at < 4)
            break;
        uint32_t length = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                          uint32_t(data[at + 3]) << 24;
        at += 4;
        if (length == 0xFFFFFFFFu)
            continue;
        if (length > size - at)
            length = uint32_t(size - at);
        chunks[id].data = data + at;
        chunks[id].size = length;
        at += length;
    }
    SamData out;
    if (SamDecode(chunks, &out) == SAM_OK)
        SamFree(&out);
    return 0;
}
