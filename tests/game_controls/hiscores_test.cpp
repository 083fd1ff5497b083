// Hiscore rows, their ranking and texts, the configuration round trip and
// the level passwords.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "console.h"
#include "coreservices.h"
#include "hiscores.h"
#include "inputactions.h"
#include "logcapture.h"
#include "tempfolder.h"
#include "xml.h"
#include "xmlini.h"

namespace {

// The input actions need a target; these tests only read their variables.
struct NoTarget : ActionTarget
{
    // A fixed mode and handlers that do nothing are enough here, as no input is dispatched in
    // these tests.
    int CurrentMode() const override { return MODE_PLAY; }
    int OnModeAction(int, int, intptr_t, intptr_t) override { return 0; }
    int OnMenuAction(int, int, intptr_t, intptr_t) override { return 0; }
    int OnMouseLook(int, int, intptr_t, intptr_t) override { return 0; }
};

class HiscoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DefaultCoreServices()->CreateXmlDocument = NewXmlDocument;
        DefaultCoreServices()->CreateXmlIni = NewXmlIni;
        // An assertion failing in SetUp keeps the test body from running, so no test works without
        // its own folder.
        ASSERT_TRUE(folder.Create("hiscores"));
        configPath = folder.Path() + "config.cfg";
        console.reset(new Console);
        console->Init(640, 480);
        scores.reset(new Hiscores);
        scores->Register(*console, configPath.c_str());
    }
    // Fills rows from the top, naming each after its starting place: the first value 900 becomes
    // "r1|900". After an insertion the name shows where a row came from. Rows beyond the list keep
    // what they had.
    void SetScores(std::initializer_list<int> values)
    {
        int row = 0;
        for (int value : values) {
            scores->Row(row).Set(String::format("r%d|%d", row + 1, value).text());
            ++row;
        }
    }
    // The stored form, name and score with a bar between, as opposed to RowText, which gives the
    // padded line for display.
    std::string Text(int row) { return scores->Row(row).GetString(); }

    TempFolder folder;
    std::string configPath;
    // Declared before scores, so it is destroyed after it: the table takes its rows off the
    // console's list when it goes and needs the console alive.
    std::unique_ptr<Console> console;
    std::unique_ptr<Hiscores> scores;
};

TEST(ParseHiscoreTest, Cases)
{
    // The name ends at the first bar. Numbers too large for an int stop at its limits. Where no
    // number can be read the score keeps its previous value, and without a bar the name does too.
    struct Case
    {
        const char* row;
        bool parsed;
        const char* name;
        int score;
    } cases[] = {
        {"NoName|0", true, "NoName", 0},
        {"Ann|1200", true, "Ann", 1200},
        {"|77", true, "", 77},
        {"a|b|5", true, "a", -1},  // "%d" reads nothing from "b|5"
        {"x| -12", true, "x", -12},
        {"big|99999999999", true, "big", 2147483647},
        {"low|-99999999999", true, "low", -2147483647 - 1},
        {"noscore|", true, "noscore", -1},
        {"nobar", false, "keep", -1},
        {"", false, "keep", -1},
    };
    for (const Case& c : cases) {
        // Preset values that show whether ParseHiscore wrote its outputs or left them alone.
        String name("keep");
        int score = -1;
        EXPECT_EQ(c.parsed, ParseHiscore(c.row, name, score)) << c.row;
        EXPECT_STREQ(c.name, name.text()) << c.row;
        EXPECT_EQ(c.score, score) << c.row;
    }
}

// The console outlives the tables that list variables in it: a destroyed
// table's rows and key variables leave its list (a later registration
// compared names through freed variables).
TEST_F(HiscoreTest, VariablesLeaveTheConsoleWithTheirOwner)
{
    ASSERT_NE(nullptr, console->FindVariable("hi0"));
    scores.reset();
    EXPECT_EQ(nullptr, console->FindVariable("hi0"));
    EXPECT_EQ(nullptr, console->FindVariable("hi9"));
    {
        // The inner scope ends the life of actions while the console lives on, which is what takes
        // keyUp off the list.
        NoTarget target;
        InputActions actions(target);
        actions.RegisterKeyVars(*console);
        ASSERT_NE(nullptr, console->FindVariable("keyUp"));
    }
    EXPECT_EQ(nullptr, console->FindVariable("keyUp"));
    scores.reset(new Hiscores);
    scores->Register(*console, configPath.c_str());
    EXPECT_NE(nullptr, console->FindVariable("hi0"));
}

TEST_F(HiscoreTest, FreshTableShowsTenDefaultRows)
{
    for (int row = 0; row < HISCORE_ROWS; ++row) {
        EXPECT_EQ(String::format("hi%d", row), scores->Row(row).Name());
        EXPECT_EQ("NoName|0", Text(row));
        // The name is filled with dashes to 20 characters and the score follows directly: six
        // letters of NoName, 14 dashes, then 0.
        EXPECT_STREQ("NoName--------------0", scores->RowText(row).text());
        EXPECT_EQ(console->FindVariable(scores->Row(row).Name()), &scores->Row(row));
    }
}

// Padding never cuts: a name of 20 characters or more gets no dashes and the score follows at
// once, so the 21-character name makes a longer line. A row without a bar shows as an empty name
// with score 0.
TEST_F(HiscoreTest, RowTexts)
{
    scores->Row(0).Set("Abcd|1200");
    scores->Row(1).Set("TwentyOneCharsLongXYZ|5");
    scores->Row(2).Set("no bar here");
    scores->Row(3).Set("ExactlyTwentyChars!!|9");
    EXPECT_STREQ("Abcd----------------1200", scores->RowText(0).text());
    EXPECT_STREQ("TwentyOneCharsLongXYZ5", scores->RowText(1).text());
    EXPECT_STREQ("--------------------0", scores->RowText(2).text());
    EXPECT_STREQ("ExactlyTwentyChars!!9", scores->RowText(3).text());
}

// A score must beat the last row to qualify, so 50 against 50 is refused and the table stays as it
// was. The new 500 goes below both rows with 500, to index 6; r7 to r9 move down one and r10 drops
// out. Its name starts empty, to be filled in afterwards.
TEST_F(HiscoreTest, QualifyingAndInsertion)
{
    SetScores({900, 800, 700, 600, 500, 500, 300, 200, 100, 50});
    EXPECT_FALSE(scores->IsHiscore(50));
    EXPECT_TRUE(scores->IsHiscore(51));
    EXPECT_EQ(-1, scores->Insert(50));
    EXPECT_EQ("r10|50", Text(9));

    // Ties stay above the new row.
    EXPECT_EQ(6, scores->Insert(500));
    EXPECT_EQ("r6|500", Text(5));
    EXPECT_EQ("|500", Text(6));
    EXPECT_EQ("r7|300", Text(7));
    EXPECT_EQ("r9|100", Text(9));
}

// Scores are compared as if capped at 99999, while the row stores the full number. So 1000000
// beats 99998 but only ties with 99999 and lands in the last row. A second 1000000 then ties with
// that row and does not qualify.
TEST_F(HiscoreTest, ClampedComparisonKeepsFullScore)
{
    SetScores({99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99999, 99998});
    EXPECT_TRUE(scores->IsHiscore(1000000));
    EXPECT_EQ(9, scores->Insert(1000000));
    EXPECT_EQ("|1000000", Text(9));
    EXPECT_FALSE(scores->IsHiscore(1000000));
    EXPECT_FALSE(scores->IsHiscore(-5));
}

TEST_F(HiscoreTest, InsertAtTopDropsLastRow)
{
    SetScores({10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    EXPECT_EQ(0, scores->Insert(11));
    EXPECT_EQ("|11", Text(0));
    // Each old row has moved down by one: index 1 holds r1|10, index 9 holds r9|2, and r10|1 is
    // gone.
    for (int row = 1; row < HISCORE_ROWS; ++row)
        EXPECT_EQ(String::format("r%d|%d", row, 11 - row).text(), Text(row));
}

TEST_F(HiscoreTest, SetRowRefusesOutsideRowsAndSaves)
{
    EXPECT_FALSE(scores->SetRow("Zed", 5, -1));
    EXPECT_FALSE(scores->SetRow("Zed", 5, 10));
    // A refused row must not cause a save, so the configuration file has no content until the
    // first valid SetRow.
    EXPECT_EQ("", ReadWholeFile(configPath));
    EXPECT_TRUE(scores->SetRow("Zed", 5, 3));
    EXPECT_EQ("Zed|5", Text(3));
    EXPECT_NE(std::string::npos, ReadWholeFile(configPath).find("Zed|5"));
}

// Every byte the menu (32..122 without '|') or the console (128..255) can
// type comes back from the configuration file, as do changed play keys.
TEST_F(HiscoreTest, NamesAndPlayKeysRoundTripThroughConfig)
{
    NoTarget target;
    InputActions actions(target);
    actions.RegisterKeyVars(*console);
    // Set before the first SetRow, because its save writes the console's other variables along
    // with the rows, these keys included.
    actions.KeyVar(0).Set("17");
    actions.KeyVar(4).Set("29");

    std::string menu, high, low;
    for (int c = 32; c <= 122; ++c)
        if (c != '|')
            menu += (char)c;
    for (int c = 128; c <= 191; ++c)
        high += (char)c;
    for (int c = 192; c <= 255; ++c)
        low += (char)c;
    ASSERT_TRUE(scores->SetRow(menu.substr(0, 45).c_str(), 1, 0));
    ASSERT_TRUE(scores->SetRow(menu.substr(45).c_str(), 2, 1));
    ASSERT_TRUE(scores->SetRow(high.c_str(), 3, 2));
    ASSERT_TRUE(scores->SetRow(low.c_str(), 4, 3));
    // Characters with a meaning in XML, which the file must escape and restore.
    ASSERT_TRUE(scores->SetRow("\"&<'>", 5, 4));

    Console other;
    other.Init(640, 480);
    // Loaded before any variable is registered: the values from the file must wait in the console
    // and be picked up when a variable of that name is registered.
    ASSERT_TRUE(other.LoadConfig(configPath.c_str()));
    Hiscores again;
    again.Register(other, configPath.c_str());
    NoTarget target2;
    InputActions keys(target2);
    keys.RegisterKeyVars(other);
    EXPECT_EQ(menu.substr(0, 45) + "|1", again.Row(0).GetString());
    EXPECT_EQ(menu.substr(45) + "|2", again.Row(1).GetString());
    EXPECT_EQ(high + "|3", again.Row(2).GetString());
    EXPECT_EQ(low + "|4", again.Row(3).GetString());
    EXPECT_EQ("\"&<'>|5", std::string(again.Row(4).GetString()));
    // Row 5 and key variable 1 were never changed, so they come back with their defaults.
    EXPECT_EQ("NoName|0", std::string(again.Row(5).GetString()));
    EXPECT_EQ(17, keys.KeyVar(0).GetInt());
    EXPECT_EQ(29, keys.KeyVar(4).GetInt());
    EXPECT_EQ(208, keys.KeyVar(1).GetInt());

    // A second registration lists nothing twice: each variable is written once.
    again.Register(other, configPath.c_str());
    keys.RegisterKeyVars(other);
    ASSERT_TRUE(again.SetRow("Once", 9, 9));
    std::string saved = ReadWholeFile(configPath);
    // The leading tab and the equals sign pin the whole variable name, so a name that merely
    // contains hi9 or a value with that text is not counted.
    for (const char* name : {"\thi9=", "\tkeyUp=", "\thi0="}) {
        size_t first = saved.find(name);
        ASSERT_NE(std::string::npos, first) << name;
        EXPECT_EQ(std::string::npos, saved.find(name, first + 1)) << name;
    }
}

TEST_F(HiscoreTest, FailedSaveKeepsOldFile)
{
    ASSERT_TRUE(scores->SetRow("First", 10, 0));
    std::string before = ReadWholeFile(configPath);
    ASSERT_FALSE(before.empty());
    // Held open without sharing: the finished temporary file cannot replace it.
    HANDLE held = CreateFileA(configPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    LogCapture log((folder.Path() + "log.txt").c_str());
    EXPECT_FALSE(scores->SetRow("Second", 20, 0));
    // Closed before the file is read back below; while this handle denies sharing, no other open
    // of the file succeeds.
    CloseHandle(held);
    // The row changes in memory even though the save failed. The file keeps its old content, and
    // the failure shows up in the log.
    EXPECT_EQ("Second|20", Text(0));
    EXPECT_EQ(before, ReadWholeFile(configPath));
    EXPECT_NE("", log.ProcessLog());
}

// The levels run from 4 to 44 in steps of 5. Case is ignored, but a short or lengthened word does
// not match. The exception is an eight-letter password, where text after the eighth character is
// not looked at, so barnacles still gives 14.
TEST(PasswordTest, NinePasswordsAndTheirLevels)
{
    struct Case
    {
        const char* text;
        int level;
    } cases[] = {
        {"kelp", 4},       {"anchor", 9},    {"barnacle", 14}, {"riptide", 19},
        {"coral", 24},     {"undertow", 29}, {"lantern", 34},  {"trench", 39},
        {"abyssal", 44},   {"KELP", 4},      {"AbYsSaL", 44},  {"barnacles", 14},  // only the first 8 characters count
        {"", -1},          {"kel", -1},      {"kelpx", -1},    {"kelp ", -1},
        {"coral\xC3", -1}, {"wrong", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, PasswordLevel(c.text)) << c.text;
}

}  // namespace
