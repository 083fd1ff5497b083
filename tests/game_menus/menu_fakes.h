// A recording Game for the menus: messages, hiscore rows, volumes and play
// keys, and a painter that keeps what was drawn.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hiscores.h"
#include "menu.h"

// Supplies the two sides that a Menu talks to: a host that plays the Game and a painter that plays
// the screen. Tests set the host's public fields to choose what the menu is told, drive the menu,
// then read what it posted, stored or drew. Nothing is reset between steps, so a test clears
// posted, or calls the painter's Clear, before it counts afresh.
struct PostedMessage
{
    int message;
    intptr_t p1, p2;
};

// Answers the menu's questions from public fields and records its requests. It takes on two of the
// Game's duties itself, the volume limits and the password check, because the menu relies on their
// results.
class FakeMenuHost : public MenuHost
{
public:
    std::vector<PostedMessage> posted;
    bool running = false;
    bool completed = false;
    int finalScore = 0;
    // -1 means that the menu has not set it.
    int countdown = -1;
    String levelName = "Coral Gate";
    // Ten rows as "name|score", which the menu shows on items 24 to 33.
    std::vector<std::string> rows = std::vector<std::string>(10, "NoName|0");
    // The row a new score is given, whatever the score; -1 means it did not make the table.
    int insertRow = -1;
    std::vector<std::pair<std::string, int>> stored;  // name, row
    // Runs parallel to stored: the same index belongs to the same SetHiscore call.
    std::vector<int> storedScores;
    std::vector<std::string> passwordsChecked;
    int music = 50, sound = 50;
    // Scan codes in the order up, down, left, right, shoot. Index i belongs to controls row 19 +
    // i.
    int keys[5] = {200, 208, 203, 205, 57};
    int bindingsSet = 0, configSaved = 0;
    std::vector<int> clearedActions;
    int selectTimeout = 800;
    // Stands still until a test changes it, so times and colours come out the same on each run.
    unsigned now = 1000;
    int dt = 16;

    void PostGameMessage(int message, intptr_t p1, intptr_t p2) override { posted.push_back({message, p1, p2}); }
    bool GameRunning() const override { return running; }
    bool GameCompleted() const override { return completed; }
    void ClearGameCompleted() override { completed = false; }
    int FinalScore() const override { return finalScore; }
    String LevelName() const override { return levelName; }
    void SetLevelEndCountdown(int ms) override { countdown = ms; }
    // row is not checked, so it must lie within 0 to 9.
    String HiscoreRowText(int row) const override { return String(rows[row].c_str()); }
    int InsertHiscore(int) override { return insertRow; }
    void SetHiscore(const char* name, int score, int row) override
    {
        stored.push_back({name, row});
        storedScores.push_back(score);
    }
    void CheckPassword(const char* text) override
    {
        passwordsChecked.push_back(text);
        int level = PasswordLevel(text);
        if (level >= 0) {
            // p1 carries a pointer to the series name, not a copy; a negative level, for an
            // unknown password, posts nothing.
            PostGameMessage(MSG_NEW_GAME, (intptr_t)NEW_GAME_SERIES, level);
        }
    }
    int MusicVolume() const override { return music; }
    int SoundVolume() const override { return sound; }
    // Keeps a volume within 0 to 100: a step from 95 to 105 is stored as 100.
    static int Clamp(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }
    void SetMusicVolume(int v) override { music = Clamp(v); }
    void SetSoundVolume(int v) override { sound = Clamp(v); }
    int PlayKey(int index) const override { return keys[index]; }
    // The new key arrives as decimal text, "30" for scan code 30.
    void SetPlayKey(int index, const char* value) override { keys[index] = atoi(value); }
    void SetDefaultBindings() override { ++bindingsSet; }
    void SaveConfig() override { ++configSaved; }
    // 200 becomes "k200", so a row's text shows directly which scan code it holds.
    String KeyName(int scan) const override { return String::format("k%d", scan); }
    void ClearActionState(int action) override { clearedActions.push_back(action); }
    int MenuSelectTimeout() const override { return selectTimeout; }
    uint32_t MenuSelectedColour() const override { return 0xff00ff00; }
    uint32_t MenuUnselectedColour() const override { return 0xff707070; }
    unsigned NowMs() const override { return now; }
    int FrameDeltaMs() const override { return dt; }

    int Count(int message) const
    {
        int n = 0;
        for (const PostedMessage& m : posted) {
            // The comparison adds 1 for a match and 0 otherwise.
            n += m.message == message;
        }
        return n;
    }
};

struct DrawnText
{
    float x, y;
    uint32_t colour;
    std::string text;
    float scale;
    std::vector<float> heights;
};

struct GlowSprite
{
    float x, y, half;
    uint32_t colour;
};

// Keeps what was drawn, in drawing order. The Begin and End calls leave no trace, so tests cannot
// see how calls were grouped.
class FakePainter : public MenuPainter
{
public:
    std::vector<int> pictures;
    std::vector<int> helpPages;
    std::vector<GlowSprite> glow;
    std::vector<DrawnText> texts;

    void DrawPagePicture(int page) override { pictures.push_back(page); }
    void DrawHelpPage(int page) override { helpPages.push_back(page); }
    void BeginGlowBand() override {}
    void AddGlowSprite(float x, float y, float half, uint32_t colour) override { glow.push_back({x, y, half, colour}); }
    void EndGlowBand() override {}
    void BeginText() override {}
    void DrawItemText(float x, float y, uint32_t colour, const char* text, float scale, const float* heights) override
    {
        DrawnText t{x, y, colour, text, scale, {}};
        if (heights) {
            // Copies one height per character, so the caller's array must be at least as long as
            // the text. A null array leaves the list empty.
            t.heights.assign(heights, heights + t.text.size());
        }
        texts.push_back(t);
    }
    void EndText() override {}
    void Clear()
    {
        pictures.clear();
        helpPages.clear();
        glow.clear();
        texts.clear();
    }
};
