/*
 * Decodes a particle-system file from memory into PSystemParams and supplies the defaults used
 * before a file is loaded. The header and length are checked once, after which the fixed fields
 * are read strictly in file order. PsysDecode adds the texture name behind them, while
 * PSystem::Read calls PsysDecodeFixed directly and reads the name from its stream.
 */
#include "psysformat.h"

#include <string.h>

#include "bytereader.h"

namespace {

// The fixed part's fields; the caller has checked that the whole fixed
// part is there, so no read fails.
struct FieldReader : ByteReader
{
    void Floats(float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = F32();
    }
    void Range(ParticleRange* r)
    {
        // One range takes 16 bytes in this order; changing the order shifts the meaning of the
        // stored values.
        r->minimum = F32();
        r->maximum = F32();
        r->frequency = F32();
        r->mode = int32_t(U32());
    }
};

}  // namespace

void PsysDefaults(PSystemParams* p)
{
    memset(p, 0, sizeof(*p));
    for (int i = 0; i < PARTICLE_CURVE_SIZE; ++i) {
        p->colourCurve[i] = PARTICLE_NO_KEY;
        p->sizeCurve[i] = 1.0f;
    }
    // Both end slots need a key because ParticleColourAt falls back on them.
    p->colourCurve[0] = 0x00FFFFFFu;
    p->colourCurve[PARTICLE_CURVE_SIZE - 1] = 0x00000000u;
    p->particlesPerPeriod = 10.0f;
    p->activeFraction = 1.0f;
    p->period = 1.0f;
}

bool PsysDecodeFixed(const uint8_t* bytes, uint64_t size, PSystemParams* out, unsigned* nameLength)
{
    // The size test comes first so that the magic and version bytes are known to be there before
    // they are read.
    if (!bytes || size < PSYS_FIXED_SIZE || memcmp(bytes, "PSYS", 4) != 0 || bytes[4] != PSYS_VERSION)
        return false;
    // Reading starts at 5, behind the four magic bytes and the version.
    FieldReader r{{bytes, size, 5, true}};
    for (uint32_t& c : out->colourCurve)
        c = r.U32();
    r.Floats(out->sizeCurve, PARTICLE_CURVE_SIZE);
    for (uint32_t& c : out->keptCurve)
        c = r.U32();
    out->lifeMin = r.F32();
    out->lifeMax = r.F32();
    out->force.kind = int32_t(r.U32());
    out->startVelocity.kind = int32_t(r.U32());
    out->startOffset.kind = int32_t(r.U32());
    // The ranges are interleaved: the first component of force, velocity and offset, then the
    // second of each, then the third.
    for (int c = 0; c < 3; ++c) {
        r.Range(&out->force.component[c]);
        r.Range(&out->startVelocity.component[c]);
        r.Range(&out->startOffset.component[c]);
    }
    out->keptFloat = r.F32();
    out->particlesPerPeriod = r.F32();
    out->startDelay = r.F32();
    out->activeFraction = r.F32();
    out->period = r.F32();
    // This byte is discarded, but it must be read to keep the following fields in place.
    r.U8();
    out->keptByte = r.U8();
    r.Floats(out->keptA, 3);
    r.Floats(out->keptB, 4);
    r.Floats(out->keptC, 3);
    *nameLength = r.U16();
    // Catches a field list that no longer adds up to the fixed size: 5 header bytes, 240 for the
    // curves, 144 for nine ranges and 84 for the rest make 473.
    return r.ok && r.pos == PSYS_FIXED_SIZE;
}

bool PsysDecode(const uint8_t* bytes, uint64_t size, PSystemParams* out, const uint8_t** name, unsigned* nameLength)
{
    if (!PsysDecodeFixed(bytes, size, out, nameLength))
        return false;
    // The subtraction cannot wrap, as the fixed part was already found to fit. With size 480, a
    // name of 7 bytes passes and 8 fails. The returned name points into the buffer and has no
    // terminator.
    if (uint64_t(*nameLength) > size - PSYS_FIXED_SIZE)
        return false;
    *name = bytes + PSYS_FIXED_SIZE;
    return true;
}
