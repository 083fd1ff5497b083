// PCM core of the FSOUND layer: decoding WAV bytes and mixing channels.
//
// Both are pure functions over memory, used by the FSOUND outputs and
// testable alone. The decoder checks every chunk offset and size against the
// buffer in 64-bit arithmetic and refuses anything but PCM (plain or
// extensible) with 8 or 16 bits and one or two channels. The mixer adds
// channels into signed 16-bit stereo frames: each sample is scaled by
// volume / 255 and the sum is clipped.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace fsound {

// A decoded sound: signed 16-bit samples, interleaved when stereo.
struct PcmSound
{
    uint32_t rate = 0;        // frames per second
    uint16_t channels = 0;    // 1 or 2
    uint16_t sourceBits = 0;  // 8 or 16, as stored in the file
    uint32_t frames = 0;
    std::vector<int16_t> samples;  // frames * channels values
};

enum class WavResult
{
    Ok,
    NotWav,
    Unsupported,
    Bad
};

// A data chunk that the file ends inside: its declared size and the bytes
// of whole frames kept. Both 0 when the data is whole, and for the sizes
// that writers which stream leave open.
struct WavCut
{
    uint32_t declared = 0;
    uint32_t kept = 0;
};

// Decodes a RIFF WAVE image. On Ok, `out` holds the sound; otherwise `out`
// is left empty and `why` (when given) names the reason in a few words. A
// data chunk larger than the rest of the image (a size left open by a
// writer that streams, or a file cut short) gives the whole frames there;
// `cut` (when given) tells a file cut short from an open size.
WavResult DecodeWav(const uint8_t* data, size_t size, PcmSound* out, const char** why, WavCut* cut = nullptr);

// One channel's playback state as the mixer sees it. The position counts
// the sound's frames in units of 1 / mixing rate (frame = position / mixRate),
// which keeps resampling exact.
struct MixChannel
{
    const PcmSound* sound = nullptr;
    uint64_t position = 0;
    int volume = 255;  // 0..255
    bool loop = false;
    bool playing = false;
};

// Adds `frames` stereo frames of every playing channel into `out`
// (2 * frames values, overwritten), resampling each sound to `mixRate` by
// the nearest earlier frame, and advances the channels. A channel that
// reaches the end of a sound without loop stops (playing = false).
void MixChannels(MixChannel* channels, int count, uint32_t mixRate, int16_t* out, uint32_t frames);

// Advances a channel by `frames` output frames without producing sound.
void AdvanceChannel(MixChannel* channel, uint32_t mixRate, uint64_t frames);

}  // namespace fsound
