// A world to play in for tests: a level from one ASCII picture, the hero
// and the spawner made as the game makes them, a recording sink and
// renderer, a model loader for registries, the test clock and frames of
// requests.
//
// Picture characters (drawn as seen from above: the first line is the last
// row): '#' rock, '.' earth, '_' dug; on a dug cell 'H' the hero's start,
// 'D' a diamond, 'B' a bag, 'S' a pirate spawn cell; on earth 'b' a bag and
// 'd' a diamond.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "actordraw.h"
#include "contacts.h"
#include "foes.h"
#include "frametimer.h"
#include "hero.h"
#include "registry.h"
#include "world.h"
#include "world_fixture.h"

class RecordingSink : public WorldSink
{
public:
    struct Spawn
    {
        int id;
        Vector3 pos;
        float scale;
    };
    void SpawnEffect(int id, const Vector3& pos, float scale) override { spawns.push_back(Spawn{id, pos, scale}); }
    void FlashScore() override { ++scoreFlashes; }
    void FlashLives(uint32_t colour) override { livesFlashes.push_back(colour); }
    bool InPlayMode() const override { return playMode; }
    Effect* CreateParticleEffect(int id, const Vector3& pos, int timeToLive) override
    {
        return Made(EFFECT_KIND_PARTICLES, pos, timeToLive);
    }
    Effect* CreateLightEffect(const Vector3& pos, float, uint32_t, bool, int timeToLive) override
    {
        return Made(EFFECT_KIND_LIGHT, pos, timeToLive);
    }
    Effect* CreateTextEffect(const char* text, const Vector3& pos, int timeToLive, float, uint32_t) override
    {
        texts.push_back(text);
        return Made(EFFECT_KIND_TEXT, pos, timeToLive);
    }
    int Count(int id) const
    {
        int n = 0;
        for (const Spawn& s : spawns)
            n += s.id == id;
        return n;
    }

    std::vector<Spawn> spawns;
    std::vector<uint32_t> livesFlashes;
    std::vector<std::string> texts;
    int scoreFlashes = 0;
    bool playMode = false;

private:
    Effect* Made(int kind, const Vector3& pos, int timeToLive)
    {
        Effect* effect = new Effect(kind);
        effect->m_pos = pos;
        effect->m_timeToLive = timeToLive;
        return effect;
    }
};

// Records every model drawn and keeps count of animation states.
class RecordingRenderer : public ActorRenderer
{
public:
    struct DrawCall
    {
        const ModelEntity* model;
        Matrix4 world;
        ActorMaterial material;
    };
    AnimationState* BindAnimation(const ModelEntity&) override
    {
        ++liveStates;
        return reinterpret_cast<AnimationState*>(new int(0));
    }
    void AnimateModel(const ModelEntity&, AnimationState* state, int dt) override
    {
        *reinterpret_cast<int*>(state) += dt;
    }
    void ReleaseAnimation(AnimationState* state) override
    {
        --liveStates;
        delete reinterpret_cast<int*>(state);
    }
    void DrawModel(const ModelEntity& model, AnimationState*, const Matrix4& world,
                   const ActorMaterial& material) override
    {
        draws.push_back(DrawCall{&model, world, material});
    }
    void PushDepthMode(int mode) override { depthModes.push_back(mode); }
    void PopDepthMode() override { depthModes.push_back(-1); }

    std::vector<DrawCall> draws;
    std::vector<int> depthModes;
    int liveStates = 0;
};

// Loads every model (the registry keeps a placeholder pointer) with the
// texture handle written as the entity's "tex" (7 without one); no particle
// systems or sounds.
class FakeModelLoader : public EntityLoader
{
public:
    AnimatedModel* LoadModel(const char*, const char* texture, int* textureHandle) override
    {
        *textureHandle = texture && *texture ? atoi(texture) : 7;
        return reinterpret_cast<AnimatedModel*>(this);
    }
    void FreeModel(AnimatedModel*) override {}
    PSystem* LoadPsys(const char*) override { return nullptr; }
    void FreePsys(PSystem*) override {}
    uint32_t SampleLoad(const void*, unsigned, int, unsigned) override { return 0; }
    bool SampleGetSetup(uint32_t, SampleSetup&) override { return false; }
    bool SampleSetSetup(uint32_t, const SampleSetup&) override { return false; }
    int ErrorGetCode() override { return 0; }
    void ModelMeshes(AnimatedModel*, std::vector<ModelMeshStrips>&) override {}
};

// The numbers of one difficulty; no item drops and no pirates unless a
// test asks for them.
inline Rules PlayRules()
{
    Rules r;
    r.name = "test";
    r.goalDiamonds = -1;
    r.fxTimeOut = 1500;
    r.itemBlinkTimeOut = 3000;
    r.itemBlinkFreq = 300;
    r.itemDiamondScore = 25;
    r.itemGoldenPileScore = 250;
    r.itemPirateEatenScore = 100;
    r.camMinDist = 900;
    r.camMaxDist = 1300;
    r.delverSpeed = 320;
    r.delverTurnSpeed = 90;
    r.bulletSpeed = 120;
    r.delverReloadTime = 1200;
    r.delverFastReloadFxTime = 10000;
    r.delverFastReloadFxReload = 400;
    r.delverRebornFxTime = 3000;
    r.delverSpeedUpFxTime = 8000;
    r.delverSpeedUpFxSpeed = 200;
    r.delverFreezeFxTime = 6000;
    r.delverInvulnerabilityFxTime = 8000;
    r.delverOverwhelmFxTime = 7000;
    r.pirateSpeed = 460;
    r.pirateTurnSpeed = 120;
    r.pirateRebornTime = 7000;
    r.bagPushedSpeed = 500;
    r.bagAboutToFallTime = 700;
    r.bagStartFallSpeed = 400;
    r.bagFallingAccel = 2;
    r.bagHeightToBreak = 2;
    return r;
}

inline uint32_t& TestClock()
{
    static uint32_t now = 100000;
    return now;
}

inline uint32_t ReadTestClock() { return TestClock(); }

class PlayWorld
{
public:
    PlayWorld() : timer(&ReadTestClock), world(Services(), 0.0f)
    {
        InstallGameXml();
        TestClock() = 100000;  // well past pirateRebornTime, as the real clock is
        timer.Update();
    }

    WorldServices Services()
    {
        WorldServices s;
        s.timer = &timer;
        s.crt = &crt;
        s.sink = &sink;
        s.renderer = &renderer;
        s.levelEnd = &PlayWorld::OnLevelEnd;
        s.levelEndContext = this;
        return s;
    }

    // Builds the level of the picture (rules as given, the level's
    // difficulty 0) with a new hero and spawner, as a level load does.
    void Load(const std::vector<std::string>& picture, const Rules& rules = PlayRules())
    {
        std::vector<std::string> ground;
        std::vector<std::string> items;
        for (const std::string& line : picture) {
            std::string g = line;
            std::string i(line.size(), '.');
            for (size_t k = 0; k < line.size(); ++k) {
                char c = line[k];
                g[k] = c == '#' ? 'x' : (c == '.' || c == 'b' || c == 'd') ? '_' : '*';
                i[k] = c == 'H'                 ? '1'
                       : (c == 'D' || c == 'd') ? 'd'
                       : (c == 'B' || c == 'b') ? 'm'
                       : c == 'S'               ? 'x'
                                                : '.';
            }
            ground.push_back(g);
            items.push_back(i);
        }
        world.FreeActors();
        spawner.reset();
        outcomes.clear();
        world.m_level.Clear();
        std::vector<Rules> all(1, rules);
        ReadLevelText(world.m_level, PictureLevel(ground, items), all);
        hero = new Delver(world);
        world.m_hero = hero;
        world.AddActor(hero);
        spawner.reset(new EnemySpawn(world));
        world.m_spawner = spawner.get();
        world.m_level.Populate();
    }

    // One play frame: the clock, the hero's controls, the actor pass, the
    // lifetimes.
    void Frame(const HeroRequest& request, int dt = 20)
    {
        TestClock() += (uint32_t)dt;
        timer.Update();
        StepHeroControls(world, request);
        if (!LevelEnded(world))
            TickActors(world, dt);
        world.UpdateLifetimes(dt);
        if (!world.m_hero)
            hero = nullptr;
    }
    void Run(const HeroRequest& request, int ms, int dt = 20)
    {
        for (int t = 0; t < ms; t += dt)
            Frame(request, dt);
    }

    int CountType(int type) const
    {
        int n = 0;
        for (const Actor* a : world.m_actors)
            n += a->m_type == type;
        return n;
    }
    Actor* FirstOfType(int type) const
    {
        for (Actor* a : world.m_actors)
            if (a->m_type == type)
                return a;
        return nullptr;
    }
    static Vector3 Centre(int x, int y) { return Vector3{x * 100.0f + 50.0f, 0.0f, y * 100.0f + 50.0f}; }

    static void OnLevelEnd(void* context, int outcome)
    {
        static_cast<PlayWorld*>(context)->outcomes.push_back(outcome);
    }

    FrameTimer timer;
    CrtRandom crt;
    RecordingSink sink;
    RecordingRenderer renderer;
    World world;
    std::unique_ptr<EnemySpawn> spawner;
    Delver* hero = nullptr;
    std::vector<int> outcomes;
};

inline HeroRequest Request(int x, int z, bool fire = false)
{
    HeroRequest r;
    r.x = x;
    r.z = z;
    r.fire = fire;
    return r;
}
