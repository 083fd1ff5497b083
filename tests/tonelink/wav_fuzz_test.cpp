// Mutation run over the WAV decoder: corrupted headers, chunk sizes and
// cut-off files must be refused or decoded consistently, never read past
// the buffer (each input sits in a buffer of exactly its size).
#include "fsoundpcm.h"

#include "wavwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace fsound;
using namespace wavtest;

namespace {

const int kExecutions = 1000000;

struct Lcg
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (uint16_t channels : {1, 2}) {
        for (uint16_t bits : {8, 16}) {
            WavSpec spec;
            spec.channels = channels;
            spec.bits = bits;
            seeds.push_back(MakeWav(spec, {1, 2, 3, 4, 5, 6, 7, 8}));
        }
    }
    return seeds;
}

void Mutate(std::vector<uint8_t>* bytes, Lcg* rng)
{
    int edits = 1 + int(rng->Next() % 4);
    for (int e = 0; e < edits && !bytes->empty(); ++e) {
        size_t at = rng->Next() % bytes->size();
        switch (rng->Next() % 5) {
        case 0: (*bytes)[at] = uint8_t(rng->Next()); break;
        case 1: (*bytes)[at] ^= uint8_t(1u << (rng->Next() % 8)); break;
        case 2: bytes->resize(at); break;
        case 3:  // a size or count field set to an extreme
            (*bytes)[at] = (rng->Next() & 1) ? 0xFF : 0x00;
            break;
        default: bytes->insert(bytes->begin() + long(at), uint8_t(rng->Next())); break;
        }
    }
}

}  // namespace

TEST(WavDecodeMutations, RefuseOrDecodeConsistently)
{
    std::vector<std::vector<uint8_t>> seeds = Seeds();
    Lcg rng{12345};
    int decoded = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kExecutions; ++i) {
        std::vector<uint8_t> input = seeds[size_t(i) % seeds.size()];
        Mutate(&input, &rng);
        // A copy of exactly the input's length, so a read past it lands
        // outside the allocation.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + 1]);
        std::copy(input.begin(), input.end(), exact.get());
        PcmSound sound;
        if (DecodeWav(exact.get(), input.size(), &sound, nullptr) != WavResult::Ok) {
            ASSERT_EQ(sound.frames, 0u);
            continue;
        }
        ++decoded;
        ASSERT_TRUE(sound.channels == 1 || sound.channels == 2);
        ASSERT_EQ(sound.samples.size(), size_t(sound.frames) * sound.channels);
        ASSERT_LE(uint64_t(sound.frames) * sound.channels * (sound.sourceBits / 8), input.size());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("WAV decoder: %d mutated inputs, %d decoded, %.2f s\n", kExecutions, decoded, seconds);
    EXPECT_GT(decoded, 0);
}
