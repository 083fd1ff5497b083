// Sound files made by tests, byte by byte and little-endian (MOD fields
// big-endian as the format has them): WAV images at a constant level (through
// wavwriter.h) and a small tracker module. Never committed as binaries.
// Also the reader of the raw sample files that sox and oggdec write.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "wavwriter.h"

namespace basstest {

using wavtest::Put16;
using wavtest::Put32;
using wavtest::PutTag;

// The signed 16-bit little-endian samples of a raw file's bytes.
inline std::vector<int16_t> RawSamples(const std::string& raw)
{
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
    return samples;
}

// A PCM WAV file of `frames` frames, every sample of channel c equal to
// values[c] (a constant level makes mixed levels exact to compare); 8-bit
// samples are the level's top byte, offset to unsigned.
inline std::vector<uint8_t> MakeWav(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t frames,
                                    const std::vector<int>& values)
{
    std::vector<int> samples;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < channels; ++c) {
            int v = values[c % values.size()];
            samples.push_back(bits == 8 ? v / 256 + 128 : v);
        }
    }
    wavtest::WavSpec spec;
    spec.rate = rate;
    spec.channels = uint16_t(channels);
    spec.bits = uint16_t(bits);
    return wavtest::MakeWav(spec, samples);
}

inline void PutBig16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A 4-channel "M.K." module (or another tag of the 4-channel MOD layout,
// such as Startrekker's "FLT4"): one looped quiet square-wave instrument,
// one pattern whose second row breaks to the next position, so the song
// lasts two rows (0.24 s at the default speed and tempo).
inline std::vector<uint8_t> MakeMod(const char* tag = "M.K.")
{
    std::vector<uint8_t> b(20, 0);
    memcpy(b.data(), "test tune", 9);
    const uint32_t sampleWords = 16;
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> record(30, 0);
        if (s == 0) {
            memcpy(record.data(), "square", 6);
            record[22] = uint8_t(sampleWords >> 8);
            record[23] = uint8_t(sampleWords);
            record[25] = 64;  // volume
            record[28] = uint8_t(sampleWords >> 8);
            record[29] = uint8_t(sampleWords);  // loop the whole sample
        }
        b.insert(b.end(), record.begin(), record.end());
    }
    b.push_back(1);    // song length
    b.push_back(127);  // restart position
    std::vector<uint8_t> orders(128, 0);
    b.insert(b.end(), orders.begin(), orders.end());
    PutTag(b, tag);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const uint32_t period = 428, instrument = 1;
    // The same note on channel 0 (left) and channel 1 (right).
    for (int channel = 0; channel < 2; ++channel) {
        uint8_t* note = pattern.data() + 4 * channel;
        note[0] = uint8_t((instrument & 0xF0) | (period >> 8));
        note[1] = uint8_t(period & 0xFF);
        note[2] = uint8_t((instrument & 0x0F) << 4);
    }
    uint8_t* brk = pattern.data() + 16;  // row 1, channel 0: pattern break (D00)
    brk[2] = 0x0D;
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (uint32_t i = 0; i < sampleWords * 2; ++i)
        b.push_back(i < sampleWords ? 0x20 : 0xE0);
    return b;
}

}  // namespace basstest
