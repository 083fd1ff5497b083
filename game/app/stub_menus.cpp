// The Game side of the menus, help pages, music, level flow and splash
// screens: one GameMenuParts object answers the hosts of game_menus from
// the Game's members (the flow and music state stay the Game's own), binds
// the music calls of bass.dll, and draws through the render device.
//
// Not drawn yet: menu texts, glow band and pictures need the Application's
// text service and quad batch, which the 2-D wiring brings; until then the
// painter records nothing and the splash frames are cleared to black.
#include "game.h"

#include <windows.h>

#include <memory>

#include "bass.h"
#include "bassbind.h"
#include "enginecore.h"
#include "inputmodule.h"
#include "levelflow.h"
#include "menu.h"
#include "music.h"
#include "renderdevice.h"

namespace {

// Function pointers for the calls used below. decltype takes each type from the declaration in
// bass.h, calling convention included, so a pointer cannot drift from the header, and no call is
// linked directly.
struct MusicLibrary
{
    decltype(&BASS_MusicLoad) musicLoad;
    decltype(&BASS_MusicFree) musicFree;
    decltype(&BASS_MusicPlay) musicPlay;
    decltype(&BASS_SamplePlay) samplePlay;
    decltype(&BASS_ChannelStop) channelStop;
    decltype(&BASS_ChannelSetAttributes) channelSetAttributes;
};

// Gives the table of bound calls, or null when it cannot be had, so each caller tests the result
// before using it.
const MusicLibrary* Library()
{
    return BindBassTable<MusicLibrary>([](MusicLibrary& l) {
        // The chain stops at the first name that cannot be bound and reports false, so a table
        // counts as bound only when all six calls were found.
        return BindBassCall("BASS_MusicLoad", &l.musicLoad) && BindBassCall("BASS_MusicFree", &l.musicFree) &&
               BindBassCall("BASS_MusicPlay", &l.musicPlay) && BindBassCall("BASS_SamplePlay", &l.samplePlay) &&
               BindBassCall("BASS_ChannelStop", &l.channelStop) &&
               BindBassCall("BASS_ChannelSetAttributes", &l.channelSetAttributes);
    });
}

}  // namespace

// Ties the menus, the player, the flow and the splash loop to one Game. The flow and music values
// are the Game's own members, while the drawing methods are mostly empty, so menus run their logic
// here without showing texts or glow.
class GameMenuParts : public MenuHost, public MenuPainter, public MusicBackend, public FlowHost, public SplashHost
{
public:
    // The world must already exist, since its score and lives go into the flow's state. m_music is
    // initialised before m_flow, following the order of declaration. Both receive *this before
    // construction has finished, so their constructors must not call back into members not yet
    // built.
    explicit GameMenuParts(Game& game)
        : m_game(game), m_music(*this, MusicState{game.m_musicFile, game.m_music, game.m_ambientSample,
                                                  game.m_ambientChannel, game.m_fadeDuration, game.m_fadeRemaining,
                                                  game.m_fadeStartVolume, game.m_fadeEndVolume}),
          m_flow(*this, FlowState{game.m_levelNumber, game.m_levelBase, game.m_gameRunning, game.m_pendingLevelEnd,
                                  game.m_levelEndCountdown, game.GetWorld().m_score, game.GetWorld().m_lives,
                                  game.m_finalScore, game.m_gameCompleted})
    {
    }

    GameMusic& Player() { return m_music; }
    LevelFlow& Flow() { return m_flow; }

    // MenuHost
    void PostGameMessage(int message, intptr_t p1, intptr_t p2) override { m_game.PostEvent(message, p1, p2); }
    // This and the other flow queries read the Game's members directly instead of asking m_flow,
    // which was built from the same members. The comparison turns the stored number into a bool.
    bool GameRunning() const override { return m_game.m_gameRunning != 0; }
    bool GameCompleted() const override { return m_game.m_gameCompleted != 0; }
    void ClearGameCompleted() override { m_game.m_gameCompleted = 0; }
    int FinalScore() const override { return m_game.m_finalScore; }
    String LevelName() const override { return m_game.GetWorld().m_level.m_name; }
    void SetLevelEndCountdown(int ms) override { m_game.m_levelEndCountdown = ms; }
    String HiscoreRowText(int row) const override { return m_game.HiscoreRowText(row); }
    int InsertHiscore(int score) override { return m_game.InsertHiscore(score); }
    void SetHiscore(const char* name, int score, int row) override { m_game.SetHiscore(name, score, row); }
    void CheckPassword(const char* text) override { m_game.CheckPassword(text); }
    int MusicVolume() const override { return engineCore.musVolume.GetInt(); }
    int SoundVolume() const override { return engineCore.sndVolume.GetInt(); }
    // Goes through the player, not straight to the Application; StoreMusicVolume is the backend
    // call that passes a volume on to it.
    void SetMusicVolume(int volume) override { m_music.SetMusicVolume(volume); }
    void SetSoundVolume(int volume) override { m_game.SetSoundVolume(volume); }
    int PlayKey(int index) const override { return m_game.Actions().KeyVar(index).GetInt(); }
    void SetPlayKey(int index, const char* value) override { m_game.Actions().KeyVar(index).Set(value); }
    void SetDefaultBindings() override { m_game.SetDefaultBindings(); }
    void SaveConfig() override { m_game.SaveConfig(); }
    String KeyName(int scanCode) const override
    {
        // Zero-filled, so without an input module the name comes back empty.
        char name[8] = "";
        if (m_game.Input()) {
            m_game.Input()->KeyName(name, scanCode);
        }
        // Forces an end inside the buffer, which limits a name to 7 characters.
        name[7] = 0;
        return String(name);
    }
    void ClearActionState(int action) override { m_game.ClearActionState(action); }
    int MenuSelectTimeout() const override { return m_game.m_menuSelectTimeout; }
    uint32_t MenuSelectedColour() const override { return m_game.m_menuSelectedClr; }
    uint32_t MenuUnselectedColour() const override { return m_game.m_menuUnselectedClr; }
    unsigned NowMs() const override { return m_game.GetTimer()->NowValue(); }
    int FrameDeltaMs() const override { return m_game.GetTimer()->m_frameTime; }

    // MenuPainter (see the file comment)
    void DrawPagePicture(int page) override {}
    // Forwards to Game::DrawHelpPage, whose body below is empty, so a help page shows nothing.
    void DrawHelpPage(int helpPage) override { m_game.DrawHelpPage(helpPage); }
    void BeginGlowBand() override {}
    void AddGlowSprite(float x, float y, float halfSize, uint32_t colour) override {}
    void EndGlowBand() override {}
    void BeginText() override {}
    void DrawItemText(float x, float y, uint32_t colour, const char* text, float scale, const float* heights) override
    {
    }
    void EndText() override {}

    // MusicBackend
    uint32_t MusicLoad(const void* bytes, uint32_t length, uint32_t flags) override
    {
        const MusicLibrary* l = Library();
        // TRUE tells BASS that bytes points to music in memory and is not a file name; loading
        // starts at offset 0. A missing library gives 0, the same value BASS returns for a failed
        // load, so callers need only one test.
        return l ? l->musicLoad(TRUE, bytes, 0, length, flags) : 0;
    }
    void MusicFree(uint32_t music) override
    {
        // Without the library there is nothing to free, because MusicLoad can then only have
        // returned 0.
        if (const MusicLibrary* l = Library()) {
            l->musicFree(music);
        }
    }
    void MusicPlay(uint32_t music) override
    {
        if (const MusicLibrary* l = Library()) {
            l->musicPlay(music);
        }
    }
    uint32_t SamplePlay(uint32_t sample) override
    {
        const MusicLibrary* l = Library();
        // 0 stands for no channel, both when the library is missing and when BASS fails to play
        // the sample.
        return l ? l->samplePlay(sample) : 0;
    }
    void ChannelStop(uint32_t channel) override
    {
        if (const MusicLibrary* l = Library()) {
            l->channelStop(channel);
        }
    }
    void ChannelSetVolume(uint32_t channel, int volume) override
    {
        if (const MusicLibrary* l = Library()) {
            l->channelSetAttributes(channel, -1, volume, -1);
        }
    }
    // The qualified name picks the Application's version, even if the Game has a method of the
    // same name.
    void StoreMusicVolume(int volume) override { m_game.Application::SetMusicVolume(volume); }

    // FlowHost
    bool LoadLevelFile(const String& file) override { return m_game.LoadLevelFile(file); }
    void ModeAction(int action) override { m_game.OnModeAction(action, 1, 0, 0); }
    void ResetUnderwaterEffects() override { m_game.ResetUnderwaterEffects(); }
    String LevelMusic() const override { return m_game.GetWorld().m_level.m_music; }
    GameMusic& Music() override { return m_music; }
    void ShowLevelScreenPage(int page) override
    {
        // Does nothing while there is no level menu; DestroyMenus clears the pointer before the
        // parts are freed. StartNameEntry treats the main menu in the same way.
        if (m_game.LevelMenu()) {
            m_game.LevelMenu()->ShowPage(page);
        }
    }
    void SpawnEffect(int effect, float x, float y, float z, float scale) override
    {
        m_game.SpawnEffect(effect, Vector3{x, y, z}, scale);
    }
    float WallsScale() const override { return m_game.m_wallsScale; }
    void CleanLevel() override { m_game.CleanLevel(); }
    bool IsHiscore(int score) const override { return m_game.IsHiscore(score); }
    void StartNameEntry() override
    {
        if (m_game.MainMenu()) {
            m_game.MainMenu()->SetNameEntryPending();
        }
    }
    void ClearCameraShake() override { m_game.m_shakeTime = 0; }

    // SplashHost
    unsigned RefreshNowMs() override { return m_game.GetTimer()->Now(); }
    // Without the leading :: this method would call itself. ms must not be negative: -1 would
    // become 0xFFFFFFFF, an infinite wait.
    void Sleep(int ms) override { ::Sleep((DWORD)ms); }
    bool PumpMessages() override { return m_game.PumpMessages(); }
    void SetSplashStates() override {}
    bool BeginFrame() override
    {
        RenderDevice* device = m_game.Device();
        // Evaluated left to right, so a null device is not touched and a scene begins only after
        // CheckDevice succeeds. EndFrame belongs only to a call that returned true.
        return device && device->CheckDevice() && device->BeginScene();
    }
    void DrawQuad(int picture, float x0, float y0, float x1, float y1, uint32_t colour, bool additive) override {}
    void EndFrame() override
    {
        // The scene has to be closed before Present shows it.
        m_game.Device()->EndScene();
        m_game.Device()->Present();
    }

private:
    Game& m_game;
    GameMusic m_music;
    // Declared after the player and so destroyed before it, which keeps the reference from Music()
    // good for the flow's whole life.
    LevelFlow m_flow;
};

namespace {
// The one Game's parts (one Game per process), made with its menus.
std::unique_ptr<GameMenuParts> parts;
}  // namespace

// The parts must be made before the menus, which take them as both host and painter. Call
// DestroyMenus before a second run, because the old menu pointers are overwritten.
void Game::CreateMenus()
{
    parts.reset(new GameMenuParts(*this));
    m_mainMenu = new Menu(*parts, *parts);
    m_levelMenu = new Menu(*parts, *parts);
}

// Deletes the menus first, since they were built on the parts. Calling it twice does no harm, as
// null pointers and an empty parts pointer are accepted.
void Game::DestroyMenus()
{
    delete m_mainMenu;
    delete m_levelMenu;
    m_mainMenu = m_levelMenu = nullptr;
    parts.reset();
}

void Game::DrawPicture(float x, float y, float size, uint32_t colour) {}
void Game::DrawHelpPage(int page) {}

// A null file is turned into an empty name, so the String is never built from null. Like the music
// calls after it, this needs the parts and is valid only between CreateMenus and DestroyMenus.
void Game::LoadMusic(const char* file) { parts->Player().LoadMusic(String(file ? file : "")); }
void Game::PlayMusic() { parts->Player().PlayMusic(); }
void Game::StopMusic() { parts->Player().StopMusic(); }
void Game::FadeInMusic(int duration) { parts->Player().FadeInMusic(duration); }
void Game::FadeOutMusic(int duration) { parts->Player().FadeOutMusic(duration); }
void Game::UpdateMusicFade(int dt) { parts->Player().FadeStep(dt); }
// The one music call here that tolerates missing parts, so a volume can be applied before the
// menus exist.
void Game::ApplyMusicVolume()
{
    if (parts)
        parts->Player().ApplyVolume();
}

// The flow calls from here to UpdateLevelEndCountdown use the parts unchecked, so CreateMenus must
// have run.
void Game::StartGame(const char* base, int level) { parts->Flow().StartGame(base, level); }
bool Game::LoadLevel(const String& base, int level) { return parts->Flow().LoadLevel(base, level); }
// Any value but 0 counts as won: 1, 2 and -1 all arrive as true.
void Game::FinishLevel(int won) { parts->Flow().FinishLevel(won != 0); }
void Game::LevelLost(int phase) { parts->Flow().LevelLost(phase); }
void Game::LevelComplete(int phase) { parts->Flow().LevelComplete(phase); }
void Game::StartPlay() { parts->Flow().StartPlay(); }
void Game::ResumePlay() { parts->Flow().ResumePlay(); }
void Game::UpdateLevelEndCountdown(int dt) { parts->Flow().UpdateCountdown(dt); }
// The leading :: reaches the free function instead of this method; the parts act as its
// SplashHost.
void Game::RunSplashScreens() { ::RunSplashScreens(*parts, m_qmkBig, m_qmkPresents, m_qmkRight); }
void Game::ShowSplash(TextureHandle picture, TextureHandle corner, int width, int height, int duration, int fade)
{
    ::ShowSplash(*parts, picture, corner, width, height, duration, fade);
}
