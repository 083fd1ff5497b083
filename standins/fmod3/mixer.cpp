// Channel mixing into signed 16-bit stereo.
#include "fsoundpcm.h"

namespace fsound {
namespace {

// Moves the position on by `frames` output frames; false when the sound
// has ended (and the channel stopped). Each output frame moves the sound
// on by its rate in units of 1/mixRate frame, so positions stay exact, and
// 128-bit arithmetic keeps any span of time exact too.
bool Move(MixChannel* c, uint32_t mixRate, uint64_t frames)
{
    const unsigned __int128 length = (unsigned __int128)c->sound->frames * mixRate;
    unsigned __int128 total = c->position + (unsigned __int128)c->sound->rate * frames;
    if (total >= length) {
        if (!c->loop) {
            c->playing = false;
            return false;
        }
        total %= length;
    }
    c->position = uint64_t(total);
    return true;
}

void MixOne(MixChannel* c, uint32_t mixRate, int32_t* acc, uint32_t frames)
{
    const PcmSound& s = *c->sound;
    for (uint32_t i = 0; i < frames; ++i) {
        size_t frame = size_t(c->position / mixRate);
        int32_t left = s.samples[frame * s.channels];
        int32_t right = s.channels == 2 ? s.samples[frame * 2 + 1] : left;
        acc[2 * i] += left * c->volume;
        acc[2 * i + 1] += right * c->volume;
        if (!Move(c, mixRate, 1))
            return;
    }
}

int16_t Clip(int32_t scaled)
{
    int32_t v = scaled / 255;
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return int16_t(v);
}

}  // namespace

void MixChannels(MixChannel* channels, int count, uint32_t mixRate, int16_t* out, uint32_t frames)
{
    std::vector<int32_t> acc(size_t(frames) * 2, 0);
    for (int i = 0; i < count; ++i) {
        MixChannel* c = &channels[i];
        if (c->playing && c->sound && c->sound->frames > 0 && mixRate > 0)
            MixOne(c, mixRate, acc.data(), frames);
    }
    for (size_t i = 0; i < acc.size(); ++i)
        out[i] = Clip(acc[i]);
}

void AdvanceChannel(MixChannel* c, uint32_t mixRate, uint64_t frames)
{
    if (!c->playing || !c->sound || c->sound->frames == 0 || mixRate == 0) {
        c->playing = false;
        return;
    }
    Move(c, mixRate, frames);
}

}  // namespace fsound
