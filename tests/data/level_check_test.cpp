// The level checker: every level of the series loads with the game's own
// reader and is playable. Exactly one hero start on a dug cell, spawn cells
// on dug cells well away from the start (outside the start's pocket of dug
// cells, and SPAWN_DISTANCE or more steps from it even through earth) and
// yet reachable from it, no dug cell that rock seals off from it, more
// diamonds than the goal leaves, the diamonds the goal needs reachable from
// the start through cells that are not rock (bags count as walls), no bag
// over a dug cell, decorations of a decoration class, inside the grid and
// with a model; the difficulty never falls from one level to the next.
#include <stdio.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "world.h"
#include "effectids.h"
#include "hiscores.h"
#include "level_data.h"
#include "level_paths.h"
#include "world_fixture.h"

namespace {

// The fewest steps from the hero's start to a pirate spawn cell, through
// any cell but rock: a pirate needs that many cell times to arrive even
// after the hero has dug the way.
const int SPAWN_DISTANCE = 5;

// The decorations a level may place: fish1..fish9 (12..20), the still
// corals, weeds, stones, star and anchor (21..66) and the arches (68..71).
bool IsDecorationClass(int id) { return (id >= 12 && id <= 66) || (id >= 68 && id <= 71); }

// Each decoration in the grid, of a decoration class and with a model.
void CheckDecorations(const GameLevel& level, const std::string& name, const std::set<int>& models)
{
    for (const AntItem& item : level.m_antItems) {
        EXPECT_TRUE(item.x < level.m_width && item.y < level.m_height) << name << ": " << EffectName(item.id);
        EXPECT_TRUE(IsDecorationClass(item.id)) << name << ": " << EffectName(item.id) << " is no decoration";
        EXPECT_TRUE(models.count(item.id)) << name << ": decoration " << EffectName(item.id) << " has no model";
    }
}

// Every spawn cell outside the start's pocket (the dug cells joined to the
// start) and at least SPAWN_DISTANCE steps from the start through any cell
// but rock. A spawn cell that walk never reaches is sealed in by rock and
// the level's edge: pirates cannot dig, so the pirates born there never
// leave it and yet fill the level's number of pirates. Every dug cell is
// reachable too, since the spawner drops its items into dug cells.
void CheckSpawnsAway(const World& world, const std::string& name, int sx, int sy)
{
    const GameLevel& level = world.m_level;
    auto isDug = [&](int x, int y) {
        uint32_t code = world.Cell(CellPos{x, y});
        return code != CELL_EARTH && code != CELL_ROCK;
    };
    std::vector<int> pocket =
        GridDistances(level.m_width, level.m_height, sx, sy, [&](int x, int y) { return !isDug(x, y); });
    std::vector<int> walk =
        GridDistances(level.m_width, level.m_height, sx, sy, [&](int x, int y) { return level.Ground(x, y) == 'x'; });
    for (int y = 0; y < level.m_height; ++y) {
        for (int x = 0; x < level.m_width; ++x) {
            int at = y * level.m_width + x;
            EXPECT_TRUE(!isDug(x, y) || walk[at] >= 0)
                << name << ": dug cell " << x << "," << y << " is sealed off from the start by rock";
            if (level.Items(x, y) != 'x')
                continue;
            EXPECT_LT(pocket[at], 0) << name << ": spawn " << x << "," << y << " is in the start's pocket, "
                                     << pocket[at] << " steps from the start";
            EXPECT_GE(walk[at], 0) << name << ": spawn " << x << "," << y
                                   << " is sealed off from the start by rock";
            EXPECT_TRUE(walk[at] < 0 || walk[at] >= SPAWN_DISTANCE)
                << name << ": spawn " << x << "," << y << " is " << walk[at] << " steps from the start";
        }
    }
}

// The effect ids that have an entity of a class ("Model", "PSystem",
// "Light", "Sound") in one of the entity files.
std::set<int> EntityIds(const std::string& entityClass)
{
    std::set<int> ids;
    for (const char* file : {"models.xml", "sounds.xml", "ps.xml", "lights.xml"}) {
        Held<XmlDocument> document(ReadXmlFile(DataPath(file).c_str(), nullptr));
        EXPECT_TRUE(document.get() != nullptr) << file;
        if (!document.get())
            continue;
        XmlNode* node = document->CreateNode(0, nullptr);
        if (document->FirstChild(node, "entities") && node->FirstChild(node, "entity")) {
            do {
                const char* cls = node->Attribute("class");
                const char* id = node->Attribute("id");
                if (cls && id && cls == entityClass)
                    ids.insert(EffectIdByName(id));
            } while (node->NextSibling(node, "entity"));
        }
        node->Release();
    }
    return ids;
}

struct Report
{
    int width, height, diamonds, goal, reachable, path, bags, spawns, pirates, speed, pirateSpeed, difficulty;
};

Report CheckLevel(World& world, const std::string& name, const std::set<int>& models)
{
    const GameLevel& level = world.m_level;
    Report r = {level.m_width,
                level.m_height,
                0,
                level.m_rules.goalDiamonds,
                0,
                0,
                0,
                0,
                level.m_rules.numPirates,
                level.m_rules.delverSpeed,
                level.m_rules.pirateSpeed,
                level.m_rules.val};
    int heroes = 0, sx = 0, sy = 0;
    for (int y = 0; y < level.m_height; ++y) {
        for (int x = 0; x < level.m_width; ++x) {
            uint8_t item = level.Items(x, y);
            uint32_t code = world.Cell(CellPos{x, y});
            if (item == '1') {
                ++heroes;
                sx = x;
                sy = y;
                EXPECT_NE(CELL_EARTH, code) << name << ": the hero starts on earth";
            }
            if (item == 'x') {
                ++r.spawns;
                EXPECT_TRUE(code != CELL_EARTH && code != CELL_ROCK) << name << ": spawn " << x << "," << y;
            }
            if (item == 'm') {
                ++r.bags;
                EXPECT_TRUE(y > 0 && world.Cell(CellPos{x, y - 1}) == CELL_EARTH)
                    << name << ": bag " << x << "," << y << " is not over earth";
            }
            r.diamonds += item == 'd';
        }
    }
    EXPECT_EQ(1, heroes) << name;
    EXPECT_GT(r.spawns, 0) << name;
    EXPECT_GT(r.diamonds, r.goal) << name;
    std::vector<int> dist = Distances(level, sx, sy);
    for (int y = 0; y < level.m_height; ++y) {
        for (int x = 0; x < level.m_width; ++x) {
            int d = dist[y * level.m_width + x];
            if (level.Items(x, y) == 'd' && d >= 0) {
                ++r.reachable;
                r.path = std::max(r.path, d);
            }
        }
    }
    EXPECT_GE(r.reachable, r.diamonds - std::max(0, r.goal)) << name << ": the goal's diamonds are out of reach";
    CheckSpawnsAway(world, name, sx, sy);
    EXPECT_FALSE(level.m_antItems.empty()) << name;
    CheckDecorations(level, name, models);
    return r;
}

using LevelSeries = ProjectDataTest<NoTextures>;

TEST_F(LevelSeries, EveryLevelIsPlayableAndHarderThanTheLast)
{
    std::vector<Rules> rules;
    GameRandom random;
    ASSERT_TRUE(Rules::Load(rules, DataPath("rules.xml").c_str(), random)) << LogCapture::Joined();
    std::set<int> models = EntityIds("Model");
    World world(services, 0.0f);
    printf("level  size   diamonds goal reach path bags spawns pirates speed pirateSpeed difficulty  name\n");
    int previous = -1;
    for (int n = 0; n < LEVEL_COUNT; ++n) {
        std::string name = "levels/level" + std::to_string(n) + ".xml";
        ASSERT_TRUE(world.m_level.Load(DataPath(name).c_str(), rules, random)) << name;
        Report r = CheckLevel(world, name, models);
        printf("%5d  %2dx%-2d  %8d %4d %5d %4d %4d %6d %7d %5d %11d %10d  %s\n", n, r.width, r.height, r.diamonds,
               r.goal, r.reachable, r.path, r.bags, r.spawns, r.pirates, r.speed, r.pirateSpeed, r.difficulty,
               world.m_level.m_name.text());
        EXPECT_GE(r.difficulty, previous) << name << ": easier than the level before";
        EXPECT_EQ(world.m_level.m_difficulty, r.difficulty) << name << ": difficulty not in the rules";
        EXPECT_GE(r.width, 10) << name;
        EXPECT_GE(r.height, 8) << name;
        previous = r.difficulty;
    }
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();
}

// The passwords live masked in the program; the player learns them from the
// intro page, which shows the level's name. Each level that a password
// starts at names exactly that password, and no other level names one.
TEST_F(LevelSeries, PasswordLevelsNameTheirPassword)
{
    std::vector<Rules> rules;
    GameRandom random;
    ASSERT_TRUE(Rules::Load(rules, DataPath("rules.xml").c_str(), random));
    World world(services, 0.0f);
    const std::string marker = " - password ";
    int named = 0;
    for (int n = 0; n < LEVEL_COUNT; ++n) {
        std::string file = "levels/level" + std::to_string(n) + ".xml";
        ASSERT_TRUE(world.m_level.Load(DataPath(file).c_str(), rules, random)) << file;
        std::string name = world.m_level.m_name.text();
        size_t at = name.find(marker);
        if (n % 5 != 4 || n / 5 >= PASSWORD_COUNT) {
            EXPECT_EQ(at, std::string::npos) << file << ": " << name;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << file << " names no password: " << name;
        std::string word = name.substr(at + marker.size());
        EXPECT_EQ(PasswordLevel(word.c_str()), n) << file << ": " << word;
        ++named;
    }
    EXPECT_EQ(named, PASSWORD_COUNT);
}

TEST_F(LevelSeries, MenuLevelHasDecorationsAndNoItems)
{
    std::vector<Rules> rules;
    GameRandom random;
    ASSERT_TRUE(Rules::Load(rules, DataPath("rules.xml").c_str(), random));
    std::set<int> models = EntityIds("Model");
    World world(services, 0.0f);
    ASSERT_TRUE(world.m_level.Load(DataPath("menuLevel.xml").c_str(), rules, random));
    const GameLevel& level = world.m_level;
    for (int y = 0; y < level.m_height; ++y)
        for (int x = 0; x < level.m_width; ++x)
            EXPECT_TRUE(level.Items(x, y) != 'd' && level.Items(x, y) != 'm' && level.Items(x, y) != 'x')
                << x << "," << y;
    ASSERT_FALSE(level.m_antItems.empty());
    CheckDecorations(level, "menuLevel.xml", models);
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();
}

// The events the game fires, each with the entity class that shows or
// sounds it: particles for what the player should see, a sound for the
// game's end. The camera shakes (102, 103) are behaviour of their own and
// need no entity.
TEST(EventEntities, EveryEventTheGameFiresHasItsEntity)
{
    InstallGameXml();
    struct Need
    {
        const char* event;
        const char* entityClass;
    };
    const Need needs[] = {
        {"bubbles", "PSystem"},       {"bubbles0", "PSystem"},       {"cellEaten", "PSystem"},
        {"diamondEaten", "PSystem"},  {"lifeEaten", "PSystem"},      {"goldenPileEaten", "PSystem"},
        {"freezeEaten", "PSystem"},   {"speedupEaten", "PSystem"},   {"invulnerabilityEaten", "PSystem"},
        {"teleportEaten", "PSystem"}, {"overwhelmEaten", "PSystem"}, {"fastreloadEaten", "PSystem"},
        {"itemFlyby", "PSystem"},     {"itemFlyby", "Sound"},        {"pirateSpawn", "PSystem"},
        {"delverSmashed", "PSystem"}, {"pirateSmashed", "PSystem"},  {"bagBreak", "PSystem"},
        {"bagDrop", "PSystem"},       {"muzzleFlash", "PSystem"},    {"bulletFlyby", "PSystem"},
        {"bulletHitWall", "PSystem"}, {"bulletHitActor", "PSystem"}, {"levelComplete", "PSystem"},
        {"levelLost", "Sound"},
    };
    for (const Need& need : needs) {
        int id = EffectIdByName(need.event);
        ASSERT_GE(id, 0) << need.event;
        EXPECT_TRUE(EntityIds(need.entityClass).count(id)) << need.event << " has no " << need.entityClass;
    }
}

}  // namespace
