/*
 * Computes a 16-bit CRC one byte at a time, high bit first, from a table for the polynomial 0x1021
 * that the constexpr constructor fills at compile time.
 */
#include "stringkvx.h"

namespace {

struct Crc16Table
{
    uint16_t entry[256];
    constexpr Crc16Table() : entry()
    {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = (uint16_t)(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (uint16_t)((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            entry[i] = crc;
        }
    }
};

constexpr Crc16Table table;

}  // namespace

// Passing an earlier result as initial continues the checksum over the next block; a length of 0
// returns initial unchanged.
uint16_t Crc16(uint16_t initial, const void* bytes, unsigned length)
{
    const unsigned char* p = (const unsigned char*)bytes;
    uint16_t crc = initial;
    for (unsigned i = 0; i < length; ++i)
        crc = (uint16_t)(table.entry[((crc >> 8) ^ p[i]) & 0xFF] ^ (crc << 8));
    return crc;
}
