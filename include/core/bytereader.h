// Sequential little-endian reads over a byte buffer, for the decoders of
// the engine's file formats (models, particle systems). Free of Win32, so
// the native fuzzer builds take it as it is.
//
// Rules: every read is checked against the buffer in 64-bit arithmetic
// before a byte is touched; the first read that does not fit fails, and
// the reader then stays failed (ok is false) and every later read yields 0
// without moving. A decoder checks ok once after a run of reads.
#pragma once

#include <stdint.h>
#include <string.h>

struct ByteReader
{
    const uint8_t* bytes;
    uint64_t size;
    uint64_t pos;
    bool ok;

    // True while the reader has not failed and count more bytes remain.
    bool Has(uint64_t count) const { return ok && count <= size - pos; }
    // As Has, but a shortfall fails the reader.
    bool Need(uint64_t count)
    {
        if (!Has(count))
            ok = false;
        return ok;
    }
    uint8_t U8() { return Need(1) ? bytes[pos++] : 0; }
    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        uint16_t v = uint16_t(bytes[pos] | (bytes[pos + 1] << 8));
        pos += 2;
        return v;
    }
    int S16() { return int16_t(U16()); }
    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        uint32_t v = uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
                     uint32_t(bytes[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    // An IEEE single stored as its 32 bits.
    float F32()
    {
        uint32_t bits = U32();
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
    void Skip(uint64_t count)
    {
        if (Need(count))
            pos += count;
    }
};
