// Play fuzz target: a level from fuzzed bytes (ground, hero start, diamonds,
// bags, spawn cells), fuzzed rules, then frames of fuzzed hero requests and
// frame times (4..100 ms) through the hero's control step, the actor pass
// and the lifetimes, as the game runs them. Checked each frame as the soak
// test checks it (play_checks.h): cell codes, lives, score and outcomes,
// every actor finite, in the level and out of rock, nobody intangible
// without a glide or a flight, and every falling bag landing or moving on
// down.
#include <math.h>

#include <memory>
#include <vector>

#include "../../game_world/play_checks.h"
#include "../../game_world/play_step.h"
#include "contacts.h"
#include "effect_sink.h"
#include "foes.h"
#include "frametimer.h"
#include "fuzz_common.h"
#include "hero.h"
#include "world.h"

namespace {

// Every spawned event must stand at a finite place.
class CountingSink : public EffectMakingSink
{
public:
    void SpawnEffect(int, const Vector3& pos, float) override
    {
        Require(isfinite(pos.x) && isfinite(pos.y) && isfinite(pos.z), "event position");
    }
};

// Rows of the file: "r0" is the last grid row. A level without a start
// cell leaves the hero at the centre of cell (0, 0), which is then never
// rock: the hero must not start out inside it.
std::string LevelText(Bytes& in, int width, int height)
{
    static const char ground[4] = {'.', '*', 'x', '*'};
    static const char items[8] = {'.', '.', '.', 'd', 'm', 'x', '1', '.'};
    std::vector<std::string> g(height), i(height);
    bool start = false;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            int b = in.Next();
            g[row] += ground[b & 3];
            i[row] += (b & 3) == 2 ? '.' : items[(b >> 2) & 7];
            start = start || i[row].back() == '1';
        }
    }
    if (!start && g[height - 1][0] == 'x')
        g[height - 1][0] = '.';
    std::string text = "<level><sizes x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height) + "\"/>";
    const char* grids[2] = {"ground", "items"};
    char name[16];
    for (int k = 0; k < 2; ++k) {
        text += std::string("<") + grids[k];
        for (int row = 0; row < height; ++row) {
            snprintf(name, sizeof(name), "r%x", (unsigned)row);
            text += std::string(" ") + name + "=\"" + (k == 0 ? g : i)[row] + "\"";
        }
        text += "/>";
    }
    return text + "</level>";
}

int outcomes = 0;

void OnLevelEnd(void*, int) { ++outcomes; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CountingSink sink;
    outcomes = 0;
    FuzzWorld run(Bytes{data, size}, LevelText, &sink, OnLevelEnd);
    Bytes& in = run.in;
    World& world = run.world;
    Rules& r = run.rules[0];
    r.goalDiamonds = in.Next() % 3 - 1;
    r.numPirates = in.Next() % 4;
    ReadPirateRules(in, r);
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
    r.itemDiamondScore = 25;
    r.itemGoldenPileScore = 250;
    ReadFoeRules(in, r);
    world.m_lives = 1 + in.Next() % 3;
    Delver* hero = new Delver(world);
    world.m_hero = hero;
    world.AddActor(hero);
    std::unique_ptr<EnemySpawn> spawner(new EnemySpawn(world));
    world.m_spawner = spawner.get();
    run.ReadLevel();
    run.timer.m_last = 100000;
    int score = world.m_score;
    PlayChecks checks;
    for (int frame = 0; frame < 600 && in.Left(); ++frame) {
        int dt = 4 + in.Next() % 97;
        int b = in.Next();
        HeroRequest request;
        request.x = (b & 3) == 3 ? 0 : (b & 3) - 1;
        request.z = ((b >> 2) & 3) == 3 ? 0 : ((b >> 2) & 3) - 1;
        request.fire = (b & 16) != 0;
        StepHeroControls(world, request);
        bool ticked = StepPlayFrame(world, dt);
        std::string failure = checks.Check(world, score, outcomes, dt, ticked);
        Require(failure.empty(), failure.c_str());
        score = world.m_score;
    }
    world.FreeActors();
    return 0;
}
