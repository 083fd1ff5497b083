// From level to level: start, intro, level end, next level, end of game.
#include "levelflow.h"

#include "gamelog.h"
#include "inputactions.h"
#include "menu.h"
#include "music.h"

// A negative level adds no number: base "a" gives "a3.xml" for level 3 and "a.xml" for -1.
String LevelFileName(const String& base, int level)
{
    String file = base;
    if (level >= 0) {
        file += String::format("%d", level);
    }
    return file + ".xml";
}

LevelFlow::LevelFlow(FlowHost& host, const FlowState& state) : m_host(host), m_s(state) {}

void LevelFlow::StartGame(const char* base, int level)
{
    m_s.level = level;
    m_s.running = 1;
    // Score and lives are reset first, so a start that fails to load does
    // not hand the last game's score to the hiscore check again.
    m_s.lives = FLOW_START_LIVES;
    m_s.score = 0;
    LoadLevel(String(base ? base : ""), level);
}

bool LevelFlow::LoadLevel(const String& base, int level)
{
    // LevelComplete passes m_s.base itself, which then needs no copy onto itself.
    if (&base != &m_s.base) {
        m_s.base = base;
    }
    String file = LevelFileName(m_s.base, level);
    // The level before may still play (New Game or "level" during a game).
    m_host.Music().StopMusic();
    String rules = m_host.UnreadRules();
    if (!rules.empty()) {
        // The rules' own loader has logged why.
        EndGameAfterFailedLoad("Cannot play: " + rules + " could not be read");
        return false;
    }
    if (!m_host.LoadLevelFile(file)) {
        GameLog("Cannot load level: %s", file.text());
        EndGameAfterFailedLoad("Cannot load level " + file);
        return false;
    }
    m_host.ShowMenuNotice("");
    m_host.ModeAction(ACTION_LEVEL_SCREEN);
    m_host.ResetUnderwaterEffects();
    String music = m_host.LevelMusic();
    if (!music.empty()) {
        GameMusic& player = m_host.Music();
        // The fade is set up before the music starts, so that it comes in from the fade and not at
        // full volume.
        player.LoadMusic(music);
        player.FadeInMusic(FLOW_MUSIC_FADE_IN_MS);
        player.PlayMusic();
    }
    m_host.ShowLevelScreenPage(PAGE_LEVEL_INTRO);
    return true;
}

// Level -1 makes the file name the base without a number. The level number, score and lives of the
// state stay as they were. A null file only cleans the level and marks the game as running.
void LevelFlow::LoadNamedLevel(const String* file)
{
    m_s.running = 1;
    m_s.pending = 0;
    m_host.CleanLevel();
    if (file) {
        LoadLevel(*file, -1);
    }
}

// Whether a game was running is noted before the flag is cleared, because only such a game has a
// score for the hiscore check. The notice is set before the menu opens, and the name entry starts
// after it.
void LevelFlow::EndGameAfterFailedLoad(const String& notice)
{
    m_host.ShowMenuNotice(notice);
    bool wasRunning = m_s.running != 0;
    m_s.running = 0;
    m_s.pending = 0;
    m_s.countdown = 0;
    if (wasRunning) {
        m_s.finalScore = m_s.score;
    }
    m_host.ModeAction(ACTION_MENU);
    if (wasRunning && m_host.IsHiscore(m_s.finalScore)) {
        m_host.StartNameEntry();
    }
}

void LevelFlow::FinishLevel(bool won)
{
    m_s.completed = m_s.level >= FLOW_LAST_LEVEL ? 1 : 0;
    // A won last level has no successor, so it is posted as MSG_LEVEL_LOST too and takes the path
    // that ends the game and checks the hiscore.
    m_host.PostGameMessage(won && !m_s.completed ? MSG_LEVEL_COMPLETE : MSG_LEVEL_LOST, 0, 0);
}

// Runs twice for one level end. Phase 0 stops the game, shows the end page and starts the
// countdown; UpdateCountdown then calls phase 1, which cleans up and goes to the menu.
void LevelFlow::LevelLost(int phase)
{
    if (phase == 0) {
        m_s.running = 0;
        m_host.SpawnEffect(EFFECT_LEVEL_LOST, 50.0f, m_host.WallsScale() * 100.0f, 50.0f, 1.0f);
        m_s.pending = MSG_LEVEL_LOST;
        m_s.countdown = FLOW_LEVEL_END_MS;
        m_host.ShowLevelScreenPage(PAGE_GAME_END);
        m_host.ModeAction(ACTION_LEVEL_SCREEN);
        m_host.Music().FadeOutMusic(FLOW_MUSIC_FADE_OUT_MS);
        return;
    }
    m_s.finalScore = m_s.score;
    m_host.CleanLevel();
    m_host.Music().StopMusic();
    m_host.ModeAction(ACTION_MENU);
    m_s.pending = 0;
    if (m_host.IsHiscore(m_s.finalScore)) {
        m_host.StartNameEntry();
    }
}

// Works in the same two phases as LevelLost, but the game keeps running and phase 1 loads the next
// level of the series.
void LevelFlow::LevelComplete(int phase)
{
    if (phase == 0) {
        m_host.SpawnEffect(EFFECT_LEVEL_COMPLETE, 50.0f, m_host.WallsScale() * 100.0f, 50.0f, 1.0f);
        m_s.pending = MSG_LEVEL_COMPLETE;
        m_s.countdown = FLOW_LEVEL_END_MS;
        m_host.ShowLevelScreenPage(PAGE_LEVEL_COMPLETED);
        m_host.Music().FadeOutMusic(FLOW_MUSIC_FADE_OUT_MS);
        m_host.ModeAction(ACTION_LEVEL_SCREEN);
        return;
    }
    m_host.CleanLevel();
    m_host.Music().StopMusic();
    ++m_s.level;
    LoadLevel(m_s.base, m_s.level);
    m_s.pending = 0;
}

void LevelFlow::StartPlay()
{
    m_host.ClearCameraShake();
    m_host.ModeAction(ACTION_PLAY);
}

void LevelFlow::ResumePlay() { m_host.ModeAction(ACTION_PLAY); }

// A countdown of 0 means that none is running. With 10 ms left and a step of 16 the value falls to
// -6 and the second phase starts in this call.
void LevelFlow::UpdateCountdown(int dt)
{
    if (m_s.countdown <= 0) {
        return;
    }
    m_s.countdown -= dt;
    if (m_s.countdown >= 1) {
        return;
    }
    // Cleared before the second phase, so the next call returns early and the phase runs once.
    m_s.countdown = 0;
    if (m_s.pending == MSG_LEVEL_LOST) {
        LevelLost(1);
    } else {
        LevelComplete(1);
    }
}

// Rises over the first fade, holds 1, and falls over the last fade. With 4000 and 800, 400 ms
// gives 0.5, 2000 ms gives 1 and 3600 ms gives 400 / 800 = 0.5. The final clamp catches times past
// the end, and a fade of 0 never divides.
float SplashAlpha(int elapsed, int duration, int fade)
{
    float alpha;
    if (elapsed < fade) {
        alpha = (float)elapsed / (float)fade;
    } else if (elapsed <= duration - fade) {
        alpha = 1.0f;
    } else {
        alpha = fade > 0 ? (float)(duration - elapsed) / (float)fade : 0.0f;
    }
    return alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
}

// Returns false only when the message pump asks to stop, which makes RunSplashScreens skip the
// second picture. The picture is centred on 1024 by 768: one of 512 by 32 starts at (256, 368).
bool ShowSplash(SplashHost& host, int picture, int corner, int width, int height, int duration, int fade)
{
    float x0 = (float)((1024 - width) / 2);
    float y0 = (float)((768 - height) / 2);
    unsigned start = host.RefreshNowMs();
    if (duration <= 0) {
        return true;
    }
    int elapsed = 0;
    while (elapsed < duration) {
        host.Sleep(50);
        if (!host.PumpMessages()) {
            return false;
        }
        float alpha = SplashAlpha(elapsed, duration, fade);
        if (host.BeginFrame()) {
            // The alpha goes into the top byte over white: 0.5 gives 127, so the colour is
            // 0x7FFFFFFF.
            uint32_t colour = (uint32_t)(int)(alpha * 255.0f) << 24 | 0xFFFFFFu;
            host.DrawQuad(picture, x0, y0, x0 + (float)width, y0 + (float)height, colour, false);
            host.DrawQuad(corner, 768.0f, 736.0f, 1024.0f, 768.0f, 0xFFFFFFFFu, true);
            host.EndFrame();
        }
        // The unsigned difference stays right when the clock wraps round to 0 during the splash.
        // It is also taken when no frame could begin, so the loop still ends.
        elapsed = (int)(host.RefreshNowMs() - start);
    }
    return true;
}

void RunSplashScreens(SplashHost& host, int big, int presents, int corner)
{
    host.SetSplashStates();
    if (!ShowSplash(host, big, corner, 512, 32, 4000, 800)) {
        return;
    }
    ShowSplash(host, presents, corner, 128, 16, 4000, 800);
}
