// RIFF WAVE decoding, byte by byte and little-endian.
#include "fsoundpcm.h"

#include <string.h>

namespace fsound {
namespace {

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters; the
// caller must have made sure that four bytes are there. Each byte is widened before its shift so
// that a top byte of 0x80 or more never reaches the sign bit of an int. The bytes 44 AC 00 00 give
// 0xAC44, or 44100.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool IsTag(const uint8_t* p, const char* tag)
{
    return p[0] == uint8_t(tag[0]) && p[1] == uint8_t(tag[1]) && p[2] == uint8_t(tag[2]) && p[3] == uint8_t(tag[3]);
}

// The fields of the format chunk as stored in the file. ReadFormat fills them unjudged; they can
// be relied on only after CheckFormat has returned Ok.
struct Format
{
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// Hands back the result it was given, so a caller can set the reason and return in one statement.
// Only the pointer is stored, so the text must outlive the call, as a string literal does.
WavResult Fail(WavResult result, const char* text, const char** why)
{
    if (why)
        *why = text;
    return result;
}

// WAVE_FORMAT_EXTENSIBLE names the real format by the GUID at byte 24 of
// its 40-byte format chunk; PCM's is {00000001-0000-0010-8000-00AA00389B71}.
const uint16_t kTagPcm = 1;
const uint16_t kTagExtensible = 0xFFFE;
const uint64_t kExtensibleLength = 40;
// The data sizes that writers which stream leave open: sox on a pipe
// writes 0x7ffff000 less what keeps it whole frames, others 0xFFFFFFFF.
const uint64_t kSoxOpenSize = 0x7ffff000u;
const uint64_t kOpenSize = 0xFFFFFFFFu;
const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

WavResult ReadFormat(const uint8_t* p, uint64_t length, Format* format, const char** why)
{
    if (length < 16)
        return Fail(WavResult::Bad, "format chunk too short", why);
    format->tag = Read16(p);
    format->channels = Read16(p + 2);
    format->rate = Read32(p + 4);
    format->blockAlign = Read16(p + 12);
    format->bits = Read16(p + 14);
    if (format->tag == kTagExtensible) {
        if (length < kExtensibleLength)
            return Fail(WavResult::Bad, "extensible format chunk too short", why);
        // Rewriting the tag lets CheckFormat test for a single value. With another sub-format the
        // tag stays extensible and is refused there as not PCM.
        if (memcmp(p + 24, kPcmSubFormat, sizeof(kPcmSubFormat)) == 0)
            format->tag = kTagPcm;
    }
    return WavResult::Ok;
}

WavResult CheckFormat(const Format& f, const char** why)
{
    if (f.tag != kTagPcm)
        return Fail(WavResult::Unsupported, "not PCM", why);
    if (f.channels != 1 && f.channels != 2)
        return Fail(WavResult::Unsupported, "channel count not 1 or 2", why);
    if (f.bits != 8 && f.bits != 16)
        return Fail(WavResult::Unsupported, "bit depth not 8 or 16", why);
    if (f.rate < 1000 || f.rate > 192000)
        return Fail(WavResult::Unsupported, "sample rate out of range", why);
    // 16-bit stereo needs 2 * (16 / 8) = 4. Once this holds, the block align is 1, 2 or 4 and
    // never zero, which DecodeWav and IsOpenSize need because they divide by it.
    if (f.blockAlign != f.channels * (f.bits / 8))
        return Fail(WavResult::Bad, "block align does not match format", why);
    return WavResult::Ok;
}

bool IsOpenSize(uint64_t length, const Format& f)
{
    return length == kOpenSize || length == kSoxOpenSize - kSoxOpenSize % f.blockAlign;
}

void Convert(const Format& f, const uint8_t* data, uint64_t frames, PcmSound* out)
{
    uint64_t count = frames * f.channels;
    out->samples.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512. 16-bit samples are already signed and only need their bytes joined.
        if (f.bits == 8)
            out->samples[size_t(i)] = int16_t((int(data[i]) - 128) * 256);
        else
            out->samples[size_t(i)] = int16_t(Read16(data + 2 * i));
    }
    out->rate = f.rate;
    out->channels = f.channels;
    out->sourceBits = f.bits;
    out->frames = uint32_t(frames);
}

}  // namespace

// Walks the chunks in file order and finishes at the first data chunk; what follows it is not
// examined. The sound is written by Convert alone, after every check has passed, which is what
// keeps it empty on failure.
WavResult DecodeWav(const uint8_t* data, size_t size, PcmSound* out, const char** why, WavCut* cut)
{
    *out = PcmSound();
    if (cut)
        *cut = WavCut();
    if (size < 12 || !IsTag(data, "RIFF") || !IsTag(data + 8, "WAVE"))
        return Fail(WavResult::NotWav, "not a RIFF WAVE file", why);
    Format format;
    bool haveFormat = false;
    uint64_t offset = 12;
    const uint64_t end = size;
    // A chunk needs its 8-byte header inside the image; a shorter tail ends the walk quietly. The
    // 64-bit offset cannot wrap, as a chunk adds at most a 32-bit length and a few bytes.
    while (offset + 8 <= end) {
        const uint8_t* chunk = data + offset;
        uint64_t length = Read32(chunk + 4);
        uint64_t body = offset + 8;
        if (IsTag(chunk, "data")) {
            if (!haveFormat)
                return Fail(WavResult::Bad, "data chunk before format chunk", why);
            // The format is judged here and not when it is read, so a file with an unsupported
            // format but no data chunk reports the missing data instead.
            WavResult check = CheckFormat(format, why);
            if (check != WavResult::Ok)
                return check;
            // A writer that streams leaves the size open, and a file cut
            // short holds less than its size: the data runs to the end of
            // the file.
            const uint64_t declared = length;
            // The subtraction cannot go below zero, since the loop condition guarantees that the
            // body starts at or before the end.
            if (length > end - body)
                length = end - body;
            // The division drops a partial last frame: 10 bytes at block align 4 give 2 frames,
            // and the last 2 bytes are ignored.
            uint64_t frames = length / format.blockAlign;
            if (frames == 0)
                return Fail(WavResult::Bad, "no sound data", why);
            if (frames > 0x7FFFFFFFu)
                return Fail(WavResult::Unsupported, "sound too long", why);
            Convert(format, data + body, frames, out);
            // With 1000 bytes declared, 402 present and block align 4, 100 frames are kept and the
            // cut reads declared 1000, kept 400.
            if (cut && declared > end - body && !IsOpenSize(declared, format)) {
                cut->declared = uint32_t(declared);
                cut->kept = uint32_t(frames * format.blockAlign);
            }
            return WavResult::Ok;
        }
        // Only the data chunk may overrun the image; for other chunks this test also makes the
        // reads in ReadFormat stay inside the buffer.
        if (body + length > end)
            return Fail(WavResult::Bad, "chunk runs past the end of the file", why);
        if (IsTag(chunk, "fmt ")) {
            WavResult read = ReadFormat(data + body, length, &format, why);
            if (read != WavResult::Ok)
                return read;
            haveFormat = true;
        }
        // RIFF chunks are padded to an even length, so a 5-byte body moves the walk on by 6. If
        // the pad byte is absent at the end of the image, the offset lands one past it and the
        // loop simply stops.
        offset = body + length + (length & 1);
    }
    return Fail(WavResult::Bad, haveFormat ? "no data chunk" : "no format chunk", why);
}

}  // namespace fsound
