// The pack image builder.
#include "packwriter.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

namespace {

const size_t HEADER_SIZE = 256;
const size_t RECORD_SIZE = 22;
const size_t NAME_MAX_LENGTH = 255;
const size_t MIN_NAME_READ = 14;

// Overwrites four bytes that already exist; it does not grow the vector, so out must reach at
// least at + 4.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = (uint8_t)value;
    out[at + 1] = (uint8_t)(value >> 8);
    out[at + 2] = (uint8_t)(value >> 16);
    out[at + 3] = (uint8_t)(value >> 24);
}

bool Compress(const PackInput& entry, int level, std::vector<uint8_t>& packed)
{
    // compressBound gives the worst-case size, so the buffer cannot be too small; it is cut to the
    // real length afterwards.
    uLong bound = compressBound((uLong)entry.size);
    packed.resize(bound);
    uLongf packedSize = bound;
    // An empty entry may come with a null data pointer, so zlib gets this dummy address with
    // length 0 and still produces a complete stream.
    static const uint8_t none = 0;
    const Bytef* source = entry.size ? (const Bytef*)entry.data : &none;
    if (compress2(packed.data(), &packedSize, source, (uLong)entry.size, level) != Z_OK)
        return false;
    packed.resize(packedSize);
    return true;
}

// Appends one entry at the end of image; next offset is patched later.
bool AppendEntry(const PackInput& entry, int level, std::vector<uint8_t>& image, PackLayout* where)
{
    size_t nameLength = entry.name ? strlen(entry.name) : 0;
    if (nameLength == 0 || nameLength > NAME_MAX_LENGTH || (uint64_t)entry.size + 2 > 0xFFFFFFFFull)
        return false;
    std::vector<uint8_t> packed;
    if (!Compress(entry, level, packed))
        return false;
    size_t record = image.size();
    // Summed in 64 bits and checked before image is touched, so an entry rejected here leaves the
    // image as it was.
    uint64_t end = (uint64_t)record + RECORD_SIZE + nameLength + 1 + packed.size();
    if (end > 0xFFFFFFFFull)
        return false;
    // The zero fill also sets the next offset at +8, which stays 0 in the last record.
    image.resize(record + RECORD_SIZE, 0);
    // The name follows the record directly: for the first record at 256 it starts at 278, and a
    // five-letter name puts the data at 284.
    PutLe32(image, record + 0, (uint32_t)(record + RECORD_SIZE));
    PutLe32(image, record + 12, (uint32_t)entry.size);
    PutLe32(image, record + 16, (uint32_t)packed.size());
    image.insert(image.end(), entry.name, entry.name + nameLength + 1);
    where->recordOffset = record;
    where->dataOffset = image.size();
    where->packedSize = (uint32_t)packed.size();
    image.insert(image.end(), packed.begin(), packed.end());
    return true;
}

}  // namespace

// On false the image may hold a partial build, while layout is left unchanged.
bool PackBuildImage(const PackInput* entries, size_t count, int level, std::vector<uint8_t>* image,
                    std::vector<PackLayout>* layout)
{
    if (count > 0xFFFFFFFFull)
        return false;
    std::vector<uint8_t>& out = *image;
    out.assign(HEADER_SIZE, 0);
    static const char label[] = "BrineDelver pack";
    memcpy(&out[42], label, sizeof label);
    PutLe32(out, 34, (uint32_t)HEADER_SIZE);
    PutLe32(out, 38, (uint32_t)count);
    std::vector<PackLayout> where(count);
    for (size_t i = 0; i < count; ++i) {
        if (!AppendEntry(entries[i], level, out, &where[i]))
            return false;
        // An entry's offset is known only once it has been appended, so the link is written into
        // the record before it.
        if (i > 0)
            PutLe32(out, (size_t)where[i - 1].recordOffset + 8, (uint32_t)where[i].recordOffset);
    }
    if (count > 0) {
        // A one-letter name with its terminator and an 8-byte stream make 10 bytes, so four zeros
        // are added.
        uint64_t tailStart = where[count - 1].recordOffset + RECORD_SIZE;
        if (out.size() - tailStart < MIN_NAME_READ)
            out.resize((size_t)tailStart + MIN_NAME_READ, 0);
    }
    if (out.size() > 0xFFFFFFFFull)
        return false;
    if (layout)
        *layout = where;
    return true;
}

bool PackWriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write; buffered bytes may fail only at this point, so its result
    // counts too.
    bool closed = fclose(file) == 0;
    return written && closed;
}
