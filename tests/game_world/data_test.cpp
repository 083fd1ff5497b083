// The project's own data: the rules file sets every number of the first
// difficulty, and the rules and levels load without a log line.
#include <algorithm>

#include "world.h"
#include "world_fixture.h"

namespace {

// The source tree's data folder as a Windows path.
std::string DataPath(const std::string& name)
{
    // With the data folder at /src/data, "rules.xml" becomes Z:\src\data\rules.xml; the replace
    // runs last so that the slashes inside BRINE_DATA_DIR and in names such as "levels/level0.xml"
    // are turned as well.
    std::string path = std::string("Z:") + BRINE_DATA_DIR + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Stands in for the texture loader and keeps both call sequences in order, so a test can match
// each release to the load that gave the handle.
class RecordingTextures : public LevelTextureLoader
{
public:
    int LoadTexture(const char* name) override
    {
        loaded.push_back(name);
        // A handle is the number of names asked for so far, this one included. A FinsTex name
        // fails with -1 but still uses up its number, so the four loads of one level give 1, -1,
        // 3, 4.
        return std::string(name).find("FinsTex") != std::string::npos ? -1 : (int)loaded.size();
    }
    void ReleaseTexture(int handle) override { released.push_back(handle); }
    std::vector<std::string> loaded;
    std::vector<int> released;
};

using ProjectData = ProjectDataTest<RecordingTextures>;

TEST_F(ProjectData, RulesSetEveryValue)
{
    std::vector<Rules> rules;
    GameRandom random;
    ASSERT_TRUE(Rules::Load(rules, DataPath("rules.xml").c_str(), random)) << LogCapture::Joined();
    ASSERT_GE(rules.size(), 2u);
    // The file is read a second time as plain XML, because a loaded record cannot show whether a
    // number was really written in the file.
    Held<XmlDocument> document(ReadXmlFile(DataPath("rules.xml").c_str(), nullptr));
    XmlNode* node = document->CreateNode(0, nullptr);
    ASSERT_TRUE(document->FirstChild(node, "rules"));
    // The node is both parent and result, so it moves down from "rules" to the first "difficulty";
    // only that one has to spell out every attribute.
    ASSERT_TRUE(node->FirstChild(node, "difficulty"));
    EXPECT_NE(nullptr, node->Attribute("name"));
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i)
        EXPECT_NE(nullptr, node->Attribute(RulesNumberName(i))) << RulesNumberName(i);
    XmlNode* item = document->CreateNode(0, nullptr);
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        ASSERT_TRUE(node->FirstChild(item, ItemRuleName(i))) << ItemRuleName(i);
        for (const char* name : {"max", "prob", "ttl"})
            EXPECT_NE(nullptr, item->Attribute(name)) << ItemRuleName(i) << " " << name;
    }
    item->Release();
    node->Release();
    for (const Rules& record : rules) {
        // The blink period shrinks towards a third of this value, and 3 / 3 = 1 is the smallest
        // whole period above zero.
        EXPECT_GE(record.itemBlinkFreq, 3);
        for (int value : {record.fxTimeOut, record.itemBlinkTimeOut, record.delverSpeed, record.delverTurnSpeed,
                          record.bulletSpeed, record.delverReloadTime, record.pirateSpeed, record.pirateTurnSpeed,
                          record.pirateRebornTime, record.bagPushedSpeed, record.bagAboutToFallTime,
                          record.bagStartFallSpeed, record.cameraShakeTout, record.cameraShakePeriod})
            EXPECT_GT(value, 0) << record.name.text();
        for (const ItemRule& rule : record.items) {
            EXPECT_GT(rule.prob, 0);
            EXPECT_GT(rule.ttl, 0);
        }
    }
    // These two lines tie the first two difficulties together: retuning rules.xml so that their
    // pirate counts match or their delver speeds differ fails here.
    EXPECT_NE(rules[0].numPirates, rules[1].numPirates);
    EXPECT_EQ(rules[0].delverSpeed, rules[1].delverSpeed);
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();
}

TEST_F(ProjectData, LevelsLoadWithoutALogLine)
{
    std::vector<Rules> rules;
    GameRandom random;
    ASSERT_TRUE(Rules::Load(rules, DataPath("rules.xml").c_str(), random));
    // One world takes all three levels in turn, so each load also has to replace what the previous
    // level left.
    World world(services, 0.0f);
    for (const char* name : {"levels/level0.xml", "levels/level1.xml", "menuLevel.xml"}) {
        ASSERT_TRUE(world.m_level.Load(DataPath(name).c_str(), rules, random)) << name;
        const GameLevel& level = world.m_level;
        int heroes = 0, diamonds = 0, spawns = 0;
        for (int y = 0; y < level.m_height; ++y) {
            for (int x = 0; x < level.m_width; ++x) {
                uint8_t item = level.Items(x, y);
                uint32_t code = world.Cell(CellPos{x, y});
                heroes += item == '1';
                diamonds += item == 'd';
                if (item == 'x') {
                    ++spawns;
                    EXPECT_NE(CELL_EARTH, code) << name << " spawn " << x << "," << y;
                    EXPECT_NE(CELL_ROCK, code) << name;
                }
                if (item == '1') {
                    EXPECT_NE(CELL_EARTH, code) << name << " hero";
                }
                // The first text row gets the highest y, so y - 1 is the text row below: a bag
                // must start with earth under it.
                if (item == 'm') {
                    EXPECT_EQ(CELL_EARTH, world.Cell(CellPos{x, y - 1})) << name << " bag " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(1, heroes) << name;
        // The menu level needs a hero but neither diamonds nor spawns; a played level must hold
        // more diamonds than its goal.
        if (std::string(name) != "menuLevel.xml") {
            EXPECT_GT(diamonds, level.m_rules.goalDiamonds) << name;
            EXPECT_GT(spawns, 0) << name;
        }
        EXPECT_FALSE(level.m_antItems.empty()) << name;
        if (std::string(name) == "levels/level1.xml") {
            // The level's own speed of 300 shows in m_rules, while m_baseRules keeps the
            // difficulty's 320.
            EXPECT_EQ(300, level.m_rules.delverSpeed);
            EXPECT_EQ(320, level.m_baseRules.delverSpeed);
            EXPECT_EQ(30000, level.m_rules.items[2].prob);
        }
    }
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();
}

TEST_F(ProjectData, LevelTexturesAreLoadedAndReleased)
{
    std::vector<Rules> rules = SampleRules({0});
    GameRandom random;
    World world(services, 0.0f);
    const std::string file = ".\\level_textures.xml";
    // The only ground row, r0, opens the cells at y = 2; the file names just two of the four
    // textures that get loaded.
    WriteTextFile(file, "<level><texPassNo val=\"a.dds\"/><texBackground val=\"b.dds\"/><difficulty val=\"0\"/>"
                        "<sizes x=\"3\" y=\"3\"/><ground r0=\"***\"/></level>");
    ASSERT_TRUE(world.m_level.Load(file.c_str(), rules, random));
    std::vector<std::string> names = {"a.dds", "data\\textures\\FinsTex.dds", "data\\textures\\tolmek\\fon2.dds",
                                      "b.dds"};
    EXPECT_EQ(names, textures.loaded);
    EXPECT_EQ(1, world.m_level.m_textures[0]);
    EXPECT_EQ(-1, world.m_level.m_textures[1]);
    // Cell (1, 2) has open cells on both sides and the grid's edge at the next row; the mask drops
    // all other bits.
    EXPECT_EQ(CELL_SIDE_NEXT_ROW | CELL_SIDE_PREV_COL | CELL_SIDE_NEXT_COL, world.Cell(CellPos{1, 2}) & 14);
    ASSERT_TRUE(world.m_level.Load(file.c_str(), rules, random));
    // Loading again gives back the first load's handles, leaving out the failed -1.
    EXPECT_EQ((std::vector<int>{1, 3, 4}), textures.released);
    // A failed load keeps cells and textures.
    EXPECT_FALSE(world.m_level.Load(".\\level_none.xml", rules, random));
    // The second load made calls five to eight, so slot 0 holds 5 and Clear later releases 5, 7
    // and 8.
    EXPECT_EQ(5, world.m_level.m_textures[0]);
    EXPECT_NE(CELL_EARTH, world.Cell(CellPos{0, 2}));
    world.m_level.Clear();
    EXPECT_EQ((std::vector<int>{1, 3, 4, 5, 7, 8}), textures.released);
    EXPECT_EQ(CELL_EARTH, world.Cell(CellPos{0, 2}));
    EXPECT_EQ(-1, world.m_level.m_textures[0]);
    remove(file.c_str());
}

}  // namespace
