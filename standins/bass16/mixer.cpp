// The software mixer: per-voice gains from volume, pan and the listener,
// linear-interpolated resampling to the mixing rate, 16-bit output.
#include "bass_local.h"

#include <math.h>
#include <xmmintrin.h>

namespace bass {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Scale(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Normalise(Vec3* v)
{
    float length = sqrtf(Dot(*v, *v));
    if (!(length > 1e-6f))
        return false;
    *v = Scale(*v, 1.0f / length);
    return true;
}

// The listener's right, up and forward axes (left-handed), repaired when
// the given vectors are degenerate.
void ListenerAxes(const Listener& l, Vec3* right, Vec3* up, Vec3* front)
{
    *front = l.front;
    if (!Normalise(front))
        *front = Vec3{0, 0, 1};
    *up = Sub(l.top, Scale(*front, Dot(l.top, *front)));
    if (!Normalise(up))
        *up = fabsf(front->y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, -1};
    *right = Cross(*up, *front);
    Normalise(right);
}

// Linear pan law of the library: the far side is turned down, the near one
// stays at full level. `pan` runs from -1 (left) to 1 (right).
void PanGains(float pan, float* left, float* right)
{
    *left = pan > 0 ? 1.0f - pan : 1.0f;
    *right = pan < 0 ? 1.0f + pan : 1.0f;
}

// Distance roll-off: full level inside the minimum distance, then
// min / (min + rolloff * (d - min)) up to the maximum distance, beyond
// which it grows no quieter, or is silent with mute-at-maximum.
float DistanceGain(const Voice& v, float distance, float rolloff)
{
    if (v.muteMax && distance >= v.maxDist)
        return 0.0f;
    if (distance <= v.minDist)
        return 1.0f;
    float d = distance < v.maxDist ? distance : v.maxDist;
    return v.minDist / (v.minDist + rolloff * (d - v.minDist));
}

}  // namespace

void VolumePanGains(int volume, int pan, float* left, float* right)
{
    PanGains(float(pan) / 100.0f, left, right);
    *left *= float(volume) / 100.0f;
    *right *= float(volume) / 100.0f;
}

void ComputeGains(Voice* v, const Listener& l)
{
    const float level = float(v->volume) / 100.0f;
    float left, right;
    if (!v->is3d) {
        VolumePanGains(v->volume, v->pan, &v->gainLeft, &v->gainRight);
        return;
    }
    Vec3 local = v->at;
    if (!v->relative) {
        Vec3 axisRight, axisUp, axisFront;
        ListenerAxes(l, &axisRight, &axisUp, &axisFront);
        Vec3 d = Sub(v->at, l.pos);
        local = Vec3{Dot(d, axisRight), Dot(d, axisUp), Dot(d, axisFront)};
    }
    const float distance = sqrtf(Dot(local, local));
    const float gain = level * DistanceGain(*v, distance, l.rolloffFactor);
    PanGains(distance > 1e-6f ? local.x / distance : 0.0f, &left, &right);
    v->gainLeft = gain * left;
    v->gainRight = gain * right;
}

namespace {

const float kToFraction = 1.0f / 4294967296.0f;

// Adds `frames` output frames of CHANNELS-channel data from position `pos`
// (32.32 fixed point) into `mix`, each interpolated between its frame and
// the next, which the caller guarantees to exist. Without INTERPOLATE every
// position is a whole frame (a sound at the mixing rate), whose weight is
// exactly 1. The new position.
template <int CHANNELS, bool INTERPOLATE>
uint64_t MixInterior(const int16_t* d, uint64_t pos, uint64_t step, float gl, float gr, float* mix, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t* p = d + size_t(pos >> 32) * CHANNELS;
        float l = p[0];
        float r = CHANNELS == 2 ? p[1] : l;
        if (INTERPOLATE) {
            const float f = float(uint32_t(pos)) * kToFraction;
            l += (p[CHANNELS] - p[0]) * f;
            r = CHANNELS == 2 ? r + (p[3] - p[1]) * f : l;
        }
        mix[2 * i] += l * gl;
        mix[2 * i + 1] += r * gr;
        pos += step;
    }
    return pos;
}

// A run whose positions all stay whole frames takes the plain copy.
template <int CHANNELS>
uint64_t MixRun(const int16_t* d, uint64_t pos, uint64_t step, float gl, float gr, float* mix, uint32_t frames)
{
    if (uint32_t(pos) == 0 && uint32_t(step) == 0)
        return MixInterior<CHANNELS, false>(d, pos, step, gl, gr, mix, frames);
    return MixInterior<CHANNELS, true>(d, pos, step, gl, gr, mix, frames);
}

// One output frame from the sound's last frame, towards its first frame
// when it loops, else held.
void MixLastFrame(const Voice& v, float* mix)
{
    const Pcm& pcm = *v.pcm;
    const int channels = pcm.channels;
    const int16_t* last = pcm.data.data() + size_t(v.pos >> 32) * channels;
    const int16_t* next = v.loop ? pcm.data.data() : last;
    const float f = float(uint32_t(v.pos)) * kToFraction;
    const float l = last[0] + (next[0] - last[0]) * f;
    const float r = channels == 2 ? last[1] + (next[1] - last[1]) * f : l;
    mix[0] += l * v.gainLeft;
    mix[1] += r * v.gainRight;
}

}  // namespace

bool MixVoice(Voice* v, float* mix, uint32_t frames, uint32_t mixRate)
{
    const uint32_t count = v->pcm->Frames();
    const uint64_t end = uint64_t(count) << 32;
    // Positions below this one have a next frame to interpolate towards.
    const uint64_t interiorEnd = uint64_t(count - 1) << 32;
    const uint64_t step = (uint64_t(v->freq) << 32) / mixRate;
    const int16_t* d = v->pcm->data.data();
    const bool stereo = v->pcm->channels == 2;
    uint32_t i = 0;
    while (i < frames) {
        if (v->pos >= end) {
            if (!v->loop)
                return false;
            v->pos %= end;
        }
        if (v->pos >= interiorEnd) {
            MixLastFrame(*v, mix + 2 * i);
            v->pos += step;
            ++i;
            continue;
        }
        // The frames until the position reaches the last frame, in one run
        // without per-frame checks.
        uint32_t n = frames - i;
        const uint64_t untilLast = step > 0 ? (interiorEnd - v->pos + step - 1) / step : n;
        if (untilLast < n)
            n = uint32_t(untilLast);
        float* at = mix + 2 * i;
        v->pos = stereo ? MixRun<2>(d, v->pos, step, v->gainLeft, v->gainRight, at, n)
                        : MixRun<1>(d, v->pos, step, v->gainLeft, v->gainRight, at, n);
        i += n;
    }
    return v->loop || v->pos < end;
}

void ToPcm16(const float* mix, int16_t* out, uint32_t frames)
{
    for (uint32_t i = 0; i < 2 * frames; ++i) {
        float s = mix[i];
        s = s > 32767.0f ? 32767.0f : (s < -32768.0f ? -32768.0f : s);
        // Rounds to nearest, ties to even, as lrintf does in the default
        // rounding mode, in one instruction (MinGW's lrintf goes through
        // the x87 unit and memory).
        out[i] = int16_t(_mm_cvtss_si32(_mm_set_ss(s)));
    }
}

}  // namespace bass
