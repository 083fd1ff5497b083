// Sample decoding: PCM WAV files read chunk by chunk with every size
// checked against the buffer, and Ogg Vorbis through libvorbisfile.
#include "bass_local.h"

#include <string.h>

#include "vorbis.h"

namespace bass {

namespace {

// Sample rates a channel may be given (BASS_SAMPLE::freq).
const uint32_t kMinRate = 100;
const uint32_t kMaxRate = 100000;
// The decoded length is reported in a 32-bit byte count.
const uint64_t kMaxBytes = 0x7fffffffu;
// The longest Ogg Vorbis sample taken: ten minutes at 48 kHz. A
// damaged stream that keeps producing frames is refused there.
const int kMaxOggFrames = 10 * 60 * 48000;
// Frames decoded in one call.
const int kOggStepFrames = 4096;

// WAVE_FORMAT_EXTENSIBLE names the real format by the GUID at byte 24 of
// its 40-byte format chunk; PCM's is {00000001-0000-0010-8000-00AA00389B71}.
const uint32_t kTagPcm = 1;
const uint32_t kTagExtensible = 0xFFFE;
const uint64_t kExtensibleSize = 40;
const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The data sizes a writer that streams leaves open: sox on a pipe declares
// 0x7ffff000 bytes (rounded down to whole frames), others 0xFFFFFFFF.
const uint64_t kSoxOpenSize = 0x7ffff000u;
const uint64_t kOpenSize = 0xFFFFFFFFu;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

struct WavFormat
{
    uint32_t tag = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
};

int ReadFormat(const uint8_t* p, uint64_t size, WavFormat* f, const char** why)
{
    if (size < 16) {
        *why = "WAV format chunk too short";
        return kErrorFormat;
    }
    f->tag = Read16(p);
    f->channels = Read16(p + 2);
    f->rate = Read32(p + 4);
    f->blockAlign = Read16(p + 12);
    f->bits = Read16(p + 14);
    if (f->tag == kTagExtensible && size >= kExtensibleSize && memcmp(p + 24, kPcmSubFormat, 16) == 0)
        f->tag = kTagPcm;
    if (f->tag != kTagPcm) {
        *why = "WAV data is not PCM";
        return kErrorFormat;
    }
    if (f->channels < 1 || f->channels > 2 || (f->bits != 8 && f->bits != 16) ||
        f->blockAlign != f->channels * f->bits / 8) {
        *why = "WAV layout is not 8 or 16 bits, mono or stereo";
        return kErrorFormat;
    }
    if (f->rate < kMinRate || f->rate > kMaxRate) {
        *why = "WAV sample rate out of range";
        return kErrorFormat;
    }
    return 0;
}

void ConvertWavData(const uint8_t* p, uint64_t size, const WavFormat& f, Pcm* out)
{
    const uint64_t frames = size / f.blockAlign;
    out->channels = int(f.channels);
    out->rate = f.rate;
    out->data.resize(size_t(frames * f.channels));
    int16_t* d = out->data.data();
    const size_t count = out->data.size();
    if (f.bits == 8) {
        for (size_t i = 0; i < count; ++i)
            d[i] = int16_t((int(p[i]) - 128) * 256);
    } else {
        for (size_t i = 0; i < count; ++i)
            d[i] = int16_t(Read16(p + 2 * i));
    }
}

bool IsOpenSize(uint64_t size, const WavFormat& f)
{
    return size == kOpenSize || size == kSoxOpenSize - kSoxOpenSize % f.blockAlign;
}

int DecodeWav(const uint8_t* bytes, uint64_t size, Pcm* out, const char** why, ShortData* cut)
{
    WavFormat format;
    bool haveFormat = false;
    uint64_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = bytes + at;
        const uint64_t chunkSize = Read32(chunk + 4);
        const uint64_t body = at + 8;
        const uint64_t avail = size - body;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize > avail) {
                *why = "WAV format chunk runs past the end";
                return kErrorFormat;
            }
            int r = ReadFormat(bytes + body, chunkSize, &format, why);
            if (r)
                return r;
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                *why = "WAV data chunk before its format chunk";
                return kErrorFormat;
            }
            // Take what is there of an open size or of a file cut short.
            uint64_t length = chunkSize < avail ? chunkSize : avail;
            length -= length % format.blockAlign;
            if (chunkSize > avail && !IsOpenSize(chunkSize, format)) {
                cut->declared = uint32_t(chunkSize);
                cut->kept = uint32_t(length);
            }
            if (length == 0) {
                *why = "WAV file holds no sample frames";
                return kErrorFormat;
            }
            if (length / format.blockAlign * format.channels * 2 > kMaxBytes) {
                *why = "WAV data too long";
                return kErrorFormat;
            }
            ConvertWavData(bytes + body, length, format, out);
            return 0;
        }
        at = body + chunkSize + (chunkSize & 1);
    }
    *why = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return kErrorFormat;
}

// Decodes the whole stream into out->data, growing it a step at a time.
int ReadOgg(VorbisStream* stream, int channels, Pcm* out, const char** why)
{
    size_t frames = 0;
    for (;;) {
        out->data.resize((frames + kOggStepFrames) * size_t(channels));
        int n = VorbisRead(stream, out->data.data() + frames * size_t(channels), kOggStepFrames, why);
        if (n < 0)
            return kErrorFormat;
        if (n == 0)
            break;
        frames += size_t(n);
        // A damaged stream can go on producing frames: past the longest
        // sample taken, the rest is not decoded.
        if (frames > size_t(kMaxOggFrames)) {
            *why = "Ogg Vorbis data too long";
            return kErrorFormat;
        }
    }
    out->data.resize(frames * size_t(channels));
    if (frames == 0) {
        *why = "Ogg Vorbis file holds no sample frames";
        return kErrorFormat;
    }
    if (uint64_t(frames) * uint64_t(channels) * 2 > kMaxBytes) {
        *why = "Ogg Vorbis data too long";
        return kErrorFormat;
    }
    return 0;
}

int DecodeOgg(const uint8_t* bytes, uint64_t size, Pcm* out, const char** why)
{
    int channels = 0;
    long rate = 0;
    VorbisStream* stream = VorbisOpen(bytes, size_t(size), &channels, &rate, why);
    if (!stream)
        return kErrorFormat;
    int result = kErrorFormat;
    if (channels < 1 || channels > 2) {
        *why = "Ogg Vorbis file has more than two channels";
    } else if (rate < long(kMinRate) || rate > long(kMaxRate)) {
        *why = "Ogg Vorbis sample rate out of range";
    } else {
        out->channels = channels;
        out->rate = uint32_t(rate);
        result = ReadOgg(stream, channels, out, why);
    }
    VorbisClose(stream);
    if (result != 0)
        *out = Pcm();
    return result;
}

}  // namespace

int DecodeSample(const uint8_t* bytes, size_t size, Pcm* out, const char** why, ShortData* cut)
{
    *cut = ShortData();
    if (size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0)
        return DecodeWav(bytes, size, out, why, cut);
    if (size >= 4 && memcmp(bytes, "OggS", 4) == 0)
        return DecodeOgg(bytes, size, out, why);
    *why = "neither a WAV nor an Ogg Vorbis file";
    return kErrorFormat;
}

void MixDownToMono(Pcm* pcm)
{
    if (pcm->channels != 2)
        return;
    const size_t frames = pcm->Frames();
    int16_t* d = pcm->data.data();
    for (size_t i = 0; i < frames; ++i)
        d[i] = int16_t((int(d[2 * i]) + int(d[2 * i + 1])) / 2);
    pcm->data.resize(frames);
    pcm->channels = 1;
}

}  // namespace bass
