// A seeded soak of random levels, requests and frame times (4..100 ms),
// checked after every frame. BRINE_SOAK_SECONDS runs it longer; a failure
// prints its seed.
#include <math.h>
#include <stdlib.h>

#include <chrono>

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

std::vector<std::string> RandomPicture(SoakRandom& r)
{
    int w = 2 + r.Next(19);
    int h = 2 + r.Next(19);
    const char cells[] = "__________....####DdbBS";
    std::vector<std::string> picture(h, std::string(w, '_'));
    for (std::string& row : picture)
        for (char& c : row)
            c = cells[r.Next((int)sizeof(cells) - 1)];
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

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Empty when every invariant holds, else what failed.
std::string CheckWorld(PlayWorld& play, int lastScore)
{
    World& world = play.world;
    int w = world.m_level.m_width;
    int h = world.m_level.m_height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t code = world.Cell(CellPos{x, y});
            if (!(code == 0 || code == 128 || (code >= 1 && code <= 31)))
                return "bad cell code " + std::to_string(code);
        }
    }
    if (world.m_lives < 0)
        return "lives below 0";
    if (world.m_score < lastScore)
        return "score fell";
    if (play.outcomes.size() > 1)
        return "two outcomes";
    for (Actor* actor : world.m_actors) {
        std::string what = "actor of type " + std::to_string(actor->m_type);
        if (!Finite(actor->m_pos))
            return what + " at NaN";
        Item* item = actor->m_type >= 0 && actor->m_type <= 7 ? static_cast<Item*>(actor) : nullptr;
        bool flying = item && item->m_flyMode != 0;
        bool gliding = dynamic_cast<GlideModifier*>(actor->Modifier()) != nullptr;
        if (actor->m_intangible && !flying && !gliding)
            return what + " intangible without a glide or flight";
        if (flying)
            continue;
        if (actor->m_pos.x < -1.0f || actor->m_pos.z < -1.0f || actor->m_pos.x > w * 100.0f + 1.0f ||
            actor->m_pos.z > h * 100.0f + 1.0f)
            return what + " outside the level";
        // The hero and pirates keep to open cells. (A pearl shot in mid-glide
        // starts where the hero is; a bag that falls off its column centre
        // tests the cell at x + 45 and may sink into rock beside it.)
        bool walker = actor->m_type == 9 || actor->m_type == 11;
        if (walker && !gliding && !world.IsCellOpen(actor->Cell()))
            return what + " in rock";
    }
    return "";
}

// Plays one seeded game; empty on success.
std::string PlaySeed(uint32_t seed, int frames)
{
    SoakRandom r{seed};
    PlayWorld play;
    play.Load(RandomPicture(r), SoakRules(r));
    int lastScore = 0;
    HeroRequest request;
    for (int f = 0; f < frames; ++f) {
        if (r.Next(8) == 0)
            request = Request(r.Next(3) - 1, r.Next(3) - 1, r.Next(4) == 0);
        int dt = 4 + r.Next(97);
        play.Frame(request, dt);
        std::string failure = CheckWorld(play, lastScore);
        if (!failure.empty())
            return failure + " in frame " + std::to_string(f);
        lastScore = play.world.m_score;
        if (!play.outcomes.empty() && r.Next(50) == 0)
            play.Load(RandomPicture(r), SoakRules(r));
    }
    return "";
}

TEST(Soak, RandomPlayKeepsTheWorldConsistent)
{
    const char* env = getenv("BRINE_SOAK_SECONDS");
    double seconds = env ? atof(env) : 0.0;
    auto start = std::chrono::steady_clock::now();
    uint32_t seed = getenv("BRINE_SOAK_SEED") ? (uint32_t)atoi(getenv("BRINE_SOAK_SEED")) : 1;
    int games = 0;
    do {
        for (int i = 0; i < 20; ++i, ++seed, ++games) {
            std::string failure = PlaySeed(seed, 1500);
            ASSERT_EQ("", failure) << "seed " << seed;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);
    printf("soak: %d games of 1500 frames\n", games);
}

}  // namespace
