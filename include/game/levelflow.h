// The run of a game through the numbered levels of a series, and the two
// splash screens of start-up.
//
// A game starts at a level of a series with 10 lives; each level shows its
// intro page, plays until FinishLevel, then shows a level screen for 10 s
// (or until "Press Fire") before the next level or the end of the game.
// Level 49 is the last: finishing it in any way completes the game.
// LevelFlow keeps the flow's state; what it does to the Game goes through
// FlowHost, so it runs headless.
//
// Rules kept beyond the level rules:
// - A level start stops the music and ambient loop of the level before.
// - A level that cannot be loaded ends the game: running flag 0, the score
//   goes to the hiscore check, the menu background level and the main page,
//   where a line names the file. Without readable rules no level starts at
//   all; the main page says so. A level that starts clears the line.
// Main thread only.
#pragma once

#include <stdint.h>

#include "effectids.h"
#include "stringkvx.h"

class GameMusic;

enum
{
    FLOW_START_LIVES = 10,
    FLOW_LAST_LEVEL = 49,
    FLOW_LEVEL_END_MS = 10000,
    FLOW_MUSIC_FADE_IN_MS = 2000,
    FLOW_MUSIC_FADE_OUT_MS = 10000,
};

class FlowHost
{
public:
    // Loads the level file (with ".xml"); false when it cannot be loaded.
    virtual bool LoadLevelFile(const String& file) = 0;
    // Game::OnModeAction for a pressed mode action.
    virtual void ModeAction(int action) = 0;
    virtual void ResetUnderwaterEffects() = 0;
    // The loaded level's music file ("" when none).
    virtual String LevelMusic() const = 0;
    virtual GameMusic& Music() = 0;
    // Menu::ShowPage on the level-screen menu.
    virtual void ShowLevelScreenPage(int page) = 0;
    virtual void SpawnEffect(int effect, float x, float y, float z, float scale) = 0;
    virtual float WallsScale() const = 0;
    virtual void CleanLevel() = 0;
    virtual bool IsHiscore(int score) const = 0;
    // Tells the main menu to start the name entry when it shows page 0.
    virtual void StartNameEntry() = 0;
    virtual void PostGameMessage(int message, intptr_t p1, intptr_t p2) = 0;
    virtual void ClearCameraShake() = 0;
    // The rules file when it could not be read at start-up ("" when the
    // rules were read): no level can be played on them.
    virtual String UnreadRules() const = 0;
    // The line the main menu shows under its items ("" shows none).
    virtual void ShowMenuNotice(const String& text) = 0;

protected:
    ~FlowHost() {}
};

// base + n ("%d", none for a negative n) + ".xml".
String LevelFileName(const String& base, int level);

// Where the flow keeps its state (the Game's and the World's members; a
// test's FlowStateStore).
struct FlowState
{
    int& level;
    String& base;
    int& running;
    int& pending;
    int& countdown;
    int& score;
    int& lives;
    int& finalScore;
    int& completed;
};

struct FlowStateStore
{
    int level = 0;
    String base;
    int running = 0, pending = 0, countdown = 0, score = 0, lives = 0, finalScore = 0, completed = 0;
    FlowState State()
    {
        return FlowState{level, base, running, pending, countdown, score, lives, finalScore, completed};
    }
};

class LevelFlow
{
public:
    LevelFlow(FlowHost& host, const FlowState& state);

    void StartGame(const char* base, int level);
    bool LoadLevel(const String& base, int level);
    void FinishLevel(bool won);
    void LevelLost(int phase);
    void LevelComplete(int phase);
    void StartPlay();
    void ResumePlay();
    // MODE_LEVEL_SCREEN's countdown: below 1 ms the pending end completes.
    void UpdateCountdown(int dt);
    // A level file named outright (the console's "level" command, without
    // ".xml"): a game runs from here on, no level end stays pending, and the
    // level before is cleaned even when no name came.
    void LoadNamedLevel(const String* file);

    int Level() const { return m_s.level; }
    const String& Base() const { return m_s.base; }
    bool Running() const { return m_s.running != 0; }
    void SetRunning(bool running) { m_s.running = running ? 1 : 0; }
    int PendingEnd() const { return m_s.pending; }
    // The level end waiting for its countdown (MSG_LEVEL_LOST,
    // MSG_LEVEL_COMPLETE, 0 for none).
    void SetPendingEnd(int message) { m_s.pending = message; }
    int Countdown() const { return m_s.countdown; }
    void SetCountdown(int ms) { m_s.countdown = ms; }
    int Score() const { return m_s.score; }
    void SetScore(int score) { m_s.score = score; }
    int Lives() const { return m_s.lives; }
    void SetLives(int lives) { m_s.lives = lives; }
    int FinalScore() const { return m_s.finalScore; }
    bool Completed() const { return m_s.completed != 0; }
    void ClearCompleted() { m_s.completed = 0; }

private:
    // Back to the main page, which shows notice.
    void EndGameAfterFailedLoad(const String& notice);

    FlowHost& m_host;
    FlowState m_s;
};

// The splash screens' frame: what ShowSplash asks of the Game.
class SplashHost
{
public:
    // The frame timer's current time refreshed from the system clock.
    virtual unsigned RefreshNowMs() = 0;
    virtual void Sleep(int ms) = 0;
    // Dispatches window messages; false once the quit request has come.
    virtual bool PumpMessages() = 0;
    // Stage presets, blend mode 2, alpha test 0, depth mode 0.
    virtual void SetSplashStates() = 0;
    // Device usable and scene begun (target cleared to black).
    virtual bool BeginFrame() = 0;
    // One quad in virtual-screen units with picture bound (-1: none);
    // additive draws with blend mode 15 pushed.
    virtual void DrawQuad(int picture, float x0, float y0, float x1, float y1, uint32_t colour, bool additive) = 0;
    // End of scene and present.
    virtual void EndFrame() = 0;

protected:
    ~SplashHost() {}
};

// The picture's alpha e ms into a showing of d ms with fades of f ms.
float SplashAlpha(int elapsed, int duration, int fade);
// False when a quit request ended it.
bool ShowSplash(SplashHost& host, int picture, int corner, int width, int height, int duration, int fade);
// Both splash screens; the second is skipped after a quit.
void RunSplashScreens(SplashHost& host, int big, int presents, int corner);
