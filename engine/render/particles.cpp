/*
 * Simulates particle systems and draws them as quads facing the view. A PSystem holds the
 * parameters and texture read from a file, while a ParticlePool holds the particles, clock and
 * emitter matrix that Update works on. The particles sit in one fixed array threaded into a live
 * list and a free list. Update moves, retires and spawns particles, then fills the draw list that
 * Render reads, so it must run before Render. Random draws share one global state, so their order
 * affects later values.
 */
#include "particles.h"

#include <math.h>
#include <string.h>

#include "filestreamQMK.h"
#include "logfile.h"
#include "psysformat.h"

namespace {

const char* const DEFAULT_TEXTURE = "data\\fx\\partAdd.tga";
const int TEXTURE_FLAGS = 12;
const float CURVE_STEP = 1.0f / PARTICLE_CURVE_SIZE;

uint32_t randomState = 0;

float Component(const ParticleRange& r, bool spherical, float t)
{
    // A fixed value is returned without a random draw, so it does not advance the shared sequence.
    if (r.minimum == r.maximum)
        return r.minimum;
    if (!spherical || r.mode == RANGE_MODE_UNIFORM)
        return ParticleUniform(r.minimum, r.maximum);
    // The pulse swings between the two ends with the clock: minimum 2, maximum 6 and a sine of
    // -0.5 give 2 + 0.5 * 4 = 4. No random number is used.
    if (r.mode == RANGE_MODE_PULSE)
        return r.minimum + fabsf(sinf(t * r.frequency)) * (r.maximum - r.minimum);
    return 0.0f;
}

int CurveIndex(float x)
{
    // The negated test also sends NaN to slot 0, before the conversion to int.
    if (!(x > 0.0f))
        return 0;
    int k = int(x * PARTICLE_CURVE_SIZE);
    // x = 1 would land one past the last slot, so it is pulled back.
    return k < PARTICLE_CURVE_SIZE ? k : PARTICLE_CURVE_SIZE - 1;
}

// The age fraction 0..1; a particle without a life of its own is at its end.
float AgeOf(const Particle& p)
{
    if (!(p.lifeTotal > 0.0f))
        return 1.0f;
    float x = (p.lifeTotal - p.lifeLeft) / p.lifeTotal;
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

uint32_t LerpByte(uint32_t a, uint32_t b, int shift, float t, float brightness)
{
    float ka = float((a >> shift) & 0xFF), kb = float((b >> shift) & 0xFF);
    // Going from 255 to 0 at t = 0.25 and brightness 1 gives 191.25, stored as 191. Brightness
    // above 1 can exceed a byte, hence the clamp before shifting back into place.
    float v = (ka + t * (kb - ka)) * brightness;
    int byte = int(v);
    byte = byte < 0 ? 0 : (byte > 255 ? 255 : byte);
    return uint32_t(byte) << shift;
}

void MoveLive(ParticlePool& pool, const PSystemParams& params, float dt)
{
    Particle* previous = nullptr;
    Particle* p = pool.m_live;
    while (p) {
        // next is saved because retiring p reuses its link for the free list.
        Particle* next = p->next;
        // The force feeds the acceleration, not the velocity, so it accumulates: a force of 2 over
        // dt 0.5 adds 1 to the acceleration for the rest of the particle's life.
        p->acceleration = Vec3Add(p->acceleration, Vec3Scale(DrawRangeVector(params.force, pool.m_clock), dt));
        p->lifeLeft -= dt;
        // The negated comparison retires a NaN lifetime too.
        if (!(p->lifeLeft > 0.0f)) {
            p->lifeLeft = 0.0f;
            if (previous)
                previous->next = next;
            else
                pool.m_live = next;
            p->next = pool.m_free;
            pool.m_free = p;
            --pool.m_liveCount;
        } else {
            p->velocity = Vec3Add(p->velocity, Vec3Scale(p->acceleration, dt));
            p->position = Vec3Add(p->position, Vec3Scale(p->velocity, dt));
            // previous advances only past survivors; a retired particle is no longer in the live
            // list and cannot be the one to relink from.
            previous = p;
        }
        p = next;
    }
}

Vector3 TransformDirection(const Vector3& v, const Matrix4& m)
{
    return Vector3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

void Spawn(ParticlePool& pool, const PSystemParams& params, int count)
{
    // A request larger than the free space is cut short rather than replacing live particles.
    int limit = pool.m_liveCount + count;
    while (pool.m_liveCount < pool.m_capacity && pool.m_liveCount < limit && pool.m_free) {
        Particle* p = pool.m_free;
        pool.m_free = p->next;
        p->next = pool.m_live;
        pool.m_live = p;
        ++pool.m_liveCount;
        p->lifeTotal = ParticleUniform(params.lifeMin, params.lifeMax);
        p->lifeLeft = p->lifeTotal;
        Vector3 offset = DrawRangeVector(params.startOffset, pool.m_clock);
        // Stored before the emitter transform, so this offset is in the emitter's own space.
        pool.m_lastStartOffset = offset;
        Vector3 velocity = DrawRangeVector(params.startVelocity, pool.m_clock);
        p->acceleration = Vec3Set(0.0f, 0.0f, 0.0f);
        // The emitter matrix is applied once, at birth. Moving the emitter later leaves particles
        // already in flight where they are, and its translation does not enter the velocity.
        p->position = Vec3TransformCoord(offset, pool.m_emitter);
        p->velocity = TransformDirection(velocity, pool.m_emitter);
    }
}

// Ages outside 0..1 (and NaN) are read at the nearer end of the curve.
float ClampAge(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

}  // namespace

uint32_t ParticleRandomState() { return randomState; }

void SetParticleRandomState(uint32_t state) { randomState = state; }

unsigned ParticleRandom()
{
    // A linear congruential step modulo 2^32. The upper 16 bits are returned, since the low bits
    // of such a generator repeat quickly. From state 0 the first result is 2531011 >> 16 = 38.
    randomState = randomState * 214013u + 2531011u;
    return randomState >> 16;
}

float ParticleUniform(float minimum, float maximum)
{
    // Draws of 0 and 65535 give the two ends, up to rounding. A number is drawn even when both
    // ends are equal.
    return minimum + (maximum - minimum) * float(ParticleRandom()) * (1.0f / 65535.0f);
}

Vector3 DrawRangeVector(const ParticleRangeBlock& block, float t)
{
    if (block.kind != RANGE_BOX && block.kind != RANGE_SPHERICAL)
        return Vec3Set(0.0f, 0.0f, 0.0f);
    bool spherical = block.kind == RANGE_SPHERICAL;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = Component(block.component[i], spherical, t);
    if (!spherical)
        return Vec3Set(c[0], c[1], c[2]);
    const float toRadians = 3.14159265f / 180.0f;
    // The components are radius, angle from +y towards +x, and elevation, both angles in degrees.
    // Radius 2, angle 90 and elevation 0 give about (2, 0, 0).
    float r = c[0], a = c[1] * toRadians, e = c[2] * toRadians;
    return Vec3Set(sinf(a) * r * cosf(e), cosf(a) * r * cosf(e), sinf(e) * r);
}

float ParticleSizeAt(const PSystemParams& params, float x)
{
    x = ClampAge(x);
    int k = CurveIndex(x);
    // f is the position between key k and the next one, so 0.5 gives their mean. Past the last key
    // there is no neighbour and its value is held.
    float f = (x - CURVE_STEP * k) * PARTICLE_CURVE_SIZE;
    if (k + 1 < PARTICLE_CURVE_SIZE && f != 0.0f)
        return params.sizeCurve[k] + f * (params.sizeCurve[k + 1] - params.sizeCurve[k]);
    return params.sizeCurve[k];
}

uint32_t ParticleColourAt(const PSystemParams& params, float x, float brightness)
{
    x = ClampAge(x);
    int k = CurveIndex(x);
    // Without a key on one side, the first or last entry stands in as the end of the blend, which
    // is why PsysDefaults sets both.
    int i = 0, j = PARTICLE_CURVE_SIZE - 1;
    for (int n = k; n >= 0; --n)
        if (params.colourCurve[n] != PARTICLE_NO_KEY) {
            i = n;
            break;
        }
    for (int n = k + 1; n < PARTICLE_CURVE_SIZE; ++n)
        if (params.colourCurve[n] != PARTICLE_NO_KEY) {
            j = n;
            break;
        }
    // i and j coincide when the age falls on a key in the last slot; the test avoids dividing by
    // zero. With keys at slots 10 and 20, an age of 12.5 steps gives t = 0.25.
    float t = j == i ? 0.0f : (x - CURVE_STEP * i) / (CURVE_STEP * (j - i));
    uint32_t a = params.colourCurve[i], b = params.colourCurve[j];
    return 0xFF000000u | LerpByte(a, b, 16, t, brightness) | LerpByte(a, b, 8, t, brightness) |
           LerpByte(a, b, 0, t, brightness);
}

int ParticleEmissionCount(const PSystemParams& params, float clock, float dt)
{
    // A period or rate of 0 or less (or NaN) has no emission to speak of.
    if (!(params.period > 0.0f) || !(params.particlesPerPeriod > 0.0f) || !(params.activeFraction > 0.0f))
        return 0;
    float e = clock - params.startDelay;
    if (e < 0.0f)
        return 0;
    // The clock is folded into one period, and emission happens in its first activeFraction. With
    // period 2 and fraction 0.5, particles appear during the first second of every two.
    float cycles = e / params.period;
    float phase = cycles - floorf(cycles);
    if (!(phase < params.activeFraction))
        return 0;
    float step = dt / params.period;
    step = step < 1.0f ? step : 1.0f;
    // A step is cut at the end of the active part so that the idle time after it emits nothing.
    bool toEnd = !(step < params.activeFraction - phase);
    step = toEnd ? params.activeFraction - phase : step;
    float spacing = params.activeFraction / params.particlesPerPeriod;
    float rate = 1.0f / spacing;
    if (spacing < step) {
        // Several particles fit in one step: period 1, 10 particles, fraction 1 and dt 0.25 give
        // 10 * 0.25 = 2.5, so 2. The comparison is made in float because converting an oversized
        // float to int is undefined.
        float n = rate * step;
        return n < float(PARTICLE_POOL_CAPACITY) ? int(n) : PARTICLE_POOL_CAPACITY;
    }
    // A step that reaches the end of the active part ends on the last slot
    // exactly (rate x active fraction = particles per period), so rounding
    // cannot drop the period's last particle.
    float before = phase * rate, after = toEnd ? params.particlesPerPeriod : (phase + step) * rate;
    // At most one slot boundary is crossed here. With rate 10, phase 0.48 and step 0.05, the slot
    // number goes from 4.8 to 5.3, so one particle is due.
    return int(after) != int(before) ? 1 : 0;
}

ParticlePool::ParticlePool()
    : m_capacity(PARTICLE_POOL_CAPACITY), m_liveCount(0), m_live(nullptr), m_free(nullptr), m_drawCount(0),
      m_clock(0.0f), m_emitter(MatrixIdentity()), m_lastStartOffset(Vec3Set(0.0f, 0.0f, 0.0f))
{
    memset(m_particles, 0, sizeof(m_particles));
    // Linking from the back makes m_particles[0] the first to be handed out. The links point into
    // this object's own array, so a memberwise copy would still point at the source pool.
    for (int i = PARTICLE_POOL_CAPACITY - 1; i >= 0; --i) {
        m_particles[i].next = m_free;
        m_free = &m_particles[i];
    }
}

PSystem::PSystem() : m_texture(-1) { PsysDefaults(this); }

// No device is at hand here to give the texture back, so Release has to be called beforehand.
PSystem::~PSystem() {}

int PSystem::Load(RenderDevice* device, const String& file)
{
    FileStream stream;
    if (!stream.Open(file.text(), OPEN_READ)) {
        LogLine("psys: cannot open %s", file.text());
        return 0;
    }
    if (!Read(device, stream)) {
        LogLine("psys: cannot read %s", file.text());
        return 0;
    }
    // Covers a file without a texture name as well as a named texture whose load left the handle
    // negative.
    if (m_texture < 0)
        device->LoadTexture(&m_texture, String(DEFAULT_TEXTURE), TEXTURE_FLAGS);
    return 1;
}

int PSystem::Read(RenderDevice* device, Stream& stream)
{
    uint8_t fixed[PSYS_FIXED_SIZE];
    // Decoding goes into a local copy, so a short or invalid file leaves the system's present
    // parameters and texture untouched.
    PSystemParams params;
    unsigned nameLength = 0;
    if (stream.Read(fixed, PSYS_FIXED_SIZE) != PSYS_FIXED_SIZE ||
        !PsysDecodeFixed(fixed, PSYS_FIXED_SIZE, &params, &nameLength))
        return 0;
    char* name = new char[nameLength + 1];
    bool complete = stream.Read(name, nameLength) == nameLength;
    name[complete ? nameLength : 0] = 0;
    if (complete) {
        *static_cast<PSystemParams*>(this) = params;
        m_textureName = name;
        // An empty name keeps whatever texture is already loaded; otherwise the old handle is
        // released before being replaced.
        if (!m_textureName.empty()) {
            if (m_texture >= 0)
                device->ReleaseTexture(&m_texture);
            m_texture = -1;
            device->LoadTexture(&m_texture, m_textureName, TEXTURE_FLAGS);
        }
    }
    delete[] name;
    return complete ? 1 : 0;
}

int PSystem::Update(ParticlePool& pool, float dt, float brightness)
{
    MoveLive(pool, *this, dt);
    // Spawning follows the move, so newborn particles are listed unaged at their start position.
    // m_clock advances at the very end, which lets movement, emission and range draws see the same
    // start-of-step time.
    Spawn(pool, *this, ParticleEmissionCount(*this, pool.m_clock, dt));
    pool.m_drawCount = 0;
    for (Particle* p = pool.m_live; p && pool.m_drawCount < PARTICLE_POOL_CAPACITY; p = p->next) {
        float age = AgeOf(*p);
        p->colour = ParticleColourAt(*this, age, brightness);
        p->size = ParticleSizeAt(*this, age);
        pool.m_draw[pool.m_drawCount++] = p;
    }
    pool.m_clock += dt;
    return 1;
}

int PSystem::Render(RenderDevice* device, WorldQuadBatch& batch, ParticlePool& pool)
{
    // Returns before touching device state when there is nothing to draw.
    if (pool.m_drawCount == 0)
        return 1;
    batch.Begin(0);
    Vector3 right, up, look;
    device->GetViewAxes(&right, &up, &look);
    device->SetBlendMode(15);
    device->SetTexture(0, &m_texture, 0.0f);
    for (int i = 0; i < pool.m_drawCount; ++i) {
        const Particle& p = *pool.m_draw[i];
        // The position is a corner of the quad, not its centre; the sides run 2 * size along the
        // view's right and up axes. Size 0.5 makes them exactly one axis vector long.
        Vector3 r = Vec3Scale(right, 2.0f * p.size), u = Vec3Scale(up, 2.0f * p.size);
        Vector3 corners[4] = {p.position, Vec3Add(p.position, r), Vec3Add(Vec3Add(p.position, r), u),
                              Vec3Add(p.position, u)};
        static const float uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
        WorldQuadVertex* v = batch.ReserveWorldQuad();
        // A null reservation skips this particle and the loop goes on.
        for (int k = 0; v && k < 4; ++k)
            v[k] = WorldQuadVertex{corners[k].x, corners[k].y, corners[k].z, p.colour, uv[k][0], uv[k][1]};
    }
    batch.Flush();
    return 1;
}

void PSystem::Release(RenderDevice* device)
{
    if (m_texture >= 0 && device)
        device->ReleaseTexture(&m_texture);
    // -1 marks the handle as empty, so a second Release or a later Read does not release it again.
    m_texture = -1;
    m_textureName.clear();
    m_name.clear();
}
