// The Game's menu screens: the main menu and the level-screen menu. Only
// the operations the Game calls are here; pages and items come with the
// menus themselves.
#pragma once

#include <stdint.h>

class Game;

class Menu
{
public:
    explicit Menu(Game& game) : m_game(game) {}
    virtual ~Menu() {}
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Brings the menu on screen with a page (main menu: 1 in a game, else 0).
    void ShowPage(int page);
    // The shown page starts to fade out.
    void ResetPageTimer();
    // A page is on screen.
    bool PageShown() const;
    // An action's change while the menu is on screen; 1.
    int OnAction(int action, int state, intptr_t p1, intptr_t p2);
    // A typed key; non-zero when the menu took it.
    int OnKey(int keyChar, int scanCode);
    void Render();

    int m_page = -1;

protected:
    Game& m_game;
};
