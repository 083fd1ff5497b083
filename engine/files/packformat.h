// Decoding of the pack file's directory and entries, free of Win32 so that
// the native fuzzers build it too. All integers are little-endian and read
// byte by byte; every offset and size is checked in 64-bit arithmetic.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

static const unsigned PACK_HEADER_SIZE = 256;
static const unsigned PACK_RECORD_SIZE = 22;
static const unsigned PACK_NAME_MAX = 255;      // characters, without the zero
static const unsigned PACK_MIN_NAME_READ = 14;  // bytes that must follow a name offset
// No valid entry takes fewer bytes (record, empty name, smallest zlib stream
// is more); bounds the entry count of a file of a given size.
static const unsigned PACK_MIN_ENTRY_BYTES = 24;
// deflate cannot expand by more than this factor: a larger unpacked size is
// refused before anything is allocated.
static const unsigned PACK_MAX_RATIO = 1032;

uint32_t ReadLe32(const uint8_t* p);
uint16_t ReadLe16(const uint8_t* p);

// Random access to the pack's bytes: the number of bytes read at offset,
// fewer than count at the end of the file or when the read fails.
class PackReader
{
public:
    virtual size_t ReadAt(uint64_t offset, void* dst, size_t count) = 0;

protected:
    ~PackReader() {}
};

class PackMemoryReader : public PackReader
{
public:
    PackMemoryReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    size_t ReadAt(uint64_t offset, void* dst, size_t count) override;

private:
    const uint8_t* m_bytes;
    size_t m_size;
};

struct PackRecord
{
    uint32_t nameOffset;
    uint32_t nextOffset;
    uint32_t unpackedSize;
    uint32_t packedSize;
};

struct PackEntry
{
    char* name;           // zero-terminated heap copy, owned by the directory
    uint64_t dataOffset;  // record offset + 22 + name length + 1
    uint32_t nextOffset;
    uint32_t unpackedSize;
    uint32_t packedSize;
};

struct PackDirectory
{
    PackEntry* entries;
    uint32_t count;
};

// The 22-byte record at bytes.
PackRecord PackDecodeRecord(const uint8_t* bytes);
// The length (0..255) of the zero-terminated name at the start of the
// available bytes; -1 when fewer than 14 bytes are available or no zero ends
// the name within its 256 bytes (a longer name is refused, never cut).
int PackDecodeName(const uint8_t* bytes, size_t available);

// Reads the header and walks the chain of entry records. False (with nothing
// held) on a short header, record or name read, an unterminated name, a
// record inside the header (a chain that ended early points at offset 0), or
// an entry count that cannot fit in fileSize bytes; a count of 0 gives an
// empty directory.
bool PackReadDirectory(PackReader& reader, uint64_t fileSize, PackDirectory* out);
void PackFreeDirectory(PackDirectory* dir);

// Index of the first entry whose name equals name without regard to ASCII
// case; -1 when none.
long long PackFindEntry(const PackDirectory& dir, const char* name);
bool PackNameEqual(const char* a, const char* b);

// True when the entry's data lies inside a file of fileSize bytes and its
// unpacked size is one that inflate can produce and a 32-bit buffer of
// unpacked + 2 bytes can hold.
bool PackEntryFits(const PackEntry& entry, uint64_t fileSize);

// One z_stream reused with inflateReset across entries.
struct PackInflater
{
    z_stream stream;
    bool ready;
};

void PackInflaterInit(PackInflater* inflater);
void PackInflaterEnd(PackInflater* inflater);
// Inflates one zlib stream; true only when it ends and gives exactly dstSize
// bytes. dst must not be null even for dstSize 0.
bool PackInflate(PackInflater* inflater, const uint8_t* src, uint32_t srcSize, uint8_t* dst, uint32_t dstSize);
