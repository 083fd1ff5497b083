// Tagged chunk file header and directory decoding over plain bytes.
#include "taggedformat.h"

#include <string.h>

// Checks and decodes the header and directory of a tagged chunk file held in memory. TaggedParse
// is the gate: it verifies the magic, the directory size and each chunk's range, and picks out the
// name and version. TaggedDecodeRecord checks nothing itself, so its index must be below a count
// that TaggedParse has accepted.
const uint8_t TAGGED_MAGIC[TAGGED_MAGIC_SIZE] = {'e', 'c', 'b', 'n', 't', ',', 't'};

enum : uint32_t
{
    CHUNK_NAME = 0xF001,
    CHUNK_VERSION = 0xF002
};

static uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void WriteLe32(uint8_t* p, uint32_t value)
{
    p[0] = (uint8_t)value;
    p[1] = (uint8_t)(value >> 8);
    p[2] = (uint8_t)(value >> 16);
    p[3] = (uint8_t)(value >> 24);
}

TaggedRecord TaggedDecodeRecord(const uint8_t* bytes, uint32_t index)
{
    // Widened to 64 bits so that a large index cannot wrap the product.
    const uint8_t* p = bytes + TAGGED_HEADER_SIZE + (uint64_t)index * TAGGED_RECORD_SIZE;
    return TaggedRecord{Le32(p), Le32(p + 4), Le32(p + 8), Le32(p + 12)};
}

// The stored name needs no zero: 3 bytes "abc" give "abc" with one added. Longer names are cut at
// TAGGED_NAME_MAX.
void TaggedDecodeName(const uint8_t* data, uint32_t size, char out[TAGGED_NAME_MAX + 1])
{
    uint32_t limit = size < TAGGED_NAME_MAX ? size : TAGGED_NAME_MAX;
    uint32_t n = 0;
    while (n < limit && data[n])
        ++n;
    memcpy(out, data, n);
    out[n] = 0;
}

int TaggedParse(const uint8_t* bytes, uint64_t size, bool requireNamed, TaggedInfo* info)
{
    memset(info, 0, sizeof *info);
    if (size < TAGGED_HEADER_SIZE || memcmp(bytes, TAGGED_MAGIC, TAGGED_MAGIC_SIZE) != 0)
        return 3;
    uint32_t count = Le32(bytes + 8);
    if (TAGGED_HEADER_SIZE + (uint64_t)count * TAGGED_RECORD_SIZE > size)
        return 4;
    for (uint32_t i = 0; i < count; ++i) {
        TaggedRecord r = TaggedDecodeRecord(bytes, i);
        // In 32 bits, offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and pass.
        if ((uint64_t)r.offset + r.size > size)
            return 4;
        // The first name chunk wins. A version chunk under 4 bytes is passed over, so a later one
        // can still supply the version.
        if (r.id == CHUNK_NAME && !info->hasName) {
            TaggedDecodeName(bytes + r.offset, r.size, info->name);
            info->hasName = true;
        } else if (r.id == CHUNK_VERSION && !info->hasVersion && r.size >= 4) {
            info->version = Le32(bytes + r.offset);
            info->hasVersion = true;
        }
    }
    if (requireNamed && (!info->hasName || !info->hasVersion))
        return 3;
    // Set only on success; after a failure the count stays 0.
    info->count = count;
    return 0;
}
