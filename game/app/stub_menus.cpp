// Stand-ins for the menus, help pages, music and level flow until they
// exist. A new game starts at once with 10 lives and score 0 on
// base + n + ".xml"; a won level loads the next, a lost one ends the game
// and shows the main menu.
#include "game.h"

#include "menu.h"

void Menu::ShowPage(int page) { m_page = page; }
void Menu::ResetPageTimer() { m_page = -1; }
bool Menu::PageShown() const { return m_page >= 0; }
int Menu::OnAction(int action, int state, intptr_t p1, intptr_t p2) { return 1; }
int Menu::OnKey(int keyChar, int scanCode) { return 0; }
void Menu::Render() {}

void Game::CreateMenus()
{
    m_mainMenu = new Menu(*this);
    m_levelMenu = new Menu(*this);
}

void Game::DestroyMenus()
{
    delete m_mainMenu;
    delete m_levelMenu;
    m_mainMenu = m_levelMenu = nullptr;
}

void Game::DrawPicture(float x, float y, float size, uint32_t colour) {}
void Game::DrawHelpPage(int page) {}

void Game::LoadMusic(const char* file) {}
void Game::PlayMusic() {}
void Game::StopMusic() {}
void Game::FadeInMusic(int duration) {}
void Game::FadeOutMusic(int duration) {}
void Game::UpdateMusicFade(int dt) {}
void Game::ApplyMusicVolume() {}

void Game::StartGame(const char* base, int level)
{
    m_levelBase = base ? base : "";
    m_levelNumber = level;
    SetLives(10);
    SetScore(0);
    m_gameRunning = 1;
    m_gameCompleted = 0;
    m_pendingLevelEnd = 0;
    LoadLevel(m_levelBase, level);
}

bool Game::LoadLevel(const String& base, int level)
{
    String file = base;
    if (level >= 0)
        file = file + String(level);
    file = file + ".xml";
    m_pendingLevelEnd = 0;
    m_levelEndCountdown = 0;
    if (!LoadLevelFile(file)) {
        Logf("Cannot load level: %s", file.text());
        m_gameRunning = 0;
        OnModeAction(ACTION_MENU, 1, 0, 0);
        return false;
    }
    Logf("Level %d started: %s", level, file.text());
    OnModeAction(ACTION_PLAY, 1, 0, 0);
    return true;
}

void Game::FinishLevel(int won)
{
    if (m_pendingLevelEnd)
        return;
    m_pendingLevelEnd = won ? MSG_LEVEL_COMPLETE : MSG_LEVEL_LOST;
    PostEvent(m_pendingLevelEnd);
}

void Game::LevelLost(int phase)
{
    m_finalScore = Score();
    m_gameRunning = 0;
    m_pendingLevelEnd = 0;
    OnModeAction(ACTION_MENU, 1, 0, 0);
}

void Game::LevelComplete(int phase)
{
    m_pendingLevelEnd = 0;
    ++m_levelNumber;
    LoadLevel(m_levelBase, m_levelNumber);
}

void Game::StartPlay() { OnModeAction(ACTION_PLAY, 1, 0, 0); }

void Game::ResumePlay()
{
    if (m_gameRunning)
        OnModeAction(ACTION_PLAY, 1, 0, 0);
}

void Game::RunSplashScreens() {}
void Game::ShowSplash(TextureHandle picture, TextureHandle corner, int width, int height, int duration, int fade) {}
