// Builds WAV images for the tests, byte by byte and little-endian: the one
// writer of the RIFF WAVE layout behind every test's sounds. Header only;
// it needs nothing but the C++ library.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace wavtest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Overwrites the 32-bit field at `at` (a size in a header).
inline void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

inline void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

struct WavSpec
{
    uint32_t rate = 8000;
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint16_t formatTag = 1;
};

// A RIFF WAVE image holding `samples` (raw values: 0..255 for 8 bits,
// signed for wider samples, each stored in bits / 8 bytes), interleaved
// when stereo.
inline std::vector<uint8_t> MakeWav(const WavSpec& spec, const std::vector<int>& samples)
{
    std::vector<uint8_t> data;
    for (int s : samples) {
        for (int i = 0; i < spec.bits / 8; ++i)
            data.push_back(uint8_t(uint32_t(s) >> (8 * i)));
    }
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, uint32_t(36 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, spec.formatTag);
    Put16(b, spec.channels);
    Put32(b, spec.rate);
    uint32_t block = spec.channels * (spec.bits / 8);
    Put32(b, spec.rate * block);
    Put16(b, block);
    Put16(b, spec.bits);
    PutTag(b, "data");
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A silent 8-bit mono WAV of `ms` milliseconds at 8000 Hz.
inline std::vector<uint8_t> SilentWav(uint32_t ms)
{
    WavSpec spec;
    spec.bits = 8;
    return MakeWav(spec, std::vector<int>(size_t(ms) * 8, 128));
}

inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace wavtest
