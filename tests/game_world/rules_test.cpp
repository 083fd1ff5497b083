// Rules: the generators, reading with inheritance, the difficulty lookup,
// the effective probability, writing differences; the effect id table.
#include "effectids.h"
#include "world_fixture.h"

namespace {

// Shared set-up for the tests that read and write rule records: the game's XML layer is installed
// before each test, one generator feeds every load of that test, and log lines are captured so
// that a test can compare the exact messages or show that there were none.
class RulesRead : public ::testing::Test
{
protected:
    void SetUp() override { InstallGameXml(); }
    // The text must be well-formed XML, which is checked here, so a false result comes from what
    // Rules::LoadDocument makes of the document and not from the parser. Each call goes on from
    // the current state of the shared generator.
    bool LoadText(std::vector<Rules>& rules, const std::string& text)
    {
        Held<XmlDocument> document(ParseText(text));
        EXPECT_EQ(nullptr, document->ErrorText());
        return Rules::LoadDocument(rules, document.get(), random);
    }
    GameRandom random;
    LogCapture log;
};

TEST(GameRandomTest, FirstValuesAndScaledDraws)
{
    GameRandom random;
    std::vector<int> values;
    for (int i = 0; i < 5; ++i)
        values.push_back(random.Next());
    // The default start state is fixed, so these five draws are an exact sequence: a change to the
    // generator's arithmetic or its start shows up here. The extra parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{16371, 20731, 2201, 7226, 23635}), values);
    // A state whose signed product would overflow stays in range.
    GameRandom high(0xffffffffu);
    int r = high.Next();
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 32767);
    CrtRandom crt;
    EXPECT_EQ(41, crt.Rand());
    EXPECT_EQ(18467, crt.Rand());
    // Seeding with 1 brings back the first value of a fresh CrtRandom, so an unseeded generator
    // behaves as one seeded with 1.
    crt.Srand(1);
    EXPECT_EQ(41, crt.Rand());
    struct Case
    {
        // The largest draw, 32767, must still give the last index: 4 of 5, not 5. With a count of
        // 2 the halves meet between 16383 and 16384, and a count of 0 gives index 0.
        int r, count, index;
    } cases[] = {{0, 5, 0}, {32767, 5, 4}, {32766, 5, 4}, {16383, 2, 0}, {16384, 2, 1}, {100, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.index, RandomIndex(c.r, c.count)) << c.r << " " << c.count;
    // The largest draw returns the whole range. The product on the way, about 3.3 * 10^12, does
    // not fit in 32 bits.
    EXPECT_EQ(100000000LL, RandomScale(100000000LL, 32767));
}

TEST_F(RulesRead, LaterDifficultiesInheritFromTheFirst)
{
    std::vector<Rules> rules;
    ASSERT_TRUE(LoadText(rules,
                         "<rules><difficulty name=\"easy\" val=\"0\" goalDiamonds=\"4\" delverSpeed=\"300\" "
                         "numPirates=\"2\" scoreRisingSpeed=\"9\"><itemLife max=\"1\" prob=\"30\" ttl=\"5\"/>"
                         "</difficulty><difficulty val=\"1\" numPirates=\"5\"/>"
                         "<difficulty val=\"2\" name=\"hard\" goalDiamonds=\"x\"><itemLife ttl=\"7\"/></difficulty>"
                         "</rules>"));
    ASSERT_EQ(3u, rules.size());
    EXPECT_STREQ("easy", rules[1].name.text());
    EXPECT_EQ(1, rules[1].val);
    EXPECT_EQ(5, rules[1].numPirates);
    // Putting back the only two attributes the second element gives, val and numPirates, must
    // yield the first record again. Comparing whole records covers the inherited fields without
    // naming each one.
    Rules second = rules[1];
    second.val = 0;
    second.numPirates = 2;
    EXPECT_EQ(rules[0], second);
    // An attribute that is present but not a number reads as 0; it does not fall back to the
    // inherited 4.
    EXPECT_EQ(0, rules[2].goalDiamonds);
    // Inheritance works per attribute inside an item too: ttl is replaced by 7 while max keeps the
    // first record's 1.
    EXPECT_EQ(7, rules[2].items[1].ttl);
    EXPECT_EQ(1, rules[2].items[1].max);
    EXPECT_EQ(0, rules[0].camMinDist);
    EXPECT_TRUE(LogCapture::Lines().empty());
}

TEST_F(RulesRead, MissingRootAndFiles)
{
    // The list starts with one record so that the size check at the end can show that none of the
    // three failed loads added to it or emptied it.
    std::vector<Rules> rules = SampleRules({0});
    EXPECT_FALSE(LoadText(rules, "<difficulty val=\"3\"/>"));
    EXPECT_FALSE(Rules::Load(rules, "rules_missing.xml", random));
    WriteTextFile("rules_broken.xml", "<rules>");
    EXPECT_FALSE(Rules::Load(rules, "rules_broken.xml", random));
    remove("rules_broken.xml");
    std::vector<std::string> expected = {
        "Rules::Load cannot find 'rules' section",
        "Rules::Load ReadXmlFile: Cannot open file rules_missing.xml",
        "Rules::Load ReadXmlFile: Cannot parse file rules_broken.xml",
    };
    EXPECT_EQ(expected, LogCapture::Lines());
    EXPECT_EQ(1u, rules.size());
}

TEST_F(RulesRead, DifficultyLookup)
{
    std::vector<Rules> rules = SampleRules({0, 1, 2});
    Rules out;
    Rules::FindByDifficulty(rules, out, 2);
    EXPECT_EQ(2, out.val);
    // No record has difficulty 7, so the first one is the fallback. With an empty list there is
    // nothing to fall back on and the output keeps what it held, here the 77.
    Rules::FindByDifficulty(rules, out, 7);
    EXPECT_EQ(rules[0], out);
    Rules untouched;
    untouched.delverSpeed = 77;
    Rules::FindByDifficulty(std::vector<Rules>(), untouched, 0);
    EXPECT_EQ(77, untouched.delverSpeed);
}

TEST_F(RulesRead, EffectiveProbabilityBounds)
{
    struct Case
    {
        // The bounds are prob and prob plus a third of it, with the third cut to a whole number:
        // 30 gives 30 to 40, while 2 / 3 is 0 and so 2 never moves.
        int prob, low, high;
    } cases[] = {{30, 30, 40}, {2, 2, 2}, {300000, 300000, 400000}, {0, 0, 0}};
    for (const Case& c : cases) {
        for (int i = 0; i < 50; ++i) {
            // A second generator started from the same state foretells the draw that
            // ItemRule::Read is about to take, without advancing the shared one. The exact check
            // below therefore needs Read to use the very next draw.
            GameRandom probe(random.State());
            int r = probe.Next();
            ItemRule rule;
            Held<XmlDocument> document(ParseText("<itemSpeed prob=\"" + std::to_string(c.prob) + "\"/>"));
            XmlNode* element = document->CreateNode(0, nullptr);
            ASSERT_TRUE(document->FirstChild(element, "itemSpeed"));
            ItemRule::Read(rule, element, random);
            element->Release();
            EXPECT_GE(rule.effective, c.low) << c.prob;
            EXPECT_LE(rule.effective, c.high) << c.prob;
            // For prob 30 and a draw of 16384 this is 30 + 10 * 16384 / 32767 = 35. The 64-bit
            // product is needed for prob 300000, where 100000 * 32767 exceeds the int range.
            EXPECT_EQ(c.prob + (int)((int64_t)(c.prob / 3) * r / 32767), rule.effective);
        }
    }
}

TEST_F(RulesRead, WritingAnEqualRecordWritesOnlyEmptyItems)
{
    Rules base = SampleRules({3})[0];
    Held<XmlDocument> document(NewXmlDocument());
    XmlNode* element = document->CreateNode(XML_ELEMENT, "rules");
    // The last argument is the record to compare with. Passing the same record as both leaves no
    // difference, so the element gets no attributes, yet every item still gets its own empty
    // child, in the order of ItemRuleName.
    ASSERT_TRUE(Rules::Write(base, document.get(), element, base));
    XmlAttributeIterator* attributes = element->CreateAttributeIterator();
    EXPECT_FALSE(element->FirstAttribute(attributes));
    attributes->Release();
    // One node object serves as a cursor: the loop moves it from child to child, and the search in
    // the second element reuses it before its single release.
    XmlNode* child = document->CreateNode(0, nullptr);
    int children = 0;
    for (bool more = element->FirstChild(child); more; more = child->NextSibling(child)) {
        EXPECT_STREQ(ItemRuleName(children), child->Value());
        EXPECT_FALSE(child->FirstAttribute(attributes = child->CreateAttributeIterator()));
        attributes->Release();
        ++children;
    }
    EXPECT_EQ(ITEM_RULE_COUNT, children);

    Rules changed = base;
    changed.name = "other";
    changed.bagFallingAccel = 12;
    changed.items[7].ttl = 40;
    // The effective probability is the result of a draw at load time, not a setting. Changing it
    // alone must not make prob appear in the written item.
    changed.items[7].effective = 99999;
    XmlNode* second = document->CreateNode(XML_ELEMENT, "rules");
    ASSERT_TRUE(Rules::Write(changed, document.get(), second, base));
    EXPECT_STREQ("other", second->Attribute("name"));
    EXPECT_STREQ("12", second->Attribute("bagFallingAccel"));
    EXPECT_EQ(nullptr, second->Attribute("val"));
    ASSERT_TRUE(second->LastChild(child, "itemFastReload"));
    EXPECT_STREQ("40", child->Attribute("ttl"));
    EXPECT_EQ(nullptr, child->Attribute("prob"));
    child->Release();
    element->Release();
    second->Release();
}

TEST(EffectIds, BothWays)
{
    struct Case
    {
        // Lookup is case-sensitive, and a null or unknown name gives -1. The empty name gives 8,
        // although 73 and 74 are nameless as well.
        const char* name;
        int id;
    } cases[] = {
        {"diamond", 0}, {"fastReload", 7},  {"", 8},        {"delver", 9},     {"fish3", 14},       {"Fish3", -1},
        {"chest", 72},  {"goldenPile", 75}, {"bullet", 76}, {"cellEaten", 79}, {"shakeMajor", 103}, {"nothing", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, EffectIdByName(c.name)) << (c.name ? c.name : "(null)");
    for (int id = 0; id < EFFECT_COUNT; ++id) {
        const char* name = EffectName(id);
        ASSERT_NE(nullptr, name);
        // Nameless entries cannot make the round trip, since they share one empty name. For the
        // rest it also proves that no two ids have the same name.
        if (*name) {
            EXPECT_EQ(id, EffectIdByName(name)) << name;
        }
    }
    EXPECT_STREQ("", EffectName(73));
    EXPECT_STREQ("", EffectName(74));
    // Ids outside the table give an empty string rather than null, so the result can be used as
    // text without a check.
    EXPECT_STREQ("", EffectName(-1));
    EXPECT_STREQ("", EffectName(104));
    EXPECT_STREQ("stoneF", EffectName(64));
    EXPECT_STREQ("levelStart", EffectName(101));
}

// Every id the code names is the table entry of that name; the two
// nameless bag phases sit at their fixed numbers.
TEST(EffectIds, NamedIdsMatchTheTable)
{
    struct Case
    {
        int id;
        const char* name;
    } cases[] = {
        {EFFECT_DIAMOND, "diamond"},
        {EFFECT_EXTRA_LIFE, "addLife"},
        {EFFECT_SPEED_UP, "speedUp"},
        {EFFECT_INVULNERABILITY, "invulnerability"},
        {EFFECT_FREEZE, "freeze"},
        {EFFECT_TELEPORT, "teleport"},
        {EFFECT_OVERWHELM, "overwhelm"},
        {EFFECT_FAST_RELOAD, "fastReload"},
        {EFFECT_EMPTY, ""},
        {EFFECT_HERO, "delver"},
        {EFFECT_SPAWNER, "enemySpawn"},
        {EFFECT_PIRATE, "pirate"},
        {EFFECT_FIRST_FISH, "fish1"},
        {EFFECT_LAST_FISH, "fish9"},
        {EFFECT_FIRST_STILL, "korall1"},
        {EFFECT_LAST_STILL, "anchor"},
        {EFFECT_DIME, "dime"},
        {EFFECT_FIRST_ARCH, "arch0"},
        {EFFECT_LAST_ARCH, "arch3"},
        {EFFECT_BAG_RESTING, "chest"},
        {EFFECT_GOLD_PILE, "goldenPile"},
        {EFFECT_BULLET, "bullet"},
        {EFFECT_BUBBLES, "bubbles"},
        {EFFECT_BUBBLE_COLUMN, "bubbles0"},
        {EFFECT_CELL_EATEN, "cellEaten"},
        {EFFECT_DIAMOND_EATEN, "diamondEaten"},
        {EFFECT_LIFE_EATEN, "lifeEaten"},
        {EFFECT_GOLD_PILE_EATEN, "goldenPileEaten"},
        {EFFECT_FREEZE_EATEN, "freezeEaten"},
        {EFFECT_SPEED_UP_EATEN, "speedupEaten"},
        {EFFECT_INVULNERABILITY_EATEN, "invulnerabilityEaten"},
        {EFFECT_TELEPORT_EATEN, "teleportEaten"},
        {EFFECT_OVERWHELM_EATEN, "overwhelmEaten"},
        {EFFECT_FAST_RELOAD_EATEN, "fastreloadEaten"},
        {EFFECT_ITEM_FLYBY, "itemFlyby"},
        {EFFECT_PIRATE_SPAWN, "pirateSpawn"},
        {EFFECT_HERO_SMASHED, "delverSmashed"},
        {EFFECT_PIRATE_SMASHED, "pirateSmashed"},
        {EFFECT_BAG_BREAK, "bagBreak"},
        {EFFECT_BAG_DROP, "bagDrop"},
        {EFFECT_MUZZLE_FLASH, "muzzleFlash"},
        {EFFECT_BULLET_FLYBY, "bulletFlyby"},
        {EFFECT_BULLET_HIT_WALL, "bulletHitWall"},
        {EFFECT_BULLET_HIT_ACTOR, "bulletHitActor"},
        {EFFECT_LEVEL_COMPLETE, "levelComplete"},
        {EFFECT_LEVEL_LOST, "levelLost"},
        {EFFECT_LEVEL_START, "levelStart"},
        {EFFECT_SHAKE_MINOR, "shakeMinor"},
        {EFFECT_SHAKE_MAJOR, "shakeMajor"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, EffectName(c.id)) << c.id;
    // Both phases have an empty name, so a comparison by name could not tell them apart or notice
    // a shifted number; the numbers are checked directly.
    EXPECT_EQ(73, EFFECT_BAG_ABOUT_TO_FALL);
    EXPECT_EQ(74, EFFECT_BAG_FALLING);
    EXPECT_TRUE(IsItemKind(EFFECT_DIAMOND));
    EXPECT_TRUE(IsItemKind(EFFECT_FAST_RELOAD));
    // The kinds end at fast reload: the empty entry, the gold pile and negative ids are not item
    // kinds, even though a gold pile has a score rule of its own.
    EXPECT_FALSE(IsItemKind(EFFECT_EMPTY));
    EXPECT_FALSE(IsItemKind(EFFECT_GOLD_PILE));
    EXPECT_FALSE(IsItemKind(-1));
}

}  // namespace
