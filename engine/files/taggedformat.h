// Decoding of the tagged chunk file's header and directory, free of Win32 so
// that the native fuzzers build it too. Integers are little-endian, read
// byte by byte; every offset and size is checked in 64-bit arithmetic.
#pragma once

#include <stddef.h>
#include <stdint.h>

static const unsigned TAGGED_HEADER_SIZE = 12;
static const unsigned TAGGED_RECORD_SIZE = 16;
static const unsigned TAGGED_NAME_SIZE = 30;  // bytes of chunk 0xF001
static const unsigned TAGGED_NAME_MAX = 29;   // characters of the format name
static const unsigned TAGGED_MAGIC_SIZE = 7;
extern const uint8_t TAGGED_MAGIC[TAGGED_MAGIC_SIZE];

struct TaggedRecord
{
    uint32_t id;
    uint32_t size;
    uint32_t offset;
    uint32_t crc;
};

struct TaggedInfo
{
    uint32_t count;  // directory records
    bool hasName;
    char name[TAGGED_NAME_MAX + 1];  // from the first 0xF001, zero-terminated
    bool hasVersion;
    uint32_t version;  // from the first 0xF002 of at least 4 bytes
};

// Checks a whole file image: 3 when shorter than 12 bytes or the magic is
// wrong, 4 when the directory or any chunk lies beyond the end, 3 when
// requireNamed and 0xF001 or a 4-byte 0xF002 is missing; else 0 with info
// filled. The record decoder may be used for index < info.count afterwards.
int TaggedParse(const uint8_t* bytes, uint64_t size, bool requireNamed, TaggedInfo* info);
// Record index of a checked directory.
TaggedRecord TaggedDecodeRecord(const uint8_t* bytes, uint32_t index);
// The format name held in the first min(size, 30) bytes of chunk data: the
// bytes up to the first zero, at most 29 characters.
void TaggedDecodeName(const uint8_t* data, uint32_t size, char out[TAGGED_NAME_MAX + 1]);

void WriteLe32(uint8_t* p, uint32_t value);
