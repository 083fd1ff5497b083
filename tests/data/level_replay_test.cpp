// The headless replay: every level of the series played through the same
// control step the game feeds (StepHeroControls, 20 ms frames). First the
// level's opening as the player meets it after "Press Fire": pirates, spawn
// cells and item drops as the level has them, no key for OPENING_MS, and
// the hero must still be alive with every life. Then pirates, spawn cells
// and item drops are removed and a scripted hero plays on: each frame it
// takes the first step of the checker's kind of path (non-rock cells, bags
// as walls) from its cell to the nearest diamond on the live world, keeping
// out from under bags while another way exists. The hero is not immune: a
// bag that falls on it costs one of the ten lives a game starts with and it
// is reborn elsewhere, from where the walk goes on. The level-complete
// callback must fire within a bound of simulated time proportional to the
// length of the greedy tour over the level as loaded.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effectids.h"
#include "level_data.h"
#include "level_paths.h"
#include "play_fixture.h"

namespace {

const int FRAME_MS = 20;
// The opening played with no key: twice the time in which a pirate that
// starts beside the hero takes a life.
const int OPENING_MS = 6000;

int Sign(int v) { return (v > 0) - (v < 0); }

// The cells of every live actor of a type.
std::vector<GridCell> CellsOf(const World& world, std::initializer_list<int> types)
{
    std::vector<GridCell> out;
    for (const Actor* actor : world.m_actors) {
        if (actor->m_timeToLive == 0 || actor->m_intangible)
            continue;
        for (int type : types) {
            if (actor->m_type == type) {
                CellPos c = actor->Cell();
                out.push_back({c.x, c.y});
            }
        }
    }
    return out;
}

// The length of the greedy tour over the level as loaded: from the start to
// the nearest diamond left, again and again, until the goal's diamonds are
// taken; the checker's rule for open cells. -1 when a needed diamond is out
// of reach.
int TourLength(const Level& level, int needed)
{
    int x = -1, y = -1;
    std::vector<GridCell> diamonds;
    for (int j = 0; j < level.m_height; ++j) {
        for (int i = 0; i < level.m_width; ++i) {
            if (level.Items(i, j) == '1')
                x = i, y = j;
            if (level.Items(i, j) == 'd')
                diamonds.push_back({i, j});
        }
    }
    int total = 0;
    for (int taken = 0; taken < needed; ++taken) {
        std::vector<int> dist = Distances(level, x, y);
        int best = -1;
        for (size_t k = 0; k < diamonds.size(); ++k) {
            int d = dist[diamonds[k].second * level.m_width + diamonds[k].first];
            if (d >= 0 && (best < 0 || d < dist[diamonds[best].second * level.m_width + diamonds[best].first]))
                best = (int)k;
        }
        if (best < 0)
            return -1;
        total += dist[diamonds[best].second * level.m_width + diamonds[best].first];
        x = diamonds[best].first;
        y = diamonds[best].second;
        diamonds.erase(diamonds.begin() + best);
    }
    return total;
}

// Plans the hero's way to the nearest diamond on the live world: rock and
// bags are walls; the cells under a bag are avoided while another way
// exists. Empty when no diamond can be reached.
std::vector<GridCell> PlanPath(const World& world, const GridCell& from)
{
    const GameLevel& level = world.m_level;
    int w = level.m_width, h = level.m_height;
    std::vector<GridCell> bags = CellsOf(world, {EFFECT_BAG_RESTING, EFFECT_BAG_ABOUT_TO_FALL, EFFECT_BAG_FALLING});
    std::vector<GridCell> diamonds = CellsOf(world, {EFFECT_DIAMOND});
    auto isBag = [&](int x, int y) { return std::count(bags.begin(), bags.end(), GridCell{x, y}) > 0; };
    for (bool avoidUnder : {true, false}) {
        std::vector<int> dist = GridDistances(w, h, from.first, from.second, [&](int x, int y) {
            if (world.Cell(CellPos{x, y}) == CELL_ROCK || isBag(x, y))
                return true;
            // A bag above falls into a cell dug under it.
            return avoidUnder && isBag(x, y + 1);
        });
        int best = -1;
        for (size_t k = 0; k < diamonds.size(); ++k) {
            int d = dist[diamonds[k].second * w + diamonds[k].first];
            if (d >= 0 && (best < 0 || d < dist[diamonds[best].second * w + diamonds[best].first]))
                best = (int)k;
        }
        if (best >= 0)
            return PathTo(dist, w, h, diamonds[best].first, diamonds[best].second);
    }
    return {};
}

struct Replay
{
    int openingPirates = 0;
    int frames = 0;
    int collected = 0;
    int needed = 0;
    int deaths = 0;
    bool won = false;
    std::string failure;
};

// The level as it opens, pirates included, with no key pressed for
// OPENING_MS; "" when the hero stands it with every life. pirates gets the
// most pirates alive at once.
std::string PlayOpening(PlayWorld& play, int& pirates)
{
    World& world = play.world;
    int lives = world.m_lives;
    pirates = 0;
    for (int t = 0; t < OPENING_MS && play.outcomes.empty(); t += FRAME_MS) {
        play.Frame(HeroRequest(), FRAME_MS);
        pirates = std::max(pirates, (int)CellsOf(world, {EFFECT_PIRATE}).size());
        if (!world.m_hero || world.m_lives < lives)
            return "a life lost " + std::to_string(t + FRAME_MS) + " ms after the start with no key pressed";
    }
    if (!play.outcomes.empty())
        return "the level ended in its opening";
    return "";
}

Replay PlayLevel(PlayWorld& play, const std::string& file, const std::vector<Rules>& rules, GameRandom& random,
                 int& tour)
{
    Replay r;
    World& world = play.world;
    world.FreeActors();
    play.spawner.reset();
    play.outcomes.clear();
    world.m_level.Clear();
    play.hero = new Delver(world);
    world.m_hero = play.hero;
    world.AddActor(play.hero);
    play.spawner.reset(new EnemySpawn(world));
    world.m_spawner = play.spawner.get();
    world.m_lives = 10;  // as a new game starts
    if (!world.m_level.Load(file.c_str(), rules, random)) {
        r.failure = "does not load";
        return r;
    }
    r.failure = PlayOpening(play, r.openingPirates);
    if (!r.failure.empty())
        return r;
    // From here on no pirates, no spawn cells, no item drops (a teleport or
    // freeze would take the script off its path).
    Rules& current = world.m_level.m_rules;
    current.numPirates = 0;
    for (ItemRule& item : current.items)
        item.ttl = 0;
    play.spawner->m_spawnCells.clear();
    for (Actor* actor : world.m_actors)
        if (actor->m_type == EFFECT_PIRATE)
            actor->m_timeToLive = 0;
    int goal = std::max(0, current.goalDiamonds);
    int start = (int)CellsOf(world, {EFFECT_DIAMOND}).size();
    r.needed = start - goal;
    tour = TourLength(world.m_level, r.needed);
    if (tour < 0) {
        r.failure = "the goal's diamonds are out of reach";
        return r;
    }
    // A second a cell of the tour (the hero walks a dug cell in about a
    // third of that and digs earth a little slower; a death sends it
    // elsewhere), and ten seconds more.
    int bound = 10000 + tour * 1000;
    int lives = world.m_lives;
    for (int t = 0; t < bound && play.outcomes.empty(); t += FRAME_MS) {
        Actor* hero = world.m_hero;
        if (!hero) {
            r.failure = "the hero is gone";
            break;
        }
        CellPos c = hero->Cell();
        GridCell here{c.x, c.y};
        // Bags move (pushed, falling): the way is planned again each frame.
        std::vector<GridCell> path = PlanPath(world, here);
        HeroRequest request;
        if (path.size() > 1) {
            request.x = Sign(path[1].first - here.first);
            request.z = Sign(path[1].second - here.second);
        }
        play.Frame(request, FRAME_MS);
        ++r.frames;
        r.deaths += world.m_lives < lives;
        lives = world.m_lives;
    }
    r.collected = start - (int)CellsOf(world, {EFFECT_DIAMOND}).size();
    r.won = play.outcomes.size() == 1 && play.outcomes[0] == LEVEL_OUTCOME_WON;
    if (r.failure.empty() && !r.won)
        r.failure = play.outcomes.empty() ? "not complete within " + std::to_string(bound) + " ms" : "lost";
    if (!r.won && world.m_hero) {
        CellPos c = world.m_hero->Cell();
        r.failure += ", the hero at " + std::to_string(c.x) + "," + std::to_string(c.y) + ", " +
                     std::to_string(PlanPath(world, GridCell{c.x, c.y}).size()) + " cells planned";
    }
    return r;
}

TEST(LevelReplay, EveryLevelCompletesWithAScriptedHero)
{
    InstallGameXml();
    LogCapture log;
    std::vector<Rules> rules;
    GameRandom random;
    ASSERT_TRUE(Rules::Load(rules, DataPath("rules.xml").c_str(), random)) << LogCapture::Joined();
    PlayWorld play;
    NoTextures textures;
    play.world.m_services.textures = &textures;
    printf("level  pirates  frames  diamonds  needed  goal  tour  deaths\n");
    for (int n = 0; n < LEVEL_COUNT; ++n) {
        std::string name = "levels/level" + std::to_string(n) + ".xml";
        int tour = 0;
        Replay r = PlayLevel(play, DataPath(name), rules, random, tour);
        printf("%5d  %7d  %6d  %8d  %6d  %4d  %4d  %6d\n", n, r.openingPirates, r.frames, r.collected, r.needed,
               play.world.m_level.m_rules.goalDiamonds, tour, r.deaths);
        EXPECT_EQ("", r.failure) << name;
        // The opening is played with the level's pirates, not without.
        EXPECT_GT(r.openingPirates, 0) << name << ": no pirate came in the opening";
    }
}

}  // namespace
