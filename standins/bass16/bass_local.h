// Private to the BASS stand-in: decoded sample data, the software mixer,
// the polled wave-out output, tracker music and the log line.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace bass {

// Writes one line "bass: <text>" to stderr, unless it repeats the line
// written just before.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decoded sample data: interleaved 16-bit frames of one or two channels.
struct Pcm
{
    int channels = 1;
    uint32_t rate = 44100;
    std::vector<int16_t> data;
    uint32_t Frames() const { return uint32_t(data.size() / size_t(channels)); }
};

// The error code of data that is not a sound the decoders accept
// (BASS_ERROR_FORMAT; the decoders build without the Windows headers).
const int kErrorFormat = 6;

// A WAV whose data chunk the file cuts short: the bytes its chunk declares
// and those kept (the whole frames there). Both 0 when the data is whole,
// and when its size is one that a writer that streams leaves open.
struct ShortData
{
    uint32_t declared = 0;
    uint32_t kept = 0;
};

// Decodes a PCM WAV (8 or 16 bits; WAVE_FORMAT_EXTENSIBLE with the PCM
// sub-format too) or an Ogg Vorbis file of one or two channels. Returns 0,
// with `cut` telling of a data chunk cut short, or kErrorFormat with `why`
// naming the cause.
int DecodeSample(const uint8_t* bytes, size_t size, Pcm* out, const char** why, ShortData* cut);
// Mixes stereo data down to mono in place.
void MixDownToMono(Pcm* pcm);

struct Vec3
{
    float x = 0, y = 0, z = 0;
};

// The listener's frame and the 3-D factors, as applied by BASS_Apply3D.
struct Listener
{
    Vec3 pos, vel;
    Vec3 front{0, 0, 1};
    Vec3 top{0, 1, 0};
    float distanceFactor = 1;
    float rolloffFactor = 1;
    float dopplerFactor = 1;
};

// One playing sample channel as the mixer sees it.
struct Voice
{
    const Pcm* pcm = nullptr;
    uint64_t pos = 0;  // 32.32 fixed point, in frames
    uint32_t freq = 44100;
    int volume = 100;  // 0..100
    int pan = 0;       // -100..100
    bool loop = false;
    bool is3d = false;  // 3-D sample and its mode is not "off"
    bool relative = false;
    bool muteMax = false;
    Vec3 at;
    float minDist = 1, maxDist = 1e9f;
    float gainLeft = 1, gainRight = 1;
};

// The voice's left and right gains (0..1) from its volume and pan, or for
// a 3-D voice from its distance and direction as the listener hears it.
void ComputeGains(Voice* voice, const Listener& listener);
// Adds `frames` stereo frames of the voice at the mixing rate into `mix`
// (sample units of 16-bit audio). False once a one-shot voice has ended.
bool MixVoice(Voice* voice, float* mix, uint32_t frames, uint32_t mixRate);
// Converts `frames` stereo float frames to 16 bits, clipping.
void ToPcm16(const float* mix, int16_t* out, uint32_t frames);

// A tracker music rendered by libxmp.
struct Music;
// Loads a module from memory; NULL with `why` naming the cause.
Music* MusicCreate(const uint8_t* bytes, size_t size, uint32_t rate, bool loop, const char** why);
void MusicDestroy(Music* music);
// Rewinds to the start.
void MusicRewind(Music* music);
// Adds `frames` stereo frames with the two gains into `mix`. False once a music
// that does not loop has ended (it then rewinds on its next play).
bool MusicMix(Music* music, float* mix, uint32_t frames, float gainLeft, float gainRight);
// The left and right gains of a volume (0..100) and pan (-100..100).
void VolumePanGains(int volume, int pan, float* left, float* right);

// The wave-out output, fed by BASS_Update (no thread of its own).
struct WaveOut;
// Opens wave-out device `device` (-1 the default) at `rate`, 16-bit stereo;
// NULL with `why` naming the cause.
WaveOut* WaveOutOpen(int device, uint32_t rate, const char** why);
void WaveOutClose(WaveOut* out);
// Fills and queues every device buffer that has played; returns the
// number of frames queued (the frames `fill` was asked for).
typedef void (*FillFunction)(int16_t* out, uint32_t frames, void* context);
uint32_t WaveOutFeed(WaveOut* out, FillFunction fill, void* context);
// The output latency in milliseconds (the queued buffers).
uint32_t WaveOutLatency(const WaveOut* out, uint32_t rate);

}  // namespace bass
