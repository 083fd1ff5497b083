// Writing pack files in exactly the layout the virtual file system reads
// (see include/vfs.h): a 256-byte header whose first entry record is at 256,
// then per entry the 22-byte record, the zero-terminated name and one zlib
// stream, entries back to back, the last record's next offset 0. When the
// last entry's name and data come to fewer than 14 bytes the file is padded
// with zeros, because the reader needs 14 bytes after every name offset.
// Free of Win32; used by the packtool program, the tests and the benchmark.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

struct PackInput
{
    const char* name;  // 1..255 characters
    const void* data;
    size_t size;  // below 4 GiB - 2
};

struct PackLayout
{
    uint64_t recordOffset;
    uint64_t dataOffset;
    uint32_t packedSize;
};

// Builds the whole pack image. level is zlib's compression level. layout,
// when given, receives where each entry went (tests patch fixtures with it).
// False when a name or size is out of range, compression fails or the image
// would pass 4 GiB.
bool PackBuildImage(const PackInput* entries, size_t count, int level, std::vector<uint8_t>* image,
                    std::vector<PackLayout>* layout = nullptr);
// Writes bytes to path (replacing it); false when the file cannot be written
// completely.
bool PackWriteFile(const char* path, const std::vector<uint8_t>& bytes);
