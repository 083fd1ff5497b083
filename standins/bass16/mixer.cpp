// The software mixer: per-voice gains from volume, pan and the listener,
// linear-interpolated resampling to the mixing rate, 16-bit output.
#include "bass_local.h"

#include <math.h>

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

bool MixVoice(Voice* v, float* mix, uint32_t frames, uint32_t mixRate)
{
    const uint32_t count = v->pcm->Frames();
    const uint64_t end = uint64_t(count) << 32;
    const uint64_t step = (uint64_t(v->freq) << 32) / mixRate;
    const int16_t* d = v->pcm->data.data();
    const bool stereo = v->pcm->channels == 2;
    const float gl = v->gainLeft, gr = v->gainRight;
    const float toFraction = 1.0f / 4294967296.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        if (v->pos >= end) {
            if (!v->loop)
                return false;
            v->pos %= end;
        }
        const uint32_t at = uint32_t(v->pos >> 32);
        const uint32_t next = at + 1 < count ? at + 1 : (v->loop ? 0 : at);
        const float f = float(uint32_t(v->pos)) * toFraction;
        if (stereo) {
            const float l = d[2 * at] + (d[2 * next] - d[2 * at]) * f;
            const float r = d[2 * at + 1] + (d[2 * next + 1] - d[2 * at + 1]) * f;
            mix[2 * i] += l * gl;
            mix[2 * i + 1] += r * gr;
        } else {
            const float s = d[at] + (d[next] - d[at]) * f;
            mix[2 * i] += s * gl;
            mix[2 * i + 1] += s * gr;
        }
        v->pos += step;
    }
    return v->loop || v->pos < end;
}

void ToPcm16(const float* mix, int16_t* out, uint32_t frames)
{
    for (uint32_t i = 0; i < 2 * frames; ++i) {
        float s = mix[i];
        s = s > 32767.0f ? 32767.0f : (s < -32768.0f ? -32768.0f : s);
        out[i] = int16_t(lrintf(s));
    }
}

}  // namespace bass
