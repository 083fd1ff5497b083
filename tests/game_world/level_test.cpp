// Level files: the reader on small texts (defaults, clamps, rows, the
// settings that keep their value), loading from files and the failures that
// change nothing, and a Save / Load round trip of every member.
#include "effectids.h"
#include "world_fixture.h"

namespace {

// Copies one row out of a grid stored row after row, m_width bytes each. The explicit length
// matters: rows have no terminator and may hold zero bytes, which the tests compare too. The row
// must lie within the level's height.
std::string GridRow(const Level& level, const uint8_t* grid, int row)
{
    return std::string((const char*)grid + (size_t)row * level.m_width, (size_t)level.m_width);
}

// Gives each test three sets of rules, for difficulties 0 to 2, and a log capture, so that a test
// can check what was reported as well as what was read.
class LevelRead : public ::testing::Test
{
protected:
    void SetUp() override { InstallGameXml(); }
    std::vector<Rules> rules = SampleRules({0, 1, 2});
    LogCapture log;
};

// These are the values before any read. A read resets several of them to different defaults, for
// example m_ambient to 0xffa0a0a0 and m_fogEnable to 0.
TEST_F(LevelRead, NewLevelHoldsTheDefaults)
{
    Level level;
    EXPECT_EQ(15, level.m_width);
    EXPECT_EQ(15, level.m_height);
    EXPECT_EQ(std::string(15, '_'), GridRow(level, level.m_ground, 0));
    EXPECT_EQ(std::string(15, '_'), GridRow(level, level.m_items, 14));
    EXPECT_STREQ("data\\textures\\tolmek\\fon1.dds", level.m_textureNames[0].text());
    EXPECT_STREQ("data\\textures\\FinsTex.dds", level.m_textureNames[1].text());
    EXPECT_EQ(0xffc0c0c0u, level.m_ambient);
    EXPECT_EQ(1, level.m_fogEnable);
    EXPECT_EQ(0xff041560u, level.m_fogColor);
    EXPECT_STREQ("New level", level.m_name.text());
    EXPECT_STREQ("data\\music\\testt.mo3", level.m_music.text());
    EXPECT_EQ(0, level.m_difficulty);
}

TEST_F(LevelRead, AnotherRootReadsAsAnEmptyLevelOfTheFirstDifficulty)
{
    Level level;
    // The difficulty and sizes are valid in themselves but sit under the wrong root, so neither
    // may take effect.
    ReadLevelText(level, "<stage><difficulty val=\"2\"/><sizes x=\"5\" y=\"5\"/></stage>", rules);
    EXPECT_EQ(15, level.m_width);
    EXPECT_EQ(15, level.m_height);
    // Reading leaves a row without data as zero bytes, whereas a new level is filled with '_'.
    EXPECT_EQ(std::string(15, '\0'), GridRow(level, level.m_ground, 3));
    // The missing difficulty stays visible as -1, yet the rules in force are those of the first
    // entry, so the level still has usable numbers.
    EXPECT_EQ(-1, level.m_difficulty);
    EXPECT_EQ(0, level.m_rules.val);
    EXPECT_EQ(std::vector<std::string>{"Level::Load cannot find difficulty for level"}, LogCapture::Lines());
    // Reset-first settings take their load defaults, not those of New.
    EXPECT_EQ(0xffa0a0a0u, level.m_ambient);
    EXPECT_EQ(0xffd050ffu, level.m_diffuseNonBlocking);
    EXPECT_EQ(0xffff50ffu, level.m_diffuseBlocking);
    EXPECT_EQ(0xff010101u, level.m_diffuseBackground);
    EXPECT_EQ(0, level.m_fogEnable);
    EXPECT_EQ(1000.0f, level.m_fogStart);
    EXPECT_EQ(3000.0f, level.m_fogEnd);
    EXPECT_EQ(0u, level.m_fogColor);
}

// Each side is held to 2..20 on its own. Text that is no number ends at the lower limit, while a
// missing attribute gives 15.
TEST_F(LevelRead, SizesAreClamped)
{
    struct Case
    {
        const char* sizes;
        int width, height;
    } cases[] = {
        {"<sizes x=\"1\" y=\"25\"/>", 2, 20},
        {"<sizes x=\"20\" y=\"2\"/>", 20, 2},
        {"<sizes x=\"-4\" y=\"abc\"/>", 2, 2},
        {"<sizes y=\"7\"/>", 15, 7},
        {"", 15, 15},
    };
    for (const Case& c : cases) {
        Level level;
        ReadLevelText(level, std::string("<level><difficulty val=\"0\"/>") + c.sizes + "</level>", rules);
        EXPECT_EQ(c.width, level.m_width) << c.sizes;
        EXPECT_EQ(c.height, level.m_height) << c.sizes;
    }
}

TEST_F(LevelRead, RowsCountFromTheLastAttribute)
{
    Level level;
    ReadLevelText(level,
                  "<level><sizes x=\"4\" y=\"4\"/>"
                  "<ground r0=\"aaaa\" r1=\"bb\" r3=\"ddddEXTRA\"/><items r2=\"1..x\"/></level>",
                  rules);
    // The number in the attribute name counts down from the top row: row = height - 1 - n, so with
    // height 4, r3 fills row 0 and r0 fills row 3. Text beyond the width is cut off.
    EXPECT_EQ("dddd", GridRow(level, level.m_ground, 0));
    // r2 is absent, so its row stays zero; it does not shift the other rows.
    EXPECT_EQ(std::string(4, '\0'), GridRow(level, level.m_ground, 1));
    // A short row is padded with zero bytes. The length 4 is needed because a plain literal would
    // end at the first zero.
    EXPECT_EQ(std::string("bb\0\0", 4), GridRow(level, level.m_ground, 2));
    EXPECT_EQ("aaaa", GridRow(level, level.m_ground, 3));
    EXPECT_EQ("1..x", GridRow(level, level.m_items, 1));
    // The arguments are column, then row. Cells outside the grid read as 0 instead of touching
    // memory, here column 4 of a width of 4 and column -1.
    EXPECT_EQ('1', level.Items(0, 1));
    EXPECT_EQ(0, level.Items(4, 1));
    EXPECT_EQ(0, level.Ground(-1, 0));
}

TEST_F(LevelRead, ValuesAndTheirFallbacks)
{
    Level level;
    ReadLevelText(level,
                  "<level><ambient val=\"zz\"/><diffuseBlocking val=\"12ab\"/>"
                  "<fogging enable=\"0\" start=\"5\" end=\"6\" color=\"ff\"/>"
                  "<theme val=\"space\"/><difficulty val=\"1\"/><name val=\"Reef\"/>"
                  "<message val=\"\"/></level>",
                  rules);
    // "zz" is no hex number, so the load default stands. "12ab" is taken as written, without an
    // alpha byte being filled in.
    EXPECT_EQ(0xffa0a0a0u, level.m_ambient);
    EXPECT_EQ(0x12abu, level.m_diffuseBlocking);
    // With enable 0 the other fog attributes are ignored, although they are present and valid; the
    // second read below, with enable 1, takes the same ones.
    EXPECT_EQ(1000.0f, level.m_fogStart);
    EXPECT_EQ(0u, level.m_fogColor);
    EXPECT_EQ(THEME_SPACE, level.m_theme);
    EXPECT_EQ(1, level.m_difficulty);
    EXPECT_EQ(1, level.m_rules.val);
    EXPECT_STREQ("Reef", level.m_name.text());
    EXPECT_STREQ("", level.m_message.text());
    // Falling back to a default is silent: the bad ambient value leaves no log line.
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();

    ReadLevelText(
        level, "<level><theme val=\"lava\"/><fogging enable=\"1\" start=\"5\" end=\"6\" color=\"ff\"/></level>", rules);
    // An unknown theme name gives the underwater theme and does not keep THEME_SPACE from the
    // first read.
    EXPECT_EQ(THEME_UNDERWATER, level.m_theme);
    EXPECT_EQ(1, level.m_fogEnable);
    EXPECT_EQ(5.0f, level.m_fogStart);
    EXPECT_EQ(6.0f, level.m_fogEnd);
    EXPECT_EQ(0xffu, level.m_fogColor);
    // Name, music and textures have no load default: they stay.
    EXPECT_STREQ("Reef", level.m_name.text());
}

// Both reads go into the same Level object, since a fresh one would only show the constructor's
// values.
TEST_F(LevelRead, MusicAndTexturesKeepTheEarlierLevelsValues)
{
    Level level;
    ReadLevelText(level, "<level><music val=\"tune.mo3\"/><texFins val=\"fins.dds\"/></level>", rules);
    ReadLevelText(level, "<level><name val=\"second\"/></level>", rules);
    EXPECT_STREQ("tune.mo3", level.m_music.text());
    EXPECT_STREQ("fins.dds", level.m_textureNames[1].text());
}

TEST_F(LevelRead, DecorationsNeedACellAndAKnownName)
{
    Level level;
    // Only two entries survive. The others fail on an unknown name, a negative x, a missing x, a
    // different element name and a name in the wrong case ("Fish3").
    ReadLevelText(level,
                  "<level><antItem x=\"2\" y=\"5\" git=\"fish3\"/><antItem x=\"1\" y=\"1\" git=\"nothing\"/>"
                  "<antItem x=\"-1\" y=\"1\" git=\"chest\"/><antItem y=\"1\" git=\"chest\"/>"
                  "<other/><antItem x=\"0\" y=\"0\" git=\"Fish3\"/><antItem x=\"3\" y=\"4\" git=\"chest\"/></level>",
                  rules);
    // Each entry is the item's id, x and y, in file order.
    std::vector<AntItem> expected = {{14, 2, 5}, {72, 3, 4}};
    EXPECT_EQ(expected, level.m_antItems);
}

TEST_F(LevelRead, OverridesChangeTheCurrentRulesOnly)
{
    Level level;
    ReadLevelText(level,
                  "<level><difficulty val=\"2\"/><rules delverSpeed=\"250\" name=\"custom\">"
                  "<itemSpeed prob=\"300\"/></rules></level>",
                  rules);
    // The overrides go into m_rules, while m_baseRules keeps the numbers of difficulty 2. Numbers
    // not mentioned, such as goalDiamonds, are the same as before the override.
    EXPECT_EQ(402, level.m_baseRules.delverSpeed);
    EXPECT_EQ(250, level.m_rules.delverSpeed);
    EXPECT_STREQ("custom", level.m_rules.name.text());
    EXPECT_STREQ("difficulty2", level.m_baseRules.name.text());
    EXPECT_EQ(300, level.m_rules.items[2].prob);
    EXPECT_EQ(9000, level.m_baseRules.items[2].prob);
    EXPECT_EQ(5, level.m_rules.goalDiamonds);
}

TEST_F(LevelRead, UnreadableFilesChangeNothing)
{
    // The name element is never closed, so the file opens but cannot be parsed.
    WriteTextFile("level_broken.xml", "<level><name val=\"x\"></level>");
    Level level;
    ReadLevelText(level, "<level><name val=\"kept\"/><sizes x=\"3\" y=\"4\"/></level>", rules);
    GameRandom random;
    // Drops whatever the preparing read logged, so that only the two failures are compared.
    LogCapture::Lines().clear();
    EXPECT_FALSE(level.Load("level_missing.xml", rules, random));
    EXPECT_FALSE(level.Load("level_broken.xml", rules, random));
    std::vector<std::string> expected = {
        "Level::Load ReadXmlFile: Cannot open file level_missing.xml",
        "Level::Load ReadXmlFile: Cannot parse file level_broken.xml",
    };
    EXPECT_EQ(expected, LogCapture::Lines());
    // A failed Load must leave the earlier level whole, its grids included.
    EXPECT_STREQ("kept", level.m_name.text());
    EXPECT_EQ(3, level.m_width);
    EXPECT_NE(nullptr, level.m_ground);
    remove("level_broken.xml");
}

TEST_F(LevelRead, SaveAndLoadGiveTheSameLevel)
{
    Level level;
    // Row r2 holds characters that XML must escape, r1 is shorter than the width, and items has no
    // r1 at all, so all three kinds of row go through the file.
    ReadLevelText(level,
                  "<level><difficulty val=\"1\"/><sizes x=\"5\" y=\"3\"/>"
                  "<ground r0=\"*x*ab\" r1=\"**\" r2=\"x&amp;&lt;&quot;.\"/><items r0=\"1d.m.\" r2=\"x\"/>"
                  "<rules numPirates=\"7\" camRotX=\"-3\"><itemLife max=\"4\" ttl=\"9\"/></rules></level>",
                  rules);
    level.m_textureNames[2] = "a b.dds";
    level.m_name = "Name \"quoted\" & <angled>";
    // XML readers turn a bare line break in an attribute into a space, so this only survives if it
    // is written as a character reference.
    level.m_message = "two\nlines";
    level.m_music = "m.mo3";
    level.m_theme = THEME_SPACE;
    level.m_ambient = 0x01020304;
    level.m_diffuseBackground = 0xfffefdfc;
    // A value other than 0 or 1 shows that the number itself is stored, and being nonzero it lets
    // the other fog settings be read back.
    level.m_fogEnable = 2;
    level.m_fogColor = 0xabcdef;
    // Both fog distances are exact in binary, so they can be compared with EXPECT_EQ after passing
    // through text.
    level.m_fogStart = 12.5f;
    level.m_fogEnd = 4321.25f;
    // The cells may lie outside the 5 x 3 grid, and id 0 at cell 0, 0 is a valid entry.
    level.m_antItems = {{14, 2, 5}, {0, 0, 0}, {72, 19, 19}};
    const std::string file = ".\\level_roundtrip.xml";
    ASSERT_TRUE(level.Save(file.c_str())) << LogCapture::Joined();

    Level again;
    GameRandom random;
    ASSERT_TRUE(again.Load(file.c_str(), rules, random));
    EXPECT_EQ(level.m_width, again.m_width);
    EXPECT_EQ(level.m_height, again.m_height);
    for (int row = 0; row < level.m_height; ++row) {
        EXPECT_EQ(GridRow(level, level.m_ground, row), GridRow(again, again.m_ground, row)) << row;
        EXPECT_EQ(GridRow(level, level.m_items, row), GridRow(again, again.m_items, row)) << row;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(level.m_textureNames[i], again.m_textureNames[i]);
    EXPECT_EQ(level.m_name, again.m_name);
    EXPECT_EQ(level.m_message, again.m_message);
    EXPECT_EQ(level.m_music, again.m_music);
    EXPECT_EQ(level.m_theme, again.m_theme);
    EXPECT_EQ(level.m_ambient, again.m_ambient);
    EXPECT_EQ(level.m_diffuseNonBlocking, again.m_diffuseNonBlocking);
    EXPECT_EQ(level.m_diffuseBlocking, again.m_diffuseBlocking);
    EXPECT_EQ(level.m_diffuseBackground, again.m_diffuseBackground);
    EXPECT_EQ(level.m_fogEnable, again.m_fogEnable);
    EXPECT_EQ(level.m_fogColor, again.m_fogColor);
    EXPECT_EQ(level.m_fogStart, again.m_fogStart);
    EXPECT_EQ(level.m_fogEnd, again.m_fogEnd);
    EXPECT_EQ(level.m_difficulty, again.m_difficulty);
    EXPECT_EQ(level.m_antItems, again.m_antItems);
    EXPECT_EQ(level.m_baseRules, again.m_baseRules);
    // Compared number by number so that a failure names the rule that was lost.
    for (int i = 0; i < RULES_NUMBER_COUNT; ++i)
        EXPECT_EQ(RulesNumber(level.m_rules, i), RulesNumber(again.m_rules, i)) << RulesNumberName(i);
    for (int i = 0; i < ITEM_RULE_COUNT; ++i) {
        EXPECT_EQ(level.m_rules.items[i].prob, again.m_rules.items[i].prob);
        EXPECT_EQ(level.m_rules.items[i].max, again.m_rules.items[i].max);
        EXPECT_EQ(level.m_rules.items[i].ttl, again.m_rules.items[i].ttl);
    }
    // Checks fixed values as well, since the comparisons above would also pass if both levels had
    // missed the overrides.
    EXPECT_EQ(7, again.m_rules.numPirates);
    EXPECT_EQ(4, again.m_rules.items[1].max);
    // Short rows are written up to their first zero byte.
    std::string text = ReadTextFile(file);
    EXPECT_NE(std::string::npos, text.find("r1=\"**\"")) << text;
    EXPECT_EQ(std::string::npos, text.find('\0'));
    EXPECT_TRUE(LogCapture::Lines().empty()) << LogCapture::Joined();
    remove(file.c_str());
}

TEST_F(LevelRead, AFailedSaveKeepsTheOldFile)
{
    // The old file is held open (without delete sharing) while saving.
    const std::string file = ".\\level_held.xml";
    WriteTextFile(file, "<level/>");
    FILE* held = fopen(file.c_str(), "rb");
    ASSERT_NE(nullptr, held);
    Level level;
    // Saving writes a temporary file first and then moves it over the target. The held file makes
    // the move fail, so the old text is never touched.
    EXPECT_FALSE(level.Save(file.c_str()));
    // Must be closed before the remove below, which the open handle would block as well.
    fclose(held);
    EXPECT_EQ("<level/>", ReadTextFile(file));
    ASSERT_EQ(1u, LogCapture::Lines().size());
    // Position 0 means that the line starts with this text; the rest of the message is left open.
    EXPECT_EQ(0u, LogCapture::Lines()[0].find("WriteXmlFile: Cannot move temp file ")) << LogCapture::Joined();
    remove(file.c_str());
    LogCapture::Lines().clear();
    // A folder that does not exist must also end in false and a single log line.
    EXPECT_FALSE(level.Save("no_such_folder\\level.xml"));
    EXPECT_EQ(1u, LogCapture::Lines().size());
}

}  // namespace
