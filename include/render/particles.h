// Particle systems: templates read from "PSYS" files (version 20) and the
// running pools that they advance and draw.
//
// A PSystem says how long particles live, where and how fast they start,
// what random push they get, how fast they are emitted and how their colour
// and size change with age. A ParticlePool is one running instance: 300
// particles moved between a live and a free list (never allocated one by
// one), an emitter matrix set by the owner and a clock. Particles are drawn
// as camera-facing quads through a WorldQuadBatch with additive blending.
//
// Rules:
// - One random generator is shared by every system for the whole run
//   (main thread only, no locking).
// - A life, period or particle rate of 0 or less emits nothing odd: no NaN,
//   no curve read outside its 20 entries.
#pragma once

#include <stdint.h>

#include "renderdevice.h"
#include "stringkvx.h"
#include "units.h"

class Stream;

const int PARTICLE_CURVE_SIZE = 20;
const int PARTICLE_POOL_CAPACITY = 300;
const uint32_t PARTICLE_NO_KEY = 0xFFFFFFFFu;

// Range block kinds and spherical component modes.
enum
{
    RANGE_BOX = 0,
    RANGE_SPHERICAL = 1,
    RANGE_MODE_UNIFORM = 0,
    RANGE_MODE_PULSE = 1,
};

struct ParticleRange
{
    float minimum, maximum, frequency;
    int mode;
};

struct ParticleRangeBlock
{
    int kind;
    ParticleRange component[3];
};

// The fields of a particle-system file, in file order.
struct PSystemParams
{
    uint32_t colourCurve[PARTICLE_CURVE_SIZE];  // ARGB; PARTICLE_NO_KEY = no key
    float sizeCurve[PARTICLE_CURVE_SIZE];
    uint32_t keptCurve[PARTICLE_CURVE_SIZE];
    float lifeMin, lifeMax;  // seconds
    ParticleRangeBlock force, startVelocity, startOffset;
    float keptFloat;
    float particlesPerPeriod;
    float startDelay;      // seconds
    float activeFraction;  // of the period, 0..1
    float period;          // seconds
    uint8_t keptByte;
    float keptA[3], keptB[4], keptC[3];
};

struct Particle
{
    Vector3 position, velocity, acceleration;
    float size;
    uint32_t colour;
    float lifeLeft, lifeTotal;
    Particle* next;
};

class ParticlePool
{
public:
    ParticlePool();

    int m_capacity;
    int m_liveCount;
    Particle m_particles[PARTICLE_POOL_CAPACITY];
    Particle* m_live;  // newest first
    Particle* m_free;
    Particle* m_draw[PARTICLE_POOL_CAPACITY];
    int m_drawCount;
    float m_clock;  // seconds
    Matrix4 m_emitter;
    Vector3 m_lastStartOffset;

private:
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;
};

// The 24-byte world-space vertex of VertexFormat 0.
struct WorldQuadVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(WorldQuadVertex) == 24, "WorldQuadVertex is the 24-byte world-space layout");

// The quad batcher's world-space side, implemented by its owner.
class WorldQuadBatch
{
public:
    virtual ~WorldQuadBatch() {}
    // format 0: world space; drops what was pending.
    virtual void Begin(int format) = 0;
    // The next four vertices to fill.
    virtual WorldQuadVertex* ReserveWorldQuad() = 0;
    virtual void Flush() = 0;
};

class PSystem : public PSystemParams
{
public:
    PSystem();
    ~PSystem();

    // Reads file through the virtual file system; without a texture of its
    // own the template draws with "data\fx\partAdd.tga". 1 loaded, 0 failed
    // after one log line.
    int Load(RenderDevice* device, const String& file);
    // Parses a particle file from its start; 0 for anything but a complete
    // version-20 file. A non-empty texture name is loaded (flags 12).
    int Read(RenderDevice* device, Stream& stream);
    // Moves, kills and emits particles, rebuilds the draw list and advances
    // the clock by dt seconds. Returns 1.
    int Update(ParticlePool& pool, float dt, float brightness);
    // Draws the draw list: blend mode 15 (left set), the template's texture
    // on stage 0. Returns 1.
    int Render(RenderDevice* device, WorldQuadBatch& batch, ParticlePool& pool);
    // Releases the texture and frees the name.
    void Release(RenderDevice* device);

    TextureHandle m_texture;
    String m_textureName;
    String m_name;  // set by the game

private:
    PSystem(const PSystem&) = delete;
    PSystem& operator=(const PSystem&) = delete;
};

// The shared generator: state = state x 214013 + 2531011, value = state >> 16.
uint32_t ParticleRandomState();
void SetParticleRandomState(uint32_t state);
unsigned ParticleRandom();
// minimum + (maximum - minimum) x value / 65535.
float ParticleUniform(float minimum, float maximum);
// A vector drawn from block at clock t (seconds).
Vector3 DrawRangeVector(const ParticleRangeBlock& block, float t);
// Curve samples at the age fraction x (0..1) of a particle's life.
float ParticleSizeAt(const PSystemParams& params, float x);
uint32_t ParticleColourAt(const PSystemParams& params, float x, float brightness);
// How many particles this step emits (step 2 of an update).
int ParticleEmissionCount(const PSystemParams& params, float clock, float dt);
