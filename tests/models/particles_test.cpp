/*
 * Checks particle code against hand-worked numbers, from single functions up to whole systems.
 * Random draws, emission counts, curves and range vectors are called directly. The pool tests step
 * a system through Update, which ages particles, returns dead ones to the free list, emits new
 * ones and refills the draw list that Render turns into quads. File tests go from text through
 * PsysParseText and PsysEncode to a file that Load reads back. The random generator keeps one
 * state shared by its callers, so tests that need a fixed sequence set that state first.
 */
#include <math.h>

#include "model_fixture.h"
#include "particles.h"
#include "psysformat.h"
#include "psyswriter.h"

namespace {

// Records the quads of one batch.
class RecordingBatch : public WorldQuadBatch
{
public:
    void Begin(int format) override
    {
        formats.push_back(format);
        // Quads restart with each batch, while formats and flushes keep adding up, so a test can
        // count batches over several Render calls.
        quads.clear();
    }
    WorldQuadVertex* ReserveWorldQuad() override
    {
        // Growing the vector may move its elements, so the returned pointer holds only until the
        // next reserve or Begin; a quad has to be filled before the next is asked for.
        quads.emplace_back();
        return quads.back().v;
    }
    void Flush() override { ++flushes; }

    struct Quad
    {
        WorldQuadVertex v[4];
    };
    std::vector<int> formats;
    std::vector<Quad> quads;
    int flushes = 0;
};

PSystemParams Defaults()
{
    PSystemParams p;
    PsysDefaults(&p);
    return p;
}

// Particles emitted over seconds of steps of dt from clock 0.
int Emitted(const PSystemParams& p, float seconds, float dt, float from = 0.0f)
{
    int total = 0;
    // Rounded, not truncated: 0.99 / 0.01 may land just under 99 in float, and a plain cast would
    // then lose the last step.
    int steps = int(lroundf(seconds / dt));
    // Each clock is computed from the step index, so rounding errors do not pile up as they would
    // in a running sum.
    for (int i = 0; i < steps; ++i)
        total += ParticleEmissionCount(p, from + i * dt, dt);
    return total;
}

int ListLength(const Particle* p)
{
    int n = 0;
    for (; p; p = p->next)
        ++n;
    return n;
}

}  // namespace

TEST(ParticleRandom, SharedGeneratorSequence)
{
    SetParticleRandomState(0);
    const unsigned expected[] = {38, 7719, 54006, 2437, 41623};
    for (unsigned e : expected)
        EXPECT_EQ(e, ParticleRandom());
    // A draw is the upper 16 bits of the new state: 2727824503 >> 16 is 41623, the fifth value
    // above.
    EXPECT_EQ(2727824503u, ParticleRandomState());
    SetParticleRandomState(0);
    // Dividing by 65535, the largest draw, lets the upper bound be reached; the first draw, 38,
    // gives about 2.0023.
    EXPECT_FLOAT_EQ(2.0f + 4.0f * 38.0f / 65535.0f, ParticleUniform(2.0f, 6.0f));
}

TEST(ParticleEmission, CountsByPeriodAndSpacing)
{
    PSystemParams p = Defaults();
    // Ten particles over a period of 1 are 0.1 apart. Starting half a step late puts each emission
    // time inside a step (0.1 lies between 0.095 and 0.105), so float rounding cannot move it into
    // a neighbour.
    EXPECT_EQ(10, Emitted(p, 1.0f, 0.01f, 0.005f));
    EXPECT_EQ(30, Emitted(p, 3.0f, 0.02f, 0.01f));
    // A step longer than the spacing emits several at once.
    EXPECT_EQ(5, ParticleEmissionCount(p, 0.0f, 0.5f));
    // A small step emits at most one.
    for (float clock = 0.0f; clock < 1.0f; clock += 0.013f)
        EXPECT_LE(ParticleEmissionCount(p, clock, 0.013f), 1);

    // Emission is squeezed into the active part: 10 particles in the first second of each 2 second
    // period, then a silent second.
    PSystemParams pulsed = Defaults();
    pulsed.period = 2.0f;
    pulsed.activeFraction = 0.5f;
    EXPECT_EQ(10, Emitted(pulsed, 1.0f, 0.01f, 0.005f));
    // Ends at clock 1.995, just before the next period starts emitting at 2.
    EXPECT_EQ(0, Emitted(pulsed, 0.99f, 0.01f, 1.005f));
    EXPECT_EQ(10, Emitted(pulsed, 1.0f, 0.01f, 2.005f));

    PSystemParams delayed = Defaults();
    delayed.startDelay = 0.5f;
    EXPECT_EQ(0, Emitted(delayed, 0.5f, 0.01f));

    // Each row spoils one value. NaN needs its own row because comparisons such as period <= 0 are
    // false for it, so a guard in that form would let it through.
    struct Broken
    {
        float period, rate, active;
    } broken[] = {{0.0f, 10.0f, 1.0f}, {-1.0f, 10.0f, 1.0f}, {1.0f, 0.0f, 1.0f},
                  {1.0f, -3.0f, 1.0f}, {1.0f, 10.0f, 0.0f},  {NAN, 10.0f, 1.0f}};
    for (const Broken& b : broken) {
        PSystemParams q = Defaults();
        q.period = b.period;
        q.particlesPerPeriod = b.rate;
        q.activeFraction = b.active;
        EXPECT_EQ(0, Emitted(q, 1.0f, 0.1f)) << b.period << " " << b.rate << " " << b.active;
    }
}

TEST(ParticleCurves, SizeAndColourInterpolate)
{
    PSystemParams p = Defaults();
    for (int i = 0; i < PARTICLE_CURVE_SIZE; ++i) {
        p.sizeCurve[i] = float(i);
        p.colourCurve[i] = PARTICLE_NO_KEY;
    }
    p.colourCurve[0] = 0x00000000u;
    p.colourCurve[10] = 0x00C86420u;  // red 200, green 100, blue 32
    // Entry i stands at age i / 20, so age 0.125 reads position 2.5, halfway between sizes 2 and
    // 3. Age 0.99 would be position 19.8, past the last entry, and is held at 19.
    EXPECT_FLOAT_EQ(2.5f, ParticleSizeAt(p, 0.125f));
    EXPECT_FLOAT_EQ(19.0f, ParticleSizeAt(p, 0.99f));
    EXPECT_FLOAT_EQ(19.0f, ParticleSizeAt(p, 1.0f));
    EXPECT_FLOAT_EQ(0.0f, ParticleSizeAt(p, -0.5f));

    // Up to age 0.5 between keys 0 and 10; then towards entry 19's bytes.
    EXPECT_EQ(0xFF643210u, ParticleColourAt(p, 0.25f, 1.0f));
    EXPECT_EQ(0xFFC86420u, ParticleColourAt(p, 0.5f, 1.0f));
    // With no later key set, the marker in entry 19 is itself read as a colour, with red 255 at
    // age 0.95. Age 0.75 is 0.25 / 0.45 of the way there: 55 x 0.556 is 30.6, cut to 30, giving
    // red 230.
    uint32_t late = ParticleColourAt(p, 0.75f, 1.0f);
    EXPECT_EQ(200u + uint32_t((255 - 200) * (0.25f / 0.45f)), (late >> 16) & 0xFF);
    // The last argument scales the colour: half of 100, 50, 16 is 50, 25, 8. Alpha is masked out
    // of this comparison.
    EXPECT_EQ(0xFF321908u, ParticleColourAt(p, 0.25f, 0.5f) | 0xFF000000u);
    // Ages outside 0..1 are read at the ends of the curve.
    EXPECT_EQ(0xFF000000u, ParticleColourAt(p, -1.0f, 1.0f));
    EXPECT_EQ(0xFFFFFFFFu, ParticleColourAt(p, 1.0f, 1.0f));
}

TEST(ParticleRanges, BoxAndSphericalVectors)
{
    // Equal minimum and maximum leave no span, so the result does not depend on the random draw.
    ParticleRangeBlock fixed = {RANGE_BOX, {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}}};
    Vector3 v = DrawRangeVector(fixed, 0.0f);
    EXPECT_EQ(1.0f, v.x);
    EXPECT_EQ(3.0f, v.z);
    // Radius 2, azimuth 90, elevation 0: along x.
    ParticleRangeBlock sphere = {RANGE_SPHERICAL, {{2, 2, 0, 0}, {90, 90, 0, 0}, {0, 0, 0, 0}}};
    v = DrawRangeVector(sphere, 0.0f);
    EXPECT_NEAR(2.0f, v.x, 1e-5f);
    EXPECT_NEAR(0.0f, v.y, 1e-5f);
    // Pulsed radius: minimum + |sin(t x frequency)| x span.
    ParticleRangeBlock pulse = {RANGE_SPHERICAL, {{1, 3, 2, RANGE_MODE_PULSE}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    // Azimuth 0 points along y, so the radius shows up there: 1 + sin(0.5) x 2 is about 1.96.
    EXPECT_NEAR(1.0f + fabsf(sinf(0.5f)) * 2.0f, DrawRangeVector(pulse, 0.25f).y, 1e-5f);
    // An unknown kind yields the zero vector, even though each component here has a minimum of 1.
    ParticleRangeBlock odd = {7, {{1, 5, 0, 0}, {1, 5, 0, 0}, {1, 5, 0, 0}}};
    v = DrawRangeVector(odd, 0.0f);
    EXPECT_EQ(0.0f, v.x + v.y + v.z);
    SetParticleRandomState(0);
    ParticleRangeBlock box = {RANGE_BOX, {{0, 1, 0, 0}, {-1, 1, 0, 0}, {5, 5, 0, 0}}};
    for (int i = 0; i < 50; ++i) {
        v = DrawRangeVector(box, 0.0f);
        EXPECT_TRUE(v.x >= 0.0f && v.x <= 1.0f && v.y >= -1.0f && v.y <= 1.0f && v.z == 5.0f);
    }
}

TEST(ParticlePoolTest, LiveAndFreeListsAndDeathInTheSameUpdate)
{
    PSystem system;
    system.lifeMin = system.lifeMax = 0.25f;
    ParticlePool pool;
    EXPECT_EQ(PARTICLE_POOL_CAPACITY, ListLength(pool.m_free));
    EXPECT_EQ(&pool.m_particles[0], pool.m_free);
    pool.m_emitter = MatrixTranslation(100.0f, 0.0f, 0.0f);
    system.Update(pool, 0.05f, 1.0f);  // 0.5 tenths: crosses no boundary
    // The clock goes from 0.05 to 0.15 and crosses 0.1, so one particle is born, at the emitter's
    // position. It starts ageing only in the next update.
    system.Update(pool, 0.1f, 1.0f);
    ASSERT_EQ(1, pool.m_liveCount);
    EXPECT_EQ(100.0f, pool.m_live->position.x);
    Particle* first = pool.m_live;
    // Life 0.25: gone in the update that takes it to 0, and off the draw list.
    for (int i = 0; i < 2; ++i)
        system.Update(pool, 0.1f, 1.0f);
    EXPECT_EQ(3, pool.m_liveCount);
    // The first particle had 0.05 left and dies here, while the clock passes 0.4 and one is born:
    // 3 - 1 + 1. Deaths must come before births for the record to be reused at once.
    system.Update(pool, 0.06f, 1.0f);
    // The dead particle went back to the free list's front, and this
    // update's one new particle is that record again, with a full life.
    EXPECT_EQ(3, pool.m_liveCount);
    EXPECT_EQ(first, pool.m_live);
    EXPECT_FLOAT_EQ(0.25f, first->lifeLeft);
    // Records are recycled, so a dead one left on the draw list could later show another
    // particle's data.
    for (int i = 0; i < pool.m_drawCount; ++i)
        EXPECT_GT(pool.m_draw[i]->lifeLeft, 0.0f);
    EXPECT_EQ(pool.m_liveCount, pool.m_drawCount);
    // Each record is on exactly one of the two lists; a lost or doubly linked one would upset this
    // sum.
    EXPECT_EQ(PARTICLE_POOL_CAPACITY, ListLength(pool.m_live) + ListLength(pool.m_free));
    EXPECT_NEAR(0.41f, pool.m_clock, 1e-5f);

    // A full pool waits for deaths.
    PSystem flood;
    // Life far exceeds the one second simulated, so nothing dies while about 1000 births are asked
    // for per update.
    flood.lifeMin = flood.lifeMax = 100.0f;
    flood.particlesPerPeriod = 10000.0f;
    ParticlePool full;
    for (int i = 0; i < 10; ++i)
        flood.Update(full, 0.1f, 1.0f);
    EXPECT_EQ(PARTICLE_POOL_CAPACITY, full.m_liveCount);
    EXPECT_EQ(nullptr, full.m_free);
}

TEST(ParticlePoolTest, NoLifeMeansNoNaN)
{
    PSystem system;
    // Every drawn life is zero or less, where age as a fraction of life could become 0 / 0. Such
    // particles are drawn once with the end colour, then removed by the next update.
    system.lifeMin = -1.0f;
    system.lifeMax = 0.0f;
    ParticlePool pool;
    system.Update(pool, 0.5f, 1.0f);
    // Stops the loop below from passing on an empty list.
    ASSERT_GT(pool.m_drawCount, 0);
    for (int i = 0; i < pool.m_drawCount; ++i) {
        EXPECT_FALSE(isnan(pool.m_draw[i]->size));
        EXPECT_EQ(system.colourCurve[19] | 0xFF000000u, pool.m_draw[i]->colour);
    }
    system.Update(pool, 0.001f, 1.0f);
    EXPECT_EQ(0, ListLength(pool.m_live) - pool.m_liveCount);
    EXPECT_LE(pool.m_liveCount, 1);
}

TEST_F(ModelTest, ParticleFilesParseAndBadOnesFail)
{
    // Only some keys are given, so the checks below also show that an unset colour entry keeps its
    // marker.
    PsysSource source;
    std::string error;
    ASSERT_TRUE(PsysParseText("colour 5 0x00112233\nsize 3 2.5\nlife 1 2\n"
                              "velocity sphere 1 2 0 0  0 360 0 0  45 45 0 0\n"
                              "rate 25\ndelay 0.5\nactive 0.75\nperiod 3\n",
                              &source, &error))
        << error;
    PSystem system;
    ASSERT_EQ(1, system.Load(device, String(WriteBytes("spark.psys", PsysEncode(source)).c_str())));
    EXPECT_EQ(0x00112233u, system.colourCurve[5]);
    EXPECT_EQ(PARTICLE_NO_KEY, system.colourCurve[6]);
    EXPECT_FLOAT_EQ(2.5f, system.sizeCurve[3]);
    EXPECT_FLOAT_EQ(2.0f, system.lifeMax);
    EXPECT_EQ(RANGE_SPHERICAL, system.startVelocity.kind);
    EXPECT_FLOAT_EQ(360.0f, system.startVelocity.component[1].maximum);
    EXPECT_FLOAT_EQ(45.0f, system.startVelocity.component[2].minimum);
    EXPECT_FLOAT_EQ(25.0f, system.particlesPerPeriod);
    EXPECT_FLOAT_EQ(0.5f, system.startDelay);
    EXPECT_FLOAT_EQ(0.75f, system.activeFraction);
    EXPECT_FLOAT_EQ(3.0f, system.period);
    EXPECT_STREQ("", system.m_textureName.text());
    system.Release(device);

    source.texture = "data\\fx\\bubble.tga";
    std::vector<uint8_t> named = PsysEncode(source);
    ASSERT_EQ(1, system.Load(device, String(WriteBytes("named.psys", named).c_str())));
    EXPECT_STREQ("data\\fx\\bubble.tga", system.m_textureName.text());

    // Changed after named was encoded, so the other three cases keep a valid version and fail only
    // for their own damage.
    source.version = 19;
    std::vector<uint8_t> cut(named.begin(), named.end() - 1);
    std::vector<uint8_t> magic = named;
    magic[0] = 'Q';
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {{"v19.psys", PsysEncode(source)},
               {"cut.psys", cut},
               {"magic.psys", magic},
               {"short.psys", std::vector<uint8_t>(named.begin(), named.begin() + 300)}};
    for (const Case& c : bad) {
        PSystem failed;
        std::string path = WriteBytes(c.name, c.bytes);
        EXPECT_EQ(0, failed.Load(device, String(path.c_str()))) << c.name;
        EXPECT_NE(std::string::npos, LogText().find("psys: cannot read " + path)) << c.name;
        // The file holds a rate of 25, so 10 shows that a failed load leaves the default in place.
        EXPECT_EQ(10.0f, failed.particlesPerPeriod) << c.name;
    }
    PSystem missing;
    EXPECT_EQ(0, missing.Load(device, String((folder + "none.psys").c_str())));
    EXPECT_NE(std::string::npos, LogText().find("psys: cannot open " + folder + "none.psys"));
    system.Release(device);
}

TEST_F(ModelTest, ParticlesRenderAsCameraFacingQuads)
{
    PSystem system;
    system.lifeMin = system.lifeMax = 10.0f;
    // A flat curve makes the size independent of age.
    for (float& s : system.sizeCurve)
        s = 0.5f;
    ParticlePool pool;
    RecordingBatch batch;
    // With nothing to draw, Render still succeeds but never begins a batch.
    EXPECT_EQ(1, system.Render(device, batch, pool));
    EXPECT_TRUE(batch.formats.empty());
    pool.m_emitter = MatrixTranslation(1.0f, 2.0f, 3.0f);
    // Crosses 0.1, 0.2 and 0.3, giving three particles still at the emitter.
    system.Update(pool, 0.35f, 1.0f);
    ASSERT_EQ(3, pool.m_drawCount);
    device->LoadIdentity();
    // Set to another value first, so that the 15 checked below must come from Render.
    device->SetBlendMode(0);
    EXPECT_EQ(1, system.Render(device, batch, pool));
    EXPECT_EQ(std::vector<int>{0}, batch.formats);
    EXPECT_EQ(1, batch.flushes);
    ASSERT_EQ(3u, batch.quads.size());
    EXPECT_EQ(15, device->GetBlendMode());
    // Identity view: right is +x, up is +y; corners P, P + R, P + R + U, P + U.
    const WorldQuadVertex* v = batch.quads[0].v;
    // Size 0.5 gives a side of 1, twice the size, and the particle's position is the first corner.
    const float corners[4][2] = {{1, 2}, {2, 2}, {2, 3}, {1, 3}};
    const float uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(corners[k][0], v[k].x) << k;
        EXPECT_FLOAT_EQ(corners[k][1], v[k].y) << k;
        EXPECT_FLOAT_EQ(3.0f, v[k].z);
        EXPECT_EQ(pool.m_draw[0]->colour, v[k].colour);
        EXPECT_EQ(uv[k][0], v[k].u);
        EXPECT_EQ(uv[k][1], v[k].v);
    }
    system.Release(device);
}
