// The Game object: construction, start-up and shutdown, messages, commands,
// volumes and the level helpers.
#include "game.h"

#include <stdlib.h>
#include <string.h>

#include "coreservices.h"
#include "enginecore.h"
#include "entityloader.h"
#include "launcher.h"
#include "menu.h"
#include "registry.h"

Game::Game() : m_camSpeed("camSpeed", "1", CVAR_FLOAT), m_actions(*this)
{
    for (TextureHandle& icon : m_hudIcons)
        icon = -1;
    WorldServices services;
    services.timer = GetTimer();
    services.sink = this;
    services.textures = this;
    services.levelEnd = &Game::LevelEndThunk;
    services.levelEndContext = this;
    m_registry.reset(new EntityRegistry(nullptr));
    services.registry = m_registry.get();
    m_world.reset(new World(services, m_wallsScale * 100.0f));
    ClearBindings();
    m_cellTemplates = new uint8_t[CELL_TEMPLATE_BYTES]();
    CreateMenus();
}

Game::~Game()
{
    DestroyMenus();
    m_world.reset();
    m_registry.reset();
    delete[] m_cellTemplates;
}

bool Game::RunLauncher() { return ::RunLauncher(engineCore, GetWorkDir().c_str()); }

bool Game::OnInit()
{
    AllowConsole(strstr(CommandLine().text(), "-console") != nullptr);
    return true;
}
void Game::OnShutdown() {}
void Game::OnCommand(int id, const CommandArgs& args) { Application::OnCommand(id, args); }
int Game::OnEvent(const Event* e) { return Application::OnEvent(e); }
bool Game::OnFocusLost() { return true; }
bool Game::OnFocusGained() { return true; }

bool Game::GetCursor(Cursor* out)
{
    *out = m_cursor;
    return true;
}

int Game::OnMessage(const Event* e) { return 0; }
void Game::SetMusicVolume(int volume) { Application::SetMusicVolume(volume); }
void Game::SetSoundVolume(int volume) { Application::SetSoundVolume(volume); }
void Game::ApplySettings(const GameSettings& settings) {}
bool Game::CleanLevel() { return true; }
bool Game::LoadLevelFile(const String& file) { return false; }

void Game::ClearBindings() { m_actions.ClearBindings(); }
void Game::RegisterKeyVars() {}
void Game::SetDefaultBindings() { m_actions.SetDefaultBindings(); }
void Game::Bind(int mode, const ImpulseSet& set, int action, ActionHandler handler)
{
    m_actions.Bind(mode, set, action, handler);
}
int Game::DispatchInput(const Event& e) { return m_actions.DispatchInput(e); }
void Game::SetActionState(int action, int state, intptr_t p1, intptr_t p2)
{
    m_actions.SetActionState(action, state, p1, p2);
}
void Game::ClearActionState(int action) { m_actions.ClearActionState(action); }
int Game::GetActionState(int action) const { return m_actions.GetActionState(action); }
void Game::SetRemainingActions(const ImpulseSet& remaining, int state)
{
    m_actions.SetRemainingActions(remaining, state);
}
bool Game::SaveConfig() { return true; }

void Game::RegisterHiscores() {}
String Game::HiscoreRowText(int row) const { return m_hiscores.RowText(row); }
bool Game::IsHiscore(int score) const { return m_hiscores.IsHiscore(score); }
int Game::InsertHiscore(int score) { return m_hiscores.Insert(score); }
bool Game::SetHiscore(const char* name, int score, int row) { return m_hiscores.SetRow(name, score, row); }
int Game::CheckPassword(const char* text) { return PasswordLevel(text); }

bool Game::LoadModels(const char* file) { return m_registry->LoadModels(file); }
void Game::FreeModels() { m_registry->FreeModels(); }
bool Game::BuildModelBuffers() { return true; }

int Game::LoadTexture(const char* name) { return -1; }
void Game::ReleaseTexture(int handle) {}

const Rules& Game::CurrentRules() const { return m_world->m_level.m_rules; }
void Game::LevelEndThunk(void* context, int outcome) { static_cast<Game*>(context)->FinishLevel(outcome); }

GameSettings::GameSettings() {}
void GameSettings::ReadXml(const char* text) {}
bool ParseMapArgument(const char* commandLine, String& base) { return false; }
