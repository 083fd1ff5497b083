// Native libFuzzer target of the FSOUND stand-in's PCM core: arbitrary
// bytes go through the WAV decoder, and what decodes is mixed and advanced.
//
// A refused input leaves the sound empty and names a reason. A decoded one
// holds whole frames of a supported format, and its samples are the file's
// own bytes (16-bit values as stored, 8-bit values moved to signed and
// scaled by 256), found in one piece in the input. Mixing one channel at
// full volume gives the sound's own samples at the nearest earlier frame of
// each output frame (left and right alike for mono), silence after the end
// without loop, and wraps around with loop; mixing several channels gives
// their scaled sum, clipped, to within the rounding of the scale; volume 0
// is silence. Advancing a channel by any span keeps its position inside the
// sound (loop) or stops it exactly when the span reaches the end.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fsoundpcm.h"

using namespace fsound;

namespace {

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "invariant failed: %s\n", what);
    abort();
}

void Check(bool ok, const char* what)
{
    if (!ok)
        Fail(what);
}

// A few mixing rates, from the ends of what the stand-in may meet.
const uint32_t kMixRates[] = {1, 7, 1000, 8000, 11025, 22050, 44100, 48000, 96000, 192000, 4000000000u};

// Parameters of the mixing runs, taken from a hash of the input so that
// every input mixes the same way each time it is run.
struct Params
{
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
};

uint64_t Hash(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// The sample value at a sound's frame for the left and right output.
int32_t At(const PcmSound& s, uint64_t frame, int side)
{
    return s.samples[size_t(frame) * s.channels + (s.channels == 2 ? side : 0)];
}

int16_t ClipModel(double v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return int16_t(v);
}

void CheckDecoded(const uint8_t* data, size_t size, const PcmSound& s)
{
    Check(s.channels == 1 || s.channels == 2, "channel count");
    Check(s.sourceBits == 8 || s.sourceBits == 16, "bit depth");
    Check(s.rate >= 1000 && s.rate <= 192000, "rate");
    Check(s.frames > 0, "frames");
    Check(s.samples.size() == size_t(s.frames) * s.channels, "sample count");
    const size_t bytes = s.samples.size() * (s.sourceBits / 8);
    Check(bytes + 44 <= size, "more sound than the file holds");
    std::vector<uint8_t> stored(bytes);
    for (size_t i = 0; i < s.samples.size(); ++i) {
        int v = s.samples[i];
        if (s.sourceBits == 8) {
            Check(v % 256 == 0 && v >= -32768 && v <= 32512, "8-bit sample range");
            stored[i] = uint8_t(v / 256 + 128);
        } else {
            stored[2 * i] = uint8_t(v);
            stored[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
        }
    }
    Check(memmem(data, size, stored.data(), stored.size()) != nullptr, "samples are not the file's bytes");
}

// One channel at full volume: every output frame is the sound's sample at
// the nearest earlier frame, counted from position 0.
void CheckSingleChannel(const PcmSound& s, uint32_t mixRate, bool loop, uint32_t blocks, uint32_t blockFrames)
{
    MixChannel c;
    c.sound = &s;
    c.loop = loop;
    c.playing = true;
    std::vector<int16_t> out(size_t(blockFrames) * 2);
    uint64_t produced = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        MixChannels(&c, 1, mixRate, out.data(), blockFrames);
        for (uint32_t i = 0; i < blockFrames; ++i, ++produced) {
            unsigned __int128 at = (unsigned __int128)produced * s.rate / mixRate;
            bool ended = !loop && at >= s.frames;
            uint64_t frame = uint64_t(loop ? at % s.frames : at);
            for (int side = 0; side < 2; ++side) {
                int32_t want = ended ? 0 : At(s, frame, side);
                if (out[2 * i + side] != want) {
                    fprintf(stderr, "output frame %llu side %d: %d, expected %d (rate %u, mix %u, loop %d)\n",
                            (unsigned long long)produced, side, out[2 * i + side], want, s.rate, mixRate, loop);
                    Fail("single channel output");
                }
            }
        }
        unsigned __int128 next = (unsigned __int128)produced * s.rate;
        unsigned __int128 length = (unsigned __int128)s.frames * mixRate;
        if (!loop && next >= length) {
            Check(!c.playing, "a channel past its end still plays");
            break;
        }
        Check(c.playing, "a channel inside its sound stopped");
        Check(c.position == uint64_t(loop ? next % length : next), "position after mixing");
    }
}

void CheckSeveralChannels(const PcmSound& s, Params& p, uint32_t mixRate)
{
    const int count = 1 + int(p.Next() % 6);
    MixChannel channels[6];
    MixChannel start[6];
    bool silent = true;
    for (int i = 0; i < count; ++i) {
        channels[i].sound = &s;
        channels[i].volume = int(p.Next() % 3 == 0 ? 0 : p.Next() % 256);
        channels[i].loop = p.Next() & 1;
        channels[i].playing = p.Next() % 8 != 0;
        channels[i].position = (uint64_t(p.Next()) * s.frames / 4294967296ull) * mixRate;
        silent = silent && (channels[i].volume == 0 || !channels[i].playing);
        start[i] = channels[i];
    }
    const uint32_t frames = 1 + p.Next() % 512;
    std::vector<int16_t> out(size_t(frames) * 2);
    MixChannels(channels, count, mixRate, out.data(), frames);
    for (uint32_t i = 0; i < frames; ++i) {
        for (int side = 0; side < 2; ++side) {
            double sum = 0;
            for (int k = 0; k < count; ++k) {
                const MixChannel& c = start[k];
                if (!c.playing)
                    continue;
                unsigned __int128 at = (unsigned __int128)c.position + (unsigned __int128)i * s.rate;
                unsigned __int128 length = (unsigned __int128)s.frames * mixRate;
                if (at >= length) {
                    if (!c.loop)
                        continue;
                    at %= length;
                }
                sum += double(At(s, uint64_t(at / mixRate), side)) * c.volume / 255.0;
            }
            int want = ClipModel(sum);
            int got = out[2 * i + side];
            if (silent ? got != 0 : (got - want > count || want - got > count)) {
                fprintf(stderr, "mixed frame %u side %d: %d, expected %d within %d\n", i, side, got, want, count);
                Fail("mixed output");
            }
        }
    }
}

void CheckAdvance(const PcmSound& s, Params& p, uint32_t mixRate)
{
    MixChannel c;
    c.sound = &s;
    c.loop = p.Next() & 1;
    c.playing = true;
    const unsigned __int128 length = (unsigned __int128)s.frames * mixRate;
    for (int step = 0; step < 8; ++step) {
        uint64_t span;
        switch (p.Next() % 4) {
        case 0: span = p.Next() % 4096; break;
        case 1: span = uint64_t(p.Next()) << 32 | p.Next(); break;
        case 2: span = ~uint64_t(0) - p.Next() % 16; break;
        default: span = uint64_t(s.frames) * mixRate / (s.rate ? s.rate : 1); break;
        }
        const unsigned __int128 total = c.position + (unsigned __int128)s.rate * span;
        AdvanceChannel(&c, mixRate, span);
        if (!c.loop && total >= length) {
            Check(!c.playing, "advanced past the end without stopping");
            return;
        }
        Check(c.playing, "advanced channel stopped inside its sound");
        Check(c.position == uint64_t(c.loop ? total % length : total), "advanced position");
        Check(c.position < length, "advanced position outside the sound");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PcmSound sound;
    const char* why = nullptr;
    WavCut cut;
    cut.declared = cut.kept = 1;  // the decoder must clear what it does not tell
    WavResult r = DecodeWav(data, size, &sound, &why, &cut);
    if (r != WavResult::Ok) {
        Check(r == WavResult::NotWav || r == WavResult::Unsupported || r == WavResult::Bad, "result code");
        Check(why && why[0], "a refusal names no reason");
        Check(sound.frames == 0 && sound.samples.empty() && sound.rate == 0 && sound.channels == 0,
              "a refused input left a sound");
        Check(cut.declared == 0 && cut.kept == 0, "a refused input told of a cut");
        return 0;
    }
    CheckDecoded(data, size, sound);
    // A cut keeps the whole frames decoded, fewer bytes than declared.
    if (cut.declared) {
        Check(cut.kept < cut.declared, "a cut kept all it declared");
        Check(uint64_t(cut.kept) == uint64_t(sound.frames) * sound.channels * (sound.sourceBits / 8), "bytes kept");
    } else {
        Check(cut.kept == 0, "bytes kept without a cut");
    }

    Params p{Hash(data, size)};
    const uint32_t mixRate = kMixRates[p.Next() % (sizeof(kMixRates) / sizeof(kMixRates[0]))];
    // Bounded work: at most 8 blocks of 1024 output frames.
    CheckSingleChannel(sound, mixRate, p.Next() & 1, 1 + p.Next() % 8, 1 + p.Next() % 1024);
    CheckSeveralChannels(sound, p, mixRate);
    CheckAdvance(sound, p, mixRate);
    return 0;
}
