// The text menus drawn over the 3-D scene, and their animated lines.
//
// A Menu is one menu screen on the virtual 1024 x 768 screen: a page of
// MenuItem lines (ids 0..37, one of them selected), two title lines, a stack
// of the pages it came from, and the small text-entry states of the password
// field, the hiscore name entry and the key capture. The Game holds two: the
// main menu (pages 0..6, 10, 11) and the level-screen menu (pages 7..9).
//
// A menu changes the Game only through its MenuHost (game messages, volumes,
// hiscores, passwords, play keys, configuration) and draws only through its
// MenuPainter, so both can be driven headless. The main and in-game pages
// offer "Password" (item 2) right after "New Game".
//
// Rules kept beyond the page tables:
// - A selection of -1 (an id that is not on the page) activates nothing and
//   never indexes the visible list.
// - A hiscore name entry starts only with the row InsertHiscore gave and
//   stores into that row, wherever the selection has moved meanwhile.
// - Every play action keeps exactly one key: a key captured for one control
//   row is swapped with the row that held it. A configuration that already
//   holds two equal keys loads as it is.
// - The name and password entries refuse '^', which would start a colour
//   code when the text is drawn; stored names are not changed.
// Main thread only.
#pragma once

#include <stdint.h>

#include <vector>

#include "gamemessages.h"
#include "stringkvx.h"

enum
{
    MENU_ITEM_COUNT = 38,
    MENU_VISIBLE_MAX = 20,
    MENU_PAGE_COUNT = 12,
    MENU_TEXT_CHANGE_MS = 200,
    MENU_NAME_LENGTH = 20,
    MENU_PASSWORD_LENGTH = 8,
    // The control rows 19..23: keyUp, keyDn, keyLt, keyRt, keySh.
    MENU_CONTROL_ROWS = 5,
};

enum MenuPage
{
    PAGE_MAIN = 0,
    PAGE_IN_GAME = 1,
    PAGE_OPTIONS = 2,
    PAGE_PASSWORD = 3,
    PAGE_HISCORES = 4,
    PAGE_CONTROLS = 5,
    PAGE_QUIT = 6,
    PAGE_LEVEL_INTRO = 7,
    PAGE_GAME_END = 8,
    PAGE_LEVEL_COMPLETED = 9,
    PAGE_GAME_COMPLETED = 10,
    PAGE_HELP = 11,
};

enum MenuItemId
{
    ITEM_RESUME = 0,
    ITEM_NEW_GAME = 1,
    ITEM_PASSWORD = 2,
    ITEM_HISCORE = 3,
    ITEM_OPTIONS = 4,
    ITEM_HELP = 5,
    ITEM_QUIT = 7,
    ITEM_START_PLAY = 8,
    ITEM_GAME_END_FIRE = 9,
    ITEM_LEVEL_END_FIRE = 10,
    ITEM_MUSIC = 11,
    ITEM_SOUND = 12,
    ITEM_CONTROLS = 13,
    ITEM_BACK = 14,
    ITEM_YES = 16,
    ITEM_NO = 17,
    ITEM_PASSWORD_FIELD = 18,
    ITEM_FIRST_CONTROL = 19,
    ITEM_LAST_CONTROL = 23,
    ITEM_FIRST_HISCORE = 24,
    ITEM_LAST_HISCORE = 33,
    ITEM_HELP_PREVIOUS = 35,
    ITEM_HELP_NEXT = 36,
    ITEM_TO_MAIN_MENU = 37,
};

// The sway of every menu line, in radians per millisecond of the frame
// timer: the float with the bits 0x39D1B718, one step above what the
// literal 0.0004f gives (0x39D1B717).
const float MENU_SWAY_RATE = 0x1.a36e3p-12f;

// What took a key handed to Menu::OnKey.
enum MenuKeyUse
{
    MENU_KEY_OTHER = 0,
    MENU_KEY_TEXT,
    MENU_KEY_CAPTURE,
};

// The series "New Game" starts (text that lives as long as the program).
extern const char* const NEW_GAME_SERIES;

// What a menu asks of the Game.
class MenuHost
{
public:
    virtual void PostGameMessage(int message, intptr_t p1, intptr_t p2) = 0;
    virtual bool GameRunning() const = 0;
    virtual bool GameCompleted() const = 0;
    virtual void ClearGameCompleted() = 0;
    virtual int FinalScore() const = 0;
    // The loaded level's name (the intro page's first title).
    virtual String LevelName() const = 0;
    // The pending level end then happens after ms.
    virtual void SetLevelEndCountdown(int ms) = 0;

    virtual String HiscoreRowText(int row) const = 0;
    // The new row 0..9, or -1 when the score ranks nowhere.
    virtual int InsertHiscore(int score) = 0;
    virtual void SetHiscore(const char* name, int score, int row) = 0;
    virtual void CheckPassword(const char* text) = 0;

    virtual int MusicVolume() const = 0;
    virtual int SoundVolume() const = 0;
    virtual void SetMusicVolume(int volume) = 0;
    virtual void SetSoundVolume(int volume) = 0;

    // Play key 0..4 (keyUp, keyDn, keyLt, keyRt, keySh): its scan code.
    virtual int PlayKey(int index) const = 0;
    virtual void SetPlayKey(int index, const char* value) = 0;
    virtual void SetDefaultBindings() = 0;
    virtual void SaveConfig() = 0;
    virtual String KeyName(int scanCode) const = 0;
    // The action's state to 0 without its handler.
    virtual void ClearActionState(int action) = 0;

    virtual int MenuSelectTimeout() const = 0;
    virtual uint32_t MenuSelectedColour() const = 0;
    virtual uint32_t MenuUnselectedColour() const = 0;
    // The frame timer's current time and last frame delta, milliseconds.
    virtual unsigned NowMs() const = 0;
    virtual int FrameDeltaMs() const = 0;

protected:
    ~MenuHost() {}
};

// How a menu draws (virtual-screen units; the painter converts to pixels and
// sets the render states).
class MenuPainter
{
public:
    // The page's picture (game completed 10, help 11) over the whole screen.
    virtual void DrawPagePicture(int page) = 0;
    virtual void DrawHelpPage(int helpPage) = 0;
    // The glow band: Begin, sprites, End (flush and pop).
    virtual void BeginGlowBand() = 0;
    virtual void AddGlowSprite(float x, float y, float halfSize, uint32_t colour) = 0;
    virtual void EndGlowBand() = 0;
    // Item texts between BeginText and EndText; heights null or one factor
    // per character.
    virtual void BeginText() = 0;
    virtual void DrawItemText(float x, float y, uint32_t colour, const char* text, float scale,
                              const float* heights) = 0;
    virtual void EndText() = 0;

protected:
    ~MenuPainter() {}
};

class MenuItem
{
public:
    MenuItem();

    // Restarts the size animation toward selected (or back).
    void SetSelected(bool selected, int timeMs);
    // A text change from current to text over timeMs.
    void SetText(const String& current, const String& text, int timeMs);
    void SetTextNow(const String& text);
    void SetColour(uint32_t colour) { m_colour = colour; }
    void SetBase(float x, float y, float scale);

    // Advances the timers by dt; nowMs drives the sway.
    void Update(int dt, unsigned nowMs);
    void Draw(MenuPainter& painter) const;
    // The per-character height factors Draw uses; empty without a change.
    std::vector<float> HeightFactors() const;

    const String& OldText() const { return m_oldText; }
    const String& NewText() const { return m_newText; }
    uint32_t Colour() const { return m_colour; }
    bool Selected() const { return m_selected != 0; }
    bool Changing() const { return m_changing != 0; }
    float DrawnX() const { return m_drawnX; }
    float DrawnY() const { return m_drawnY; }
    float DrawnScale() const { return m_drawnScale; }
    float BaseY() const { return m_baseY; }

private:
    int m_selected;
    int m_selectTimer, m_selectTime;
    int m_animating;
    float m_amount;
    int m_changeTimer, m_changeTime;
    int m_changing;
    float m_remaining;
    String m_oldText, m_newText;
    float m_baseX, m_baseY, m_baseScale;
    float m_drawnX, m_drawnY, m_drawnScale;
    uint32_t m_colour;
    int m_selectedCopy;
};

class Menu
{
public:
    Menu(MenuHost& host, MenuPainter& painter);
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Fills the visible list and the titles of page; the selection index is
    // kept.
    void SetPage(int page);
    void Layout();
    // Index of id on the page; a negative id index 0; an id not on the
    // page -1.
    void SetSelection(int id);
    void Select(int index);
    void AddItem(int id);
    // Pages 0 and 1 (MSG_SHOW_MENU) empty the page stack first.
    void ShowPage(int page);
    // The main menu's page for MSG_SHOW_MENU: page 1 while a game runs, else 0.
    void ShowMainPage();
    void ResetPageTimer();
    // A page is on screen (shown and not yet reset).
    bool PageShown() const { return m_pageOpen != 0; }
    void Back();
    void PushPage(int page, int id);
    int OnAction(int action, int state, intptr_t p1, intptr_t p2);
    // Non-zero when the key was taken. *use (may be null) says what took
    // it: a text entry as text (a character or a deletion), the key capture
    // (its answer, Escape or a refused modifier), or anything else, also
    // when the key was not taken.
    int OnKey(unsigned keyChar, int scanCode, MenuKeyUse* use = nullptr);
    void Activate(int id);
    void UpdateVolumeTexts(bool fade);
    void UpdateControlRows();
    void Render();
    // The Game asks for a name entry when the final score qualifies; it
    // starts when page 0 is shown.
    void SetNameEntryPending() { m_nameEntry = 1; }
    // A line the main and in-game pages show as their second title (why a
    // game could not start); "" shows none. Kept until replaced.
    void SetNotice(const String& text);
    const String& Notice() const { return m_notice; }

    int Page() const { return m_page; }
    int Selection() const { return m_selection; }
    // The selected id, or -1.
    int SelectedId() const;
    int VisibleCount() const { return m_count; }
    int VisibleId(int index) const { return m_visible[index]; }
    int HelpPage() const { return m_helpPage; }
    int CaptureRow() const { return m_captureRow; }
    bool NameEntry() const { return m_nameEntry != 0; }
    int NameRow() const { return m_nameRow; }
    int StackDepth() const { return (int)m_stack.size(); }
    bool PageOpen() const { return m_pageOpen != 0; }
    unsigned OpenTime() const { return m_openTime; }
    unsigned CloseTime() const { return m_closeTime; }
    const String& Password() const { return m_password; }
    const MenuItem& Item(int id) const { return m_items[id]; }
    const MenuItem& Title(int line) const { return m_titles[line]; }

private:
    struct Entry
    {
        int page;
        int id;
    };
    void Push(int page, int id);
    // False with an empty stack.
    bool Pop();
    void SetTitle(int line, const char* text, uint32_t colour, bool colourIt);
    // The notice into title line 2.
    void ShowNotice();
    void ClearMenuActions();
    bool OnPasswordKey(unsigned c);
    // A captured key: Escape cancels, Shift, Ctrl and Alt are refused (the
    // capture goes on), any other key is stored and saved.
    void OnCaptureKey(int scanCode);
    // The play key of row 0..4 becomes scanCode; a row that held scanCode
    // takes the row's previous key, so each action keeps exactly one key.
    void StorePlayKey(int row, int scanCode);
    bool OnNameKey(unsigned c);
    void ShowNameRow(bool fade);
    void ToMainMenu();
    void DrawBand();

    MenuHost& m_host;
    MenuPainter& m_painter;
    MenuItem m_items[MENU_ITEM_COUNT];
    MenuItem m_titles[2];
    int m_visible[MENU_VISIBLE_MAX];
    int m_count;
    int m_selection;
    int m_helpPage;
    int m_page;
    int m_captureRow;
    std::vector<Entry> m_stack;
    int m_pageOpen;
    unsigned m_openTime, m_closeTime;
    int m_nameEntry;
    int m_nameRow;  // the row being entered, -1 when none
    String m_name;
    String m_password;
    String m_notice;
};

// The help pages' texts and pictures.
struct HelpText
{
    float x, y;
    const char* text;
};

enum HelpPicture
{
    HELP_PICTURE_OYSTRESS = 0,
    HELP_PICTURE_EVIL,
    HELP_PICTURE_EXTRA_LIFE,
    HELP_PICTURE_INVULNERABILITY,
    HELP_PICTURE_FREEZE,
    HELP_PICTURE_FAST_RELOAD,
    HELP_PICTURE_OVERWHELM,
    HELP_PICTURE_TELEPORT,
    HELP_PICTURE_SPEED_UP,
};

struct HelpPictureSpot
{
    int picture;
    float x, y, size;
};

enum
{
    HELP_PAGE_COUNT = 4,
};

// The centred texts of a help page 0..3 and their count (null, 0 outside).
const HelpText* HelpPageTexts(int page, int* count);
const HelpPictureSpot* HelpPagePictures(int page, int* count);
// "^2Page n/4" (drawn with its top-left corner at 890, 10).
String HelpPageNumberText(int page);
// The web-site line, centred at (160, 740) beside the page's menu lines.
extern const char* const HELP_SITE_LINE;

// What DrawHelpPage asks of the Game.
class HelpPainter
{
public:
    virtual void PrintHelpText(float x, float y, const char* text, bool centred) = 0;
    virtual void DrawHelpPicture(int picture, float x, float y, float size) = 0;

protected:
    ~HelpPainter() {}
};

// The page's number line, its texts, the site line and its pictures.
void DrawHelpPageWith(HelpPainter& painter, int page);
