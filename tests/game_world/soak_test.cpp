// Seeded soaks of random levels, requests and frame times (4..100 ms),
// checked after every frame (play_checks.h): one of every kind of cell, one
// crowded with bags and rock, where pushed bags come to fall beside rock.
// BRINE_SOAK_SECONDS runs each longer, from BRINE_SOAK_SEED; a failure
// prints its seed.
#include <stdlib.h>

#include <chrono>

#include "play_checks.h"
#include "play_fixture.h"

namespace {

struct SoakRandom
{
    uint32_t state;
    int Next(int n)  // 0 .. n - 1
    {
        state = state * 1664525u + 1013904223u;
        return (int)((state >> 8) % (uint32_t)n);
    }
};

// Every kind of cell, in these shares.
const char ALL_CELLS[] = "__________....####DdbBS";
const char BAGS_AND_ROCK[] = "____..####bbBBBS";

// cells: the characters to draw from, each as often as it stands there.
std::vector<std::string> RandomPicture(SoakRandom& r, const std::string& cells)
{
    int w = 2 + r.Next(19);
    int h = 2 + r.Next(19);
    std::vector<std::string> picture(h, std::string(w, '_'));
    for (std::string& row : picture)
        for (char& c : row)
            c = cells[r.Next((int)cells.size())];
    picture[r.Next(h)][r.Next(w)] = 'H';
    return picture;
}

Rules SoakRules(SoakRandom& r)
{
    Rules rules = PlayRules();
    rules.numPirates = r.Next(4);
    rules.goalDiamonds = r.Next(3) - 1;
    rules.pirateRebornTime = 500 + r.Next(3000);
    rules.itemBlinkFreq = r.Next(4);  // tiny periods must not divide by zero
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        rules.items[i].prob = 200 + r.Next(3000);
        rules.items[i].effective = rules.items[i].prob;
        rules.items[i].max = r.Next(3);
        rules.items[i].ttl = r.Next(2) ? 2000 + r.Next(8000) : 0;
    }
    return rules;
}

// Plays one seeded game; empty on success.
std::string PlaySeed(uint32_t seed, int frames, const std::string& cells)
{
    SoakRandom r{seed};
    PlayWorld play;
    PlayChecks checks;
    play.Load(RandomPicture(r, cells), SoakRules(r));
    int lastScore = 0;
    HeroRequest request;
    for (int f = 0; f < frames; ++f) {
        if (r.Next(8) == 0)
            request = Request(r.Next(3) - 1, r.Next(3) - 1, r.Next(4) == 0);
        int dt = 4 + r.Next(97);
        bool ticked = !LevelEnded(play.world);
        play.Frame(request, dt);
        std::string failure = checks.Check(play.world, lastScore, (int)play.outcomes.size(), dt, ticked);
        if (!failure.empty())
            return failure + " in frame " + std::to_string(f);
        lastScore = play.world.m_score;
        if (!play.outcomes.empty() && r.Next(50) == 0) {
            play.Load(RandomPicture(r, cells), SoakRules(r));
            checks.Reset();
        }
    }
    return "";
}

// Rounds of games of 1500 frames from consecutive seeds, at least one
// round and more while BRINE_SOAK_SECONDS have not passed.
void Soak(const char* cells, int gamesPerRound)
{
    const char* env = getenv("BRINE_SOAK_SECONDS");
    double seconds = env ? atof(env) : 0.0;
    auto start = std::chrono::steady_clock::now();
    uint32_t seed = getenv("BRINE_SOAK_SEED") ? (uint32_t)atoi(getenv("BRINE_SOAK_SEED")) : 1;
    int games = 0;
    do {
        for (int i = 0; i < gamesPerRound; ++i, ++seed, ++games) {
            std::string failure = PlaySeed(seed, 1500, cells);
            ASSERT_EQ("", failure) << "seed " << seed;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);
    printf("soak of \"%s\": %d games of 1500 frames\n", cells, games);
}

TEST(Soak, RandomPlayKeepsTheWorldConsistent) { Soak(ALL_CELLS, 20); }

TEST(Soak, BagsAmongRockLandOrFallOn) { Soak(BAGS_AND_ROCK, 100); }

}  // namespace
