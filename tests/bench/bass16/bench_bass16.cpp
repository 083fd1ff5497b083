// Mixes 32 playing channels (mono and stereo samples, 3-D sources among
// them, one MOD) into N seconds (default 60) of 44,100 Hz stereo through
// the library on the no-sound device, and the same mix written as a plain
// loop over the same sample data (libxmp rendering the music directly);
// prints audio time over mixing time for both and their ratio.
// Usage: bench_bass16 [seconds]
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "basstrace.h"
#define BUILDING_STATIC
#include <xmp.h>

#include "soundmedia.h"
#include "process_end.h"

namespace {

// Both timed paths take the same vector of sources and the same MOD bytes, so the input is
// identical. MixThroughLibrary hands them to BASS and drives its clock by hand; MixPlainLoop
// resamples, pans and sums them itself with the same volume, minimum distance and 100 ms step.
// Each returns its mixing time in seconds with set-up left out, or -1 when set-up fails, and main
// checks for that before it divides.
const uint32_t kRate = 44100;
const int kChannels = 32;

// Milliseconds, advanced only by the library's mixing loop, so a step of 100 stands for 100 ms of
// audio however little real time has passed.
DWORD g_clock = 0;
DWORD BASS_CALL BenchClock(void) { return g_clock; }

// The counter's zero point is arbitrary, so only the difference between two calls means anything.
double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

struct Source
{
    std::vector<int16_t> data;
    int channels;
    uint32_t rate;
    bool is3d;
    float x, z;
};

// A sine of `frames` frames at `hz`, mono or stereo.
Source MakeSource(int i)
{
    Source s;
    s.channels = i % 3 == 0 ? 2 : 1;
    s.rate = i % 2 ? 22050 : 44100;
    // i % 4 == 1 makes i odd, so a 3-D source is always mono at 22,050 Hz. For i from 0 to 30
    // these are 1, 5, 13, 17, 25 and 29; 9 and 21 are stereo and drop out.
    s.is3d = s.channels == 1 && i % 4 == 1;
    s.x = float(i * 37 % 500) - 250;
    // z is at least 50, so a source never sits at the origin and the plain loop can divide by its
    // distance.
    s.z = float(i * 91 % 900) + 50;
    // Half a second plus 100 frames per index: i = 1 gives 11,025 + 100 = 11,125 frames.
    const uint32_t frames = s.rate / 2 + uint32_t(i) * 100;
    for (uint32_t f = 0; f < frames; ++f) {
        double v = 3000 * sin(2 * 3.14159265 * (200 + 20 * i) * f / s.rate);
        for (int c = 0; c < s.channels; ++c)
            s.data.push_back(int16_t(v));
    }
    return s;
}

std::vector<uint8_t> ToWav(const Source& s)
{
    wavtest::WavSpec spec;
    spec.rate = s.rate;
    spec.channels = uint16_t(s.channels);
    spec.bits = 16;
    return wavtest::MakeWav(spec, std::vector<int>(s.data.begin(), s.data.end()));
}

double MixThroughLibrary(const std::vector<Source>& sources, const std::vector<uint8_t>& mod, int seconds)
{
    BassTraceSetClock(BenchClock);
    if (!BASS_Init(-2, kRate, 0, nullptr) || !BASS_Start())
        return -1;
    for (const Source& s : sources) {
        std::vector<uint8_t> wav = ToWav(s);
        HSAMPLE h = BASS_SampleLoad(TRUE, wav.data(), 0, DWORD(wav.size()), 1,
                                    BASS_SAMPLE_LOOP | (s.is3d ? BASS_SAMPLE_3D : 0));
        BASS_SAMPLE info;
        // The record is read first so that writing it back changes nothing but the two distances.
        BASS_SampleGetInfo(h, &info);
        info.mindist = 100;
        // The farthest possible source is about 981 away (x -250, z 949), so this limit is not
        // reached and the plain loop does without it.
        info.maxdist = 3000;
        BASS_SampleSetInfo(h, &info);
        BASS_3DVECTOR at = {s.x, 0, s.z};
        HCHANNEL c = s.is3d ? BASS_SamplePlay3DEx(h, &at, nullptr, nullptr, 0, -1, 80, -1)
                            : BASS_SamplePlayEx(h, 0, -1, 80, 0, -1);
        if (!c)
            return -1;
    }
    HMUSIC m = BASS_MusicLoad(TRUE, mod.data(), 0, DWORD(mod.size()), BASS_MUSIC_LOOP);
    if (!m || !BASS_MusicPlay(m))
        return -1;
    // Loading and starting the channels is done by now, and the time is taken again before
    // BASS_Free, so only the updates are measured.
    double start = Seconds();
    for (int step = 0; step < seconds * 10; ++step) {
        g_clock += 100;
        BASS_Update();
    }
    double t = Seconds() - start;
    BASS_Free();
    BassTraceSetClock(nullptr);
    return t;
}

// The same work as a plain loop: resampled, gained sources and the music.
double MixPlainLoop(const std::vector<Source>& sources, const std::vector<uint8_t>& mod, int seconds, int64_t* checksum)
{
    xmp_context x = xmp_create_context();
    if (xmp_load_module_from_memory(x, mod.data(), long(mod.size())) < 0 || xmp_start_player(x, kRate, 0) < 0)
        return -1;
    std::vector<uint64_t> pos(sources.size(), 0);
    // 4410 frames are 100 ms at 44,100 Hz, the same step as the library's loop.
    const uint32_t block = 4410;
    std::vector<float> mix(block * 2);
    std::vector<int16_t> music(block * 2), out(block * 2);
    double start = Seconds();
    for (int step = 0; step < seconds * 10; ++step) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (size_t i = 0; i < sources.size(); ++i) {
            const Source& s = sources[i];
            const uint32_t frames = uint32_t(s.data.size()) / uint32_t(s.channels);
            // Positions are 32.32 fixed point, the whole frame in the upper half and the fraction
            // in the lower. A 22,050 Hz source advances 2^31, half a frame, per output frame; a
            // 44,100 Hz one advances 2^32, exactly one.
            const uint64_t end = uint64_t(frames) << 32, stepFx = (uint64_t(s.rate) << 32) / kRate;
            float gl = 0.8f, gr = 0.8f;
            if (s.is3d) {
                // Full gain up to 100, then falling as 100 / d. Source 5 is at x -65, z 505: d is
                // about 509, g 0.196 and p -0.128, so the left gain is 0.157 and the right, turned
                // down by p, 0.137.
                float d = sqrtf(s.x * s.x + s.z * s.z), g = d <= 100 ? 1 : 100 / (100 + (d - 100));
                float p = s.x / d;
                gl = 0.8f * g * (p > 0 ? 1 - p : 1);
                gr = 0.8f * g * (p < 0 ? 1 + p : 1);
            }
            uint64_t p = pos[i];
            for (uint32_t f = 0; f < block; ++f) {
                // The remainder keeps the part of the step that ran past the end, so the loop does
                // not drift.
                if (p >= end)
                    p %= end;
                // The last frame interpolates towards frame 0, which joins the loop and keeps the
                // read inside the data.
                uint32_t a = uint32_t(p >> 32), b = a + 1 < frames ? a + 1 : 0;
                float fr = float(uint32_t(p)) * (1.0f / 4294967296.0f);
                if (s.channels == 2) {
                    mix[2 * f] += (s.data[2 * a] + (s.data[2 * b] - s.data[2 * a]) * fr) * gl;
                    mix[2 * f + 1] += (s.data[2 * a + 1] + (s.data[2 * b + 1] - s.data[2 * a + 1]) * fr) * gr;
                } else {
                    float v = s.data[a] + (s.data[b] - s.data[a]) * fr;
                    mix[2 * f] += v * gl;
                    mix[2 * f + 1] += v * gr;
                }
                p += stepFx;
            }
            pos[i] = p;
        }
        // The size is in bytes: 4410 frames of two 16-bit samples make 17,640. The final 0 turns
        // off libxmp's loop check, so a short module keeps repeating.
        xmp_play_buffer(x, music.data(), int(block * 4), 0);
        for (uint32_t k = 0; k < block * 2; ++k) {
            float v = mix[k] + music[k];
            // The 25 sources without 3-D alone can reach 25 * 3000 * 0.8 = 60,000, so the sum is
            // clamped before it is narrowed to 16 bits.
            v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
            out[k] = int16_t(lrintf(v));
            *checksum += out[k];
        }
    }
    double t = Seconds() - start;
    xmp_end_player(x);
    xmp_release_module(x);
    xmp_free_context(x);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 60;
    // atoi gives 0 for text that is not a number, so such an argument runs for one second.
    if (seconds < 1)
        seconds = 1;
    std::vector<Source> sources;
    // One of the 32 channels is left for the MOD.
    for (int i = 0; i < kChannels - 1; ++i)
        sources.push_back(MakeSource(i));
    const std::vector<uint8_t> mod = basstest::MakeMod();
    // Printing the sum of the output samples keeps the plain loop's result in use, so its work
    // cannot be optimised away.
    int64_t checksum = 0;
    double library = MixThroughLibrary(sources, mod, seconds);
    double plain = MixPlainLoop(sources, mod, seconds, &checksum);
    if (library <= 0 || plain <= 0) {
        fprintf(stderr, "bench_bass16: a mix could not be set up\n");
        return 1;
    }
    printf("channels: %d samples (%d of them 3-D) + 1 MOD, %d s of %u Hz stereo\n", kChannels - 1,
           int(std::count_if(sources.begin(), sources.end(), [](const Source& s) { return s.is3d; })), seconds, kRate);
    printf("library: %.3f s, %.0fx real time\n", library, seconds / library);
    printf("plain loop: %.3f s, %.0fx real time (checksum %lld)\n", plain, seconds / plain, (long long)checksum);
    // Above 1 the library took longer than the plain loop.
    printf("ratio (library time / plain loop time): %.3f\n", library / plain);
    EndTestProcess(0);
}
