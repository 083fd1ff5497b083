// Play fuzz target: a level from fuzzed bytes (ground, hero start, diamonds,
// bags, spawn cells), fuzzed rules, then frames of fuzzed hero requests and
// frame times (4..100 ms) through the hero's control step, the actor pass
// and the lifetimes, as the game runs them. Checked each frame: cell codes
// 0, 128 or 1..31, lives never below 0, score never falls, at most one
// outcome per level, positions finite and in the level, nobody intangible
// without a glide or a flight.
#include <math.h>

#include <memory>

#include "contacts.h"
#include "foes.h"
#include "frametimer.h"
#include "fuzz_common.h"
#include "hero.h"
#include "world.h"

namespace {

class CountingSink : public WorldSink
{
public:
    void SpawnEffect(int, const Vector3& pos, float) override
    {
        Require(isfinite(pos.x) && isfinite(pos.y) && isfinite(pos.z), "event position");
    }
    void FlashScore() override {}
    void FlashLives(uint32_t) override {}
    Effect* CreateParticleEffect(int, const Vector3&, int ttl) override { return Made(EFFECT_KIND_PARTICLES, ttl); }
    Effect* CreateLightEffect(const Vector3&, float, uint32_t, bool, int ttl) override
    {
        return Made(EFFECT_KIND_LIGHT, ttl);
    }
    Effect* CreateTextEffect(const char*, const Vector3&, int ttl, float, uint32_t) override
    {
        return Made(EFFECT_KIND_TEXT, ttl);
    }

private:
    Effect* Made(int kind, int ttl)
    {
        Effect* effect = new Effect(kind);
        effect->m_timeToLive = ttl;
        return effect;
    }
};

struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int Next() { return pos < size ? data[pos++] : 0; }
    bool Left() const { return pos < size; }
};

std::string LevelText(Bytes& in, int width, int height)
{
    static const char ground[4] = {'.', '*', 'x', '*'};
    static const char items[8] = {'.', '.', '.', 'd', 'm', 'x', '1', '.'};
    std::string g, i;
    char name[16];
    for (int row = 0; row < height; ++row) {
        std::string gl, il;
        for (int col = 0; col < width; ++col) {
            int b = in.Next();
            gl += ground[b & 3];
            il += (b & 3) == 2 ? '.' : items[(b >> 2) & 7];
        }
        snprintf(name, sizeof(name), "r%x", (unsigned)row);
        g += std::string(" ") + name + "=\"" + gl + "\"";
        i += std::string(" ") + name + "=\"" + il + "\"";
    }
    return "<level><sizes x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height) + "\"/><ground" + g +
           "/><items" + i + "/></level>";
}

int outcomes = 0;

void OnLevelEnd(void*, int) { ++outcomes; }

void Check(World& world, int width, int height, int score)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t code = world.Cell(CellPos{x, y});
            Require(code == 0 || code == 128 || (code >= 1 && code <= 31), "cell code");
        }
    Require(world.m_lives >= 0, "lives");
    Require(world.m_score >= score, "score");
    Require(outcomes <= 1, "one outcome");
    for (Actor* actor : world.m_actors) {
        const Vector3& p = actor->m_pos;
        Require(isfinite(p.x) && isfinite(p.y) && isfinite(p.z), "finite position");
        bool flying = actor->m_type >= 0 && actor->m_type <= 7 && static_cast<const Item*>(actor)->m_flyMode != 0;
        if (!flying) {
            Require(p.x >= -1.0f && p.x <= width * 100.0f + 1.0f, "x in the level");
            Require(p.z >= -1.0f && p.z <= height * 100.0f + 1.0f, "z in the level");
        }
        if (actor->m_intangible)
            Require(flying || dynamic_cast<GlideModifier*>(actor->Modifier()), "intangible without a glide or flight");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetGameLogHook(SilentLog);
    Bytes in{data, size};
    int width = 2 + in.Next() % 19;
    int height = 2 + in.Next() % 19;
    std::string text = LevelText(in, width, height);
    XmlDocument* document = NewXmlDocument();
    BytesStream stream((const uint8_t*)text.data(), text.size());
    document->Load(stream);
    Require(document->ErrorText() == nullptr, "level text");

    CountingSink sink;
    FrameTimer timer;
    CrtRandom crt;
    WorldServices services;
    services.sink = &sink;
    services.timer = &timer;
    services.crt = &crt;
    services.levelEnd = OnLevelEnd;
    outcomes = 0;
    World world(services, 0.0f);
    std::vector<Rules> rules(1);
    Rules& r = rules[0];
    r.goalDiamonds = in.Next() % 3 - 1;
    r.numPirates = in.Next() % 4;
    r.pirateSpeed = 200 + in.Next() * 4;
    r.pirateTurnSpeed = 100;
    r.pirateRebornTime = 1000;
    r.delverSpeed = 100 + in.Next() * 4;
    r.delverTurnSpeed = in.Next();
    r.delverReloadTime = in.Next() * 8;
    r.delverRebornFxTime = in.Next() * 20;
    r.delverSpeedUpFxTime = r.delverFreezeFxTime = r.delverOverwhelmFxTime = in.Next() * 20;
    r.delverInvulnerabilityFxTime = r.delverFastReloadFxTime = in.Next() * 20;
    r.delverSpeedUpFxSpeed = 50 + in.Next();
    r.delverFastReloadFxReload = in.Next();
    r.itemBlinkTimeOut = in.Next() * 20;
    r.itemBlinkFreq = in.Next() % 8;
    r.bagPushedSpeed = 400;
    r.bagAboutToFallTime = in.Next() * 4;
    r.bagStartFallSpeed = 300;
    r.bagFallingAccel = in.Next() % 40;
    r.bagHeightToBreak = 1 + in.Next() % 4;
    r.bulletSpeed = 100 + in.Next();
    r.fxTimeOut = 500;
    r.itemDiamondScore = 25;
    r.itemGoldenPileScore = 250;
    r.itemPirateEatenScore = 50;
    for (ItemRule& item : r.items)
        item = ItemRule{in.Next() * 20, in.Next() * 20, in.Next() % 3, in.Next() * 20};
    world.m_lives = 1 + in.Next() % 3;
    Delver* hero = new Delver(world);
    world.m_hero = hero;
    world.AddActor(hero);
    std::unique_ptr<EnemySpawn> spawner(new EnemySpawn(world));
    world.m_spawner = spawner.get();
    GameRandom random;
    world.m_level.Read(document, rules, random);
    document->Release();
    world.m_level.Populate();
    timer.m_last = 100000;
    int score = world.m_score;
    for (int frame = 0; frame < 600 && in.Left(); ++frame) {
        int dt = 4 + in.Next() % 97;
        int b = in.Next();
        HeroRequest request;
        request.x = (b & 3) == 3 ? 0 : (b & 3) - 1;
        request.z = ((b >> 2) & 3) == 3 ? 0 : ((b >> 2) & 3) - 1;
        request.fire = (b & 16) != 0;
        timer.m_last += dt;
        timer.m_frameTime = dt;
        StepHeroControls(world, request);
        if (!LevelEnded(world))
            TickActors(world, dt);
        world.UpdateLifetimes(dt);
        Check(world, width, height, score);
        score = world.m_score;
    }
    world.FreeActors();
    return 0;
}
