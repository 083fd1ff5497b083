// The Game side of the menus, help pages, music, level flow and splash
// screens: one GameMenuParts object answers the hosts of game_menus from
// the Game's members (the flow and music state stay the Game's own), binds
// the music calls of bass.dll, and draws through the render device, the
// Application's quad batch and its text service. Menu and help texts use
// the font "Tahoma" 20 bold with the shadow colour 0xFF111111.
#include "game.h"

#include <windows.h>

#include <memory>

#include "enginecore.h"
#include "gamesound.h"
#include "inputmodule.h"
#include "levelflow.h"
#include "menu.h"
#include "music.h"
#include "quadbatch.h"
#include "renderdevice.h"
#include "screenquad.h"
#include "text.h"

namespace {

const uint32_t TEXT_SHADOW = 0xFF111111u;
const int TEXT_CENTRED = 1;
const int BLEND_ALPHA = 2;
const int BLEND_ADDITIVE = 15;

// The handle is dropped on return and PrintText takes no font, so this must run before text is
// printed: DrawItemText calls it for each item and Game::DrawHelpPage once per page.
void LoadMenuFont(TextService* text)
{
    FontHandle font = -1;
    text->LoadFont(&font, String("Tahoma"), 20, 1, 0);
}

}  // namespace

// One object stands behind five interfaces, so the menus, the music player, the level flow and the
// splash loop all reach the same Game, player and flow. Most methods only forward; those that do
// more keep device state balanced or guard against a missing menu or input module.
class GameMenuParts final : public MenuHost, public MenuPainter, public MusicBackend, public FlowHost, public SplashHost
{
public:
    // GetWorld() is called here, so the world must exist before CreateMenus runs. The player and
    // the flow both receive *this while the object is still being built; their constructors must
    // not call back into members that are initialised later.
    explicit GameMenuParts(Game& game)
        : m_game(game), m_music(*this, m_musicState.State()),
          m_flow(*this, FlowState{m_flowState.level, m_flowState.base, m_flowState.running, m_flowState.pending,
                                  m_flowState.countdown, game.GetWorld().m_score, game.GetWorld().m_lives,
                                  m_flowState.finalScore, m_flowState.completed})
    {
    }

    GameMusic& Player() { return m_music; }
    LevelFlow& Flow() { return m_flow; }

    // MenuHost
    void PostGameMessage(int message, intptr_t p1, intptr_t p2) override { m_game.PostEvent(message, p1, p2); }
    bool GameRunning() const override { return m_flow.Running(); }
    bool GameCompleted() const override { return m_flow.Completed(); }
    void ClearGameCompleted() override { m_flow.ClearCompleted(); }
    int FinalScore() const override { return m_flow.FinalScore(); }
    String LevelName() const override { return m_game.GetWorld().m_level.m_name; }
    void SetLevelEndCountdown(int ms) override { m_flow.SetCountdown(ms); }
    String HiscoreRowText(int row) const override { return m_game.HiscoreTable().RowText(row); }
    int InsertHiscore(int score) override { return m_game.HiscoreTable().Insert(score); }
    void SetHiscore(const char* name, int score, int row) override { m_game.HiscoreTable().SetRow(name, score, row); }
    void CheckPassword(const char* text) override { m_game.CheckPassword(text); }
    int MusicVolume() const override { return engineCore.musVolume.GetInt(); }
    int SoundVolume() const override { return engineCore.sndVolume.GetInt(); }
    // The change goes through the player instead of straight to the Application; StoreMusicVolume
    // below is the backend call that hands a volume to the Application.
    void SetMusicVolume(int volume) override { m_music.SetMusicVolume(volume); }
    void SetSoundVolume(int volume) override { m_game.SetSoundVolume(volume); }
    int PlayKey(int index) const override { return m_game.Actions().KeyVar(index).GetInt(); }
    void SetPlayKey(int index, const char* value) override { m_game.Actions().KeyVar(index).Set(value); }
    void SetDefaultBindings() override { m_game.Actions().SetDefaultBindings(); }
    void SaveConfig() override { m_game.SaveConfig(); }
    String KeyName(int scanCode) const override
    {
        // Starts as an empty string, which is also the result when there is no input module.
        char name[8] = "";
        if (m_game.Input()) {
            m_game.Input()->KeyName(name, scanCode);
        }
        // The last byte is forced to zero so that building the String stops inside the buffer; a
        // name can therefore have at most 7 characters.
        name[7] = 0;
        return String(name);
    }
    void ClearActionState(int action) override { m_game.Actions().ClearActionState(action); }
    int MenuSelectTimeout() const override { return m_game.m_menuSelectTimeout; }
    uint32_t MenuSelectedColour() const override { return m_game.m_menuSelectedClr; }
    uint32_t MenuUnselectedColour() const override { return m_game.m_menuUnselectedClr; }
    unsigned NowMs() const override { return m_game.GetTimer()->NowValue(); }
    int FrameDeltaMs() const override { return m_game.GetTimer()->m_frameTime; }

    // MenuPainter
    void DrawPagePicture(int page) override
    {
        RenderDevice* device = m_game.Device();
        PresetScreenStages(device);
        device->PushSetDepthMode(0);
        // Any page other than PAGE_HELP gets the game-completed picture.
        BindScreenTexture(device, page == PAGE_HELP ? m_game.m_texHelp : m_game.m_texGameCompleted);
        // Covers the whole virtual screen. The colour is opaque white, so with the modulate stages
        // set above the picture keeps its own colours.
        DrawVirtualRect(device, m_game.Quads(), 0, 0, 1024, 768, 0xFFFFFFFFu);
        device->PopDepthMode();
    }
    void DrawHelpPage(int helpPage) override { m_game.DrawHelpPage(helpPage); }
    // Opens a band that AddGlowSprite fills and EndGlowBand closes. Both pushes stay open between
    // the calls, so each BeginGlowBand needs its EndGlowBand or the device's state stacks stay out
    // of balance.
    void BeginGlowBand() override
    {
        RenderDevice* device = m_game.Device();
        PresetScreenStages(device);
        BindScreenTexture(device, m_game.m_glowTexture);
        device->PushSetDepthMode(0);
        device->PushSetBlendMode(BLEND_ADDITIVE);
        m_game.Quads()->Begin(QuadBatch::SCREEN_FORMAT);
    }
    void AddGlowSprite(float x, float y, float halfSize, uint32_t colour) override
    {
        RenderDevice* device = m_game.Device();
        float unused = 0;
        device->VirtualToScreen(&x, &y);
        // The half size is converted as an x coordinate and the y result is thrown away, so one
        // pixel size serves both axes of the sprite.
        device->VirtualToScreen(&halfSize, &unused);
        m_game.Quads()->AddSprite(x, y, halfSize, colour);
    }
    void EndGlowBand() override
    {
        // The flush comes before the pops, so that sprites still queued are drawn with additive
        // blending and depth mode 0 and not with the caller's states.
        m_game.Quads()->Flush();
        m_game.Device()->PopBlendMode();
        m_game.Device()->PopDepthMode();
    }
    // Sets up the states for a run of DrawItemText calls. Depth, lighting and blending are pushed
    // and come back in EndText, but the alpha test is set outright: EndText puts it to 0, not to
    // the value it had before.
    void BeginText() override
    {
        RenderDevice* device = m_game.Device();
        device->PushSetDepthMode(0);
        device->PushSetLighting(false);
        device->PushSetBlendMode(0);
        device->SetAlphaTest(32);
        PresetScreenStages(device);
    }
    void DrawItemText(float x, float y, uint32_t colour, const char* text, float scale, const float* heights) override
    {
        LoadMenuFont(m_game.Text());
        m_game.Text()->PrintText(x, y, colour, text, TEXT_CENTRED, scale, heights, TEXT_SHADOW);
    }
    void EndText() override
    {
        // The pops undo the pushes of BeginText in reverse order.
        RenderDevice* device = m_game.Device();
        device->SetAlphaTest(0);
        device->PopBlendMode();
        device->PopLighting();
        device->PopDepthMode();
    }

    // MusicBackend
    uint32_t MusicLoad(const void* bytes, uint32_t length, uint32_t flags) override
    {
        return GameSound::MusicLoad(bytes, length, flags);
    }
    void MusicFree(uint32_t music) override { GameSound::MusicFree(music); }
    void MusicPlay(uint32_t music) override { GameSound::MusicPlay(music); }
    uint32_t SamplePlay(uint32_t sample) override { return GameSound::SamplePlay(sample); }
    void ChannelStop(uint32_t channel) override { GameSound::ChannelStop(channel); }
    void ChannelSetVolume(uint32_t channel, int volume) override { GameSound::ChannelSetVolume(channel, volume); }
    // The qualified name picks the Application's own version, even if the Game declares or
    // overrides a method of the same name.
    void StoreMusicVolume(int volume) override { m_game.Application::SetMusicVolume(volume); }

    // FlowHost
    bool LoadLevelFile(const String& file) override { return m_game.LoadLevelFile(file); }
    void ModeAction(int action) override { m_game.OnModeAction(action, 1, 0, 0); }
    void ResetUnderwaterEffects() override { m_game.ResetUnderwaterEffects(); }
    String LevelMusic() const override { return m_game.GetWorld().m_level.m_music; }
    // The flow gets the same player that the menu's volume setting works on, so both act on one
    // piece of music.
    GameMusic& Music() override { return m_music; }
    void ShowLevelScreenPage(int page) override
    {
        // DestroyMenus clears both menu pointers before it frees this object, so a call arriving
        // that late finds null and does nothing. StartNameEntry and ShowMenuNotice check the main
        // menu for the same reason.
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
    bool IsHiscore(int score) const override { return m_game.HiscoreTable().IsHiscore(score); }
    void StartNameEntry() override
    {
        if (m_game.MainMenu()) {
            m_game.MainMenu()->SetNameEntryPending();
        }
    }
    void ClearCameraShake() override { m_game.m_shakeTime = 0; }
    String UnreadRules() const override { return m_game.m_rulesRead ? String("") : String(GAME_RULES_FILE); }
    void ShowMenuNotice(const String& text) override
    {
        if (m_game.MainMenu()) {
            m_game.MainMenu()->SetNotice(text);
        }
    }

    // SplashHost
    unsigned RefreshNowMs() override { return m_game.GetTimer()->Now(); }
    // The leading :: is needed: a bare Sleep would find this method and call itself without end.
    // ms must not be negative, as -1 would become 0xFFFFFFFF, which Windows takes as an infinite
    // wait.
    void Sleep(int ms) override { ::Sleep((DWORD)ms); }
    bool PumpMessages() override { return m_game.PumpMessages(); }
    void SetSplashStates() override
    {
        // These states are set, not pushed, so they stay in force after the splash until other
        // code sets them. DrawQuad relies on the alpha blending set here for its pictures that are
        // not additive.
        RenderDevice* device = m_game.Device();
        PresetScreenStages(device);
        device->SetBlendMode(BLEND_ALPHA);
        device->SetAlphaTest(0);
        device->SetDepthMode(0);
    }
    bool BeginFrame() override
    {
        RenderDevice* device = m_game.Device();
        // The tests run left to right, so a missing device is never touched and no scene is begun
        // on one that fails CheckDevice. After false no scene is open, and the caller must skip
        // DrawQuad and EndFrame.
        if (!device || !device->CheckDevice() || !device->BeginScene())
            return false;
        device->Clear(CLEAR_TARGET, 0xFF000000u);
        return true;
    }
    void DrawQuad(int picture, float x0, float y0, float x1, float y1, uint32_t colour, bool additive) override
    {
        RenderDevice* device = m_game.Device();
        // Additive blending is pushed for this one quad and popped after it, so the next quad is
        // back on the blending from SetSplashStates.
        if (additive)
            device->PushSetBlendMode(BLEND_ADDITIVE);
        BindScreenTexture(device, picture);
        DrawVirtualRect(device, m_game.Quads(), x0, y0, x1, y1, colour);
        if (additive)
            device->PopBlendMode();
    }

    // The help page's two own pictures, loaded on first drawing (flags 2)
    // and kept until the program ends; a failed name is tried again on the
    // next drawing.
    TextureHandle HelpPicture(TextureHandle& handle, const String& name)
    {
        // handle refers to the member, so a successful load is remembered for later drawings. An
        // empty name starts no load. After a failure the handle is put back to -1 whatever
        // LoadTexture wrote, because a value from 0 up would count as loaded.
        if (handle < 0 && name.length() > 0 && !m_game.Device()->LoadTexture(&handle, name, 2))
            handle = -1;
        return handle;
    }
    TextureHandle m_oystress = -1, m_evil = -1;
    // The texture of a help picture: its own two, or a HUD icon.
    TextureHandle HelpTexture(int picture)
    {
        switch (picture) {
        case HELP_PICTURE_OYSTRESS: return HelpPicture(m_oystress, m_game.m_texOystress);
        case HELP_PICTURE_EVIL: return HelpPicture(m_evil, m_game.m_texEvil);
        case HELP_PICTURE_EXTRA_LIFE: return m_game.m_hudIcons[HUD_LIFE];
        case HELP_PICTURE_INVULNERABILITY: return m_game.m_hudIcons[HUD_INVULNERABILITY];
        case HELP_PICTURE_FREEZE: return m_game.m_hudIcons[HUD_SNOWSTAR];
        case HELP_PICTURE_FAST_RELOAD: return m_game.m_hudIcons[HUD_RELOAD];
        case HELP_PICTURE_OVERWHELM: return m_game.m_hudIcons[HUD_OVERWHELM];
        case HELP_PICTURE_TELEPORT: return m_game.m_hudIcons[HUD_TELEPORT];
        case HELP_PICTURE_SPEED_UP: return m_game.m_hudIcons[HUD_SPEEDUP];
        }
        // An unknown picture gives -1, which BindScreenTexture turns into an empty stage.
        return -1;
    }

    void EndFrame() override
    {
        // The scene must be closed before it is presented; this completes a BeginFrame that
        // returned true.
        m_game.Device()->EndScene();
        m_game.Device()->Present();
    }

private:
    // The Game holds this object in m_parts, so the reference is good for as long as the Game
    // stands.
    Game& m_game;
    // The music's own state, before the player that works on it.
    MusicStateStore m_musicState;
    GameMusic m_music;
    // The flow's own state (score and lives are the world's), before the
    // flow.
    FlowStateStore m_flowState;
    // Declared last and so destroyed first, while the player that Music() hands out still exists.
    LevelFlow m_flow;
};

// delete needs the complete class, so the deleter is defined here, below GameMenuParts, where the
// destructor is known.
void Game::PartsDeleter::operator()(GameMenuParts* parts) const { delete parts; }

// The parts come first because both menus are built on them; each menu gets the same object twice,
// once as its host and once as its painter. Run DestroyMenus before calling this again, since the
// old menu pointers are simply overwritten.
void Game::CreateMenus()
{
    m_parts.reset(new GameMenuParts(*this));
    m_mainMenu = new Menu(*m_parts, *m_parts);
    m_levelMenu = new Menu(*m_parts, *m_parts);
}

// The menus go before the parts they were built on. A second call is harmless: deleting null and
// resetting an empty pointer do nothing.
void Game::DestroyMenus()
{
    delete m_mainMenu;
    delete m_levelMenu;
    m_mainMenu = m_levelMenu = nullptr;
    m_parts.reset();
}

namespace {

// The help pages' texts and pictures on the Game's text service and batch.
class GameHelpPainter : public HelpPainter
{
public:
    GameHelpPainter(Game& game, GameMenuParts& parts) : m_game(game), m_parts(parts) {}

    void PrintHelpText(float x, float y, const char* text, bool centred) override
    {
        m_game.Text()->PrintText(x, y, 0xFFFFFFFFu, text, centred ? TEXT_CENTRED : 0, 1.0f, nullptr, TEXT_SHADOW);
    }
    void DrawHelpPicture(int picture, float x, float y, float size) override
    {
        // DrawPicture binds nothing itself, so the texture has to be on the stage before it is
        // called.
        BindScreenTexture(m_game.Device(), m_parts.HelpTexture(picture));
        m_game.DrawPicture(x, y, size, 0xFFFFFFFFu);
    }

private:
    Game& m_game;
    GameMenuParts& m_parts;
};

}  // namespace

// (x, y) is one corner and size the edge in virtual units: 100, 200 with size 64 spans to 164,
// 264. The square is drawn with whatever texture and states are set.
void Game::DrawPicture(float x, float y, float size, uint32_t colour)
{
    DrawVirtualRect(m_device, Quads(), x, y, x + size, y + size, colour);
}

// Menus get here through GameMenuParts::DrawHelpPage. The painter lives on the stack for this one
// call, and DrawHelpPageWith calls back into it for each text and picture. Without parts nothing
// is drawn. The alpha test is left at 0 afterwards.
void Game::DrawHelpPage(int page)
{
    if (!m_parts)
        return;
    LoadMenuFont(Text());
    m_device->SetAlphaTest(32);
    GameHelpPainter painter(*this, *m_parts);
    DrawHelpPageWith(painter, page);
    m_device->SetAlphaTest(0);
}

// This and the next three accessors use m_parts unchecked, so they may be called only between
// CreateMenus and DestroyMenus.
GameMusic& Game::Music() { return m_parts->Player(); }
LevelFlow& Game::Flow() { return m_parts->Flow(); }
const LevelFlow& Game::Flow() const { return m_parts->Flow(); }
bool Game::GameRunning() const { return m_parts->Flow().Running(); }
// Unlike the accessors above, this may be called before the menus exist or after they are gone; it
// then does nothing.
void Game::ApplyMusicVolume()
{
    if (m_parts)
        m_parts->Player().ApplyVolume();
}

// The leading :: selects the free function; without it the name would resolve to this method. The
// parts serve as the SplashHost, so CreateMenus must have run.
void Game::RunSplashScreens() { ::RunSplashScreens(*m_parts, m_qmkBig, m_qmkPresents, m_qmkRight); }
void Game::ShowSplash(TextureHandle picture, TextureHandle corner, int width, int height, int duration, int fade)
{
    ::ShowSplash(*m_parts, picture, corner, width, height, duration, fade);
}
