// Pack directory and entry decoding over plain bytes.
#include "packformat.h"

#include <string.h>

#include "coreservices.h"

// Turns the raw bytes of a pack into a directory in memory and inflates entry data.
// PackReadDirectory takes the first record offset and the count from the header, then has
// ReadEntry follow the chain, each record giving the offset of the next. PackFindEntry searches
// the result by name, and PackEntryFits checks an entry's sizes against the file before its data
// is used. The directory owns its array and names until PackFreeDirectory. A PackInflater must go
// through PackInflaterInit before its first use and PackInflaterEnd after its last.
uint32_t ReadLe32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t ReadLe16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

size_t PackMemoryReader::ReadAt(uint64_t offset, void* dst, size_t count)
{
    // Must come before the subtraction, which would wrap for an offset past the end. With 100
    // bytes, reading 20 at offset 90 gives 10.
    if (offset >= m_size)
        return 0;
    uint64_t left = m_size - offset;
    size_t n = count < left ? count : (size_t)left;
    memcpy(dst, m_bytes + offset, n);
    return n;
}

// Bytes 4 to 7 and 20 to 21 of the record are not decoded.
PackRecord PackDecodeRecord(const uint8_t* bytes)
{
    PackRecord r;
    r.nameOffset = ReadLe32(bytes + 0);
    r.nextOffset = ReadLe32(bytes + 8);
    r.unpackedSize = ReadLe32(bytes + 12);
    r.packedSize = ReadLe32(bytes + 16);
    return r;
}

int PackDecodeName(const uint8_t* bytes, size_t available)
{
    if (available < PACK_MIN_NAME_READ)
        return -1;
    size_t limit = available < PACK_NAME_MAX + 1 ? available : PACK_NAME_MAX + 1;
    const void* zero = memchr(bytes, 0, limit);
    if (!zero)
        return -1;
    return (int)((const uint8_t*)zero - bytes);
}

void PackFreeDirectory(PackDirectory* dir)
{
    if (dir->entries) {
        // Frees exactly count names, so count must cover only entries that were filled in.
        for (uint32_t i = 0; i < dir->count; ++i)
            coreServices->Free(dir->entries[i].name);
        coreServices->Free(dir->entries);
    }
    dir->entries = nullptr;
    dir->count = 0;
}

// Reads the record at recordOffset and the name it points to into entry.
static bool ReadEntry(PackReader& reader, uint64_t recordOffset, PackEntry* entry)
{
    uint8_t record[PACK_RECORD_SIZE];
    if (recordOffset < PACK_HEADER_SIZE)
        return false;
    if (reader.ReadAt(recordOffset, record, sizeof record) != sizeof record)
        return false;
    PackRecord r = PackDecodeRecord(record);
    uint8_t nameBytes[PACK_NAME_MAX + 1];
    // A short read is normal near the end of the file; PackDecodeName decides whether the bytes
    // obtained hold a whole name.
    size_t got = reader.ReadAt(r.nameOffset, nameBytes, sizeof nameBytes);
    int length = PackDecodeName(nameBytes, got);
    if (length < 0)
        return false;
    // The last step that can fail, so a false return leaves no name allocated.
    entry->name = (char*)coreServices->Alloc((unsigned)length + 1);
    if (!entry->name)
        return false;
    memcpy(entry->name, nameBytes, (size_t)length + 1);
    // A record at 256 with the 5-letter name "a.txt" puts the data at 256 + 22 + 5 + 1 = 284.
    entry->dataOffset = recordOffset + PACK_RECORD_SIZE + (uint64_t)length + 1;
    entry->nextOffset = r.nextOffset;
    entry->unpackedSize = r.unpackedSize;
    entry->packedSize = r.packedSize;
    return true;
}

bool PackReadDirectory(PackReader& reader, uint64_t fileSize, PackDirectory* out)
{
    out->entries = nullptr;
    out->count = 0;
    uint8_t header[PACK_HEADER_SIZE];
    if (reader.ReadAt(0, header, sizeof header) != sizeof header)
        return false;
    uint32_t first = ReadLe32(header + 34);
    uint32_t count = ReadLe32(header + 38);
    if (count == 0)
        return true;
    // Refuses an absurd count before allocating: 1000 entries need a file of at least 24000 bytes.
    if ((uint64_t)count * PACK_MIN_ENTRY_BYTES > fileSize)
        return false;
    uint64_t bytes = (uint64_t)count * sizeof(PackEntry);
    if (bytes > 0xFFFFFFFFu)
        return false;
    PackEntry* entries = (PackEntry*)coreServices->Alloc((unsigned)bytes);
    if (!entries)
        return false;
    memset(entries, 0, (size_t)bytes);
    out->entries = entries;
    uint64_t recordOffset = first;
    // The count bounds the walk, so a chain that loops back on itself still ends. The last entry's
    // nextOffset is not followed.
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadEntry(reader, recordOffset, &entries[i])) {
            // Entry i holds no name, so only the i entries before it are released.
            out->count = i;
            PackFreeDirectory(out);
            return false;
        }
        out->count = i + 1;
        recordOffset = entries[i].nextOffset;
    }
    return true;
}

// Folds only A to Z; bytes above 127 must match exactly.
bool PackNameEqual(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

// The wide return type holds every 32-bit index as well as -1.
long long PackFindEntry(const PackDirectory& dir, const char* name)
{
    for (uint32_t i = 0; i < dir.count; ++i)
        if (PackNameEqual(dir.entries[i].name, name))
            return i;
    return -1;
}

bool PackEntryFits(const PackEntry& entry, uint64_t fileSize)
{
    // The first test keeps the subtraction from wrapping. In a file of 1000 bytes, data at 900 may
    // take 100 packed bytes but not 101.
    if (entry.dataOffset > fileSize || entry.packedSize > fileSize - entry.dataOffset)
        return false;
    if ((uint64_t)entry.unpackedSize + 2 > 0xFFFFFFFFull)
        return false;
    // 10 packed bytes allow at most 10320 unpacked ones.
    return (uint64_t)entry.unpackedSize <= (uint64_t)entry.packedSize * PACK_MAX_RATIO;
}

// Does not call zlib; the first PackInflate sets the stream up.
void PackInflaterInit(PackInflater* inflater)
{
    memset(&inflater->stream, 0, sizeof inflater->stream);
    inflater->ready = false;
}

void PackInflaterEnd(PackInflater* inflater)
{
    if (inflater->ready)
        inflateEnd(&inflater->stream);
    inflater->ready = false;
}

bool PackInflate(PackInflater* inflater, const uint8_t* src, uint32_t srcSize, uint8_t* dst, uint32_t dstSize)
{
    z_stream* s = &inflater->stream;
    if (!inflater->ready) {
        // Zeroed allocator fields make zlib use its own default allocator. If inflateInit fails,
        // ready stays false and the next call starts afresh.
        memset(s, 0, sizeof *s);
        if (inflateInit(s) != Z_OK)
            return false;
        inflater->ready = true;
    } else if (inflateReset(s) != Z_OK) {
        return false;
    }
    s->next_in = (Bytef*)src;
    s->avail_in = srcSize;
    s->next_out = dst;
    s->avail_out = dstSize;
    // All input and output space is given at once, so a single call must finish. Output too large
    // for dst does not reach Z_STREAM_END, and output too small fails the total_out test.
    int result = inflate(s, Z_FINISH);
    return result == Z_STREAM_END && s->total_out == dstSize;
}
