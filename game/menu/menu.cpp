// The menu pages, their stack and the text entries of the main menu.
#include "menu.h"

#include <math.h>
#include <string.h>

#include "inputactions.h"

// The message for a new game carries this pointer and not the text, so the string needs static
// storage.
const char* const NEW_GAME_SERIES = "data\\levels\\level";

namespace {

// The position in the table is the item's id, so an entry may not be moved without its id: "Back"
// is number 14 and stands as 14 in PAGE_LISTS. Empty entries get their text at run time, such as
// the control rows from 19 and the hiscore rows from 24.
const char* const ITEM_TEXTS[MENU_ITEM_COUNT] = {
    "Resume Game",
    "New Game",
    "Password",
    "Hiscore",
    "Options",
    "Help",
    "",
    "Quit Game",
    "Press Fire",
    "Press Fire",
    "Press Fire",
    "Music",
    "Sound",
    "Controls",
    "Back",
    "",
    "Yes",
    "No",
    "--------",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "<<<<",
    ">>>>",
    "To Main Menu",
};

// Row k here is item ITEM_FIRST_CONTROL + k and the host's play key k, so the three must share one
// order.
const char* const CONTROL_LABELS[MENU_CONTROL_ROWS] = {"go up", "go down", "go left", "go right", "shoot"};

// The text entries take the printable characters ' '..'z'. '^' among them
// is taken but not added: drawn, it would start a colour code and swallow
// the character after it.
const unsigned TEXT_CODE_START = '^';
bool IsEntryCharacter(unsigned c) { return c >= 32 && c <= 122; }

const uint32_t TITLE_COLOUR = 0xFFFFFF00;
const uint32_t CAPTURE_COLOUR = 0xFFFF0000;
const uint32_t NOTICE_COLOUR = 0xFFFF0000;

struct PageList
{
    // AddItem drops ids beyond MENU_VISIBLE_MAX, so the count must match the ids listed; a larger
    // one would add item 0 for each missing id.
    int count;
    int ids[MENU_VISIBLE_MAX];
};

// The fixed lists; the help page's list depends on the help page.
const PageList PAGE_LISTS[MENU_PAGE_COUNT] = {
    {6, {1, 2, 3, 4, 5, 7}},
    {7, {1, 2, 3, 4, 5, 7, 0}},
    {4, {11, 12, 13, 14}},
    {2, {18, 14}},
    {11, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 14}},
    {6, {19, 20, 21, 22, 23, 14}},
    {2, {16, 17}},
    {1, {8}},
    {1, {9}},
    {1, {10}},
    {1, {14}},
    {0, {}},
};

// The title step: 60 a hair above, the float with bits 0x42700001.
float TitleStep()
{
    uint32_t bits = 0x42700001;
    float step;
    // Copying the bytes gives the exact bits without reading an integer through a float pointer,
    // which the language does not allow.
    memcpy(&step, &bits, sizeof step);
    return step;
}

// Fills up with dashes: "ABC" at width 8 becomes "ABC-----". A text that is already as wide or
// wider comes back whole; it is not cut.
String Padded(const String& text, int width)
{
    String result = text;
    int length = result.length();
    if (length < width) {
        result += String('-', width - length);
    }
    return result;
}

}  // namespace

// m_nameRow uses -1 for no row, since 0 is the first hiscore row. m_captureRow can use 0 for none,
// because it holds an item id and id 0 is no control row.
Menu::Menu(MenuHost& host, MenuPainter& painter)
    : m_host(host), m_painter(painter), m_count(0), m_selection(0), m_helpPage(0), m_page(0), m_captureRow(0),
      m_pageOpen(0), m_openTime(0), m_closeTime(0), m_nameEntry(0), m_nameRow(-1)
{
    for (int id = 0; id < MENU_ITEM_COUNT; ++id) {
        m_items[id].SetTextNow(ITEM_TEXTS[id]);
        m_items[id].SetColour(0xFFFFFFFF);
    }
    m_titles[0].SetColour(0xFFFFFFFF);
    m_titles[1].SetColour(0xFFFFFFFF);
}

// m_selection is a place in the visible list, not an item id. This turns it into an id and gives
// -1 when it lies outside the list, so callers may ask at any time.
int Menu::SelectedId() const { return m_selection >= 0 && m_selection < m_count ? m_visible[m_selection] : -1; }

void Menu::AddItem(int id)
{
    if (m_count < MENU_VISIBLE_MAX && id >= 0 && id < MENU_ITEM_COUNT) {
        m_visible[m_count++] = id;
    }
}

// Without colourIt the title keeps its last colour; the empty titles use this.
void Menu::SetTitle(int line, const char* text, uint32_t colour, bool colourIt)
{
    m_titles[line].SetTextNow(text);
    if (colourIt) {
        m_titles[line].SetColour(colour);
    }
}

// The text is kept on every page but shown at once only on the two menus. On another page it waits
// until SetPage next opens one of them. An empty text removes the notice.
void Menu::SetNotice(const String& text)
{
    m_notice = text;
    if (m_page == PAGE_MAIN || m_page == PAGE_IN_GAME) {
        ShowNotice();
    }
}

void Menu::ShowNotice()
{
    bool shown = !m_notice.empty();
    SetTitle(1, shown ? m_notice.text() : "", NOTICE_COLOUR, shown);
}

// Fills the visible list, the titles and the texts of a page, but neither places nor selects the
// items. m_selection still belongs to the old list afterwards, so the callers follow up with
// SetSelection and Layout. A page out of range changes nothing.
void Menu::SetPage(int page)
{
    if (page < 0 || page >= MENU_PAGE_COUNT) {
        return;
    }
    m_count = 0;
    if (page == PAGE_HELP) {
        // The last help page offers no next page and the first no previous one. The list depends
        // on m_helpPage, which therefore has to be set before this call.
        if (m_helpPage < 3) {
            AddItem(ITEM_HELP_NEXT);
        }
        if (m_helpPage > 0) {
            AddItem(ITEM_HELP_PREVIOUS);
        }
        AddItem(ITEM_TO_MAIN_MENU);
    } else {
        for (int i = 0; i < PAGE_LISTS[page].count; ++i) {
            AddItem(PAGE_LISTS[page].ids[i]);
        }
    }
    switch (page) {
    case PAGE_MAIN:
    case PAGE_IN_GAME:
        SetTitle(0, "", 0, false);
        ShowNotice();
        break;
    case PAGE_GAME_COMPLETED:
    case PAGE_HELP:
        SetTitle(0, "", 0, false);
        SetTitle(1, "", 0, false);
        break;
    case PAGE_OPTIONS: SetTitle(0, "Options", TITLE_COLOUR, true); break;
    case PAGE_PASSWORD: SetTitle(0, "Password", TITLE_COLOUR, true); break;
    case PAGE_HISCORES: SetTitle(0, "Hiscores", TITLE_COLOUR, true); break;
    case PAGE_CONTROLS: SetTitle(0, "Redefine", TITLE_COLOUR, true); break;
    case PAGE_QUIT: SetTitle(0, "Abandon Game?", TITLE_COLOUR, true); break;
    case PAGE_LEVEL_INTRO:
        SetTitle(0, m_host.LevelName().text(), 0xFF00FFFF, true);
        SetTitle(1, "Get Ready!", 0xFFFF0000, true);
        break;
    case PAGE_GAME_END:
        SetTitle(0, m_host.GameCompleted() ? "Game Completed!" : "Game Over", 0xFFFF0000, true);
        SetTitle(1, "", 0, false);
        break;
    case PAGE_LEVEL_COMPLETED:
        SetTitle(0, "", 0, false);
        SetTitle(1, "Congratulations!", TITLE_COLOUR, true);
        break;
    }
    // Relies on the pages from PAGE_OPTIONS to PAGE_QUIT being numbered without a gap. They set
    // only title 0, so a notice left in title 1 has to be wiped here.
    if (page >= PAGE_OPTIONS && page <= PAGE_QUIT) {
        SetTitle(1, "", 0, false);
    }
    if (page == PAGE_OPTIONS) {
        // Works on the visible list, so it has to come after the list is filled.
        UpdateVolumeTexts(false);
    } else if (page == PAGE_PASSWORD) {
        // The password starts empty each time the page opens, also on the way back to it.
        m_password.clear();
        m_items[ITEM_PASSWORD_FIELD].SetTextNow(Padded(m_password, MENU_PASSWORD_LENGTH));
    } else if (page == PAGE_HISCORES) {
        for (int row = 0; row < 10; ++row) {
            m_items[ITEM_FIRST_HISCORE + row].SetTextNow(m_host.HiscoreRowText(row));
        }
    } else if (page == PAGE_CONTROLS) {
        UpdateControlRows();
    }
    m_page = page;
}

// A third of the items lie above the base line, at steps of 50. The main page has 6 items, so 2
// lie above 384 and the rows run from 284 to 534. Title 0 then stands near 284 - 50 - 60 = 174,
// and title 1 above it near 114.
void Menu::Layout()
{
    float base = m_page == PAGE_GAME_COMPLETED ? 550.0f : m_page == PAGE_HELP ? 650.0f : 384.0f;
    int third = m_count / 3;
    for (int i = 0; i < m_count; ++i) {
        m_items[m_visible[i]].SetBase(512.0f, base + (float)((i - third) * 50), 1.0f);
    }
    float first = base + (float)(-third * 50);
    for (int k = 1; k <= 2; ++k) {
        m_titles[k - 1].SetBase(512.0f, first - 50.0f - (float)k * TitleStep(), 1.0f);
    }
}

// A negative id picks the first item, while an id that is not on the page leaves nothing selected.
// Every visible item gets its colour again, which also removes a capture colour left on one of
// them.
void Menu::SetSelection(int id)
{
    int index = -1;
    if (id < 0) {
        index = m_count > 0 ? 0 : -1;
    } else {
        for (int i = 0; i < m_count; ++i) {
            if (m_visible[i] == id) {
                index = i;
                break;
            }
        }
    }
    m_selection = index;
    int timeout = m_host.MenuSelectTimeout();
    for (int i = 0; i < m_count; ++i) {
        MenuItem& item = m_items[m_visible[i]];
        item.SetSelected(i == index, timeout);
        item.SetColour(i == index ? m_host.MenuSelectedColour() : m_host.MenuUnselectedColour());
    }
}

// Takes a place in the list, not an id, and touches just the old and the new item. An index
// outside the list clears the selection.
void Menu::Select(int index)
{
    int timeout = m_host.MenuSelectTimeout();
    if (m_selection >= 0 && m_selection < m_count) {
        MenuItem& old = m_items[m_visible[m_selection]];
        old.SetSelected(false, timeout);
        old.SetColour(m_host.MenuUnselectedColour());
    }
    if (index >= 0 && index < m_count) {
        MenuItem& item = m_items[m_visible[index]];
        item.SetSelected(true, timeout);
        item.SetColour(m_host.MenuSelectedColour());
        m_selection = index;
    } else {
        m_selection = -1;
    }
}

void Menu::Push(int page, int id) { m_stack.push_back(Entry{page, id}); }

// Brings back the page and the selected item saved by Push. An empty stack changes nothing and
// returns false, which the callers use to resume the game instead. Help pages share one page
// number, so m_helpPage must be right before the call.
bool Menu::Pop()
{
    if (m_stack.empty()) {
        return false;
    }
    Entry entry = m_stack.back();
    m_stack.pop_back();
    SetPage(entry.page);
    Layout();
    SetSelection(entry.id);
    return true;
}

void Menu::PushPage(int page, int id)
{
    // The selected id has to be read before SetPage replaces the list it comes from.
    Push(m_page, SelectedId());
    SetPage(page);
    Layout();
    SetSelection(id);
}

// Goes back one page. At the bottom of the stack a running game resumes; without one nothing
// happens.
void Menu::Back()
{
    if (!Pop() && m_host.GameRunning()) {
        m_host.PostGameMessage(MSG_RESUME_GAME, 0, 0);
    }
}

void Menu::ShowPage(int page)
{
    if (page == PAGE_MAIN || page == PAGE_IN_GAME) {
        // MSG_SHOW_MENU: a pair left by a password game or a completed one
        // would make "Resume Game" pop to a stale page instead of resuming.
        m_stack.clear();
    }
    SetPage(page);
    switch (page) {
    case PAGE_MAIN: SetSelection(ITEM_NEW_GAME); break;
    case PAGE_IN_GAME: SetSelection(ITEM_RESUME); break;
    case PAGE_LEVEL_INTRO: SetSelection(ITEM_START_PLAY); break;
    case PAGE_GAME_END: SetSelection(ITEM_GAME_END_FIRE); break;
    case PAGE_LEVEL_COMPLETED: SetSelection(ITEM_LEVEL_END_FIRE); break;
    }
    Layout();
    m_pageOpen = 1;
    m_openTime = m_host.NowMs();
    if (page != PAGE_MAIN) {
        return;
    }
    // The flag is cleared at once, so the picture shows a single time. It is pushed over the main
    // page, and Back leads there.
    if (m_host.GameCompleted()) {
        m_host.ClearGameCompleted();
        PushPage(PAGE_GAME_COMPLETED, ITEM_BACK);
    }
    if (m_nameEntry) {
        m_name.clear();
        // The row is inserted before the table opens, because SetPage reads the rows' texts from
        // the host.
        int row = m_host.InsertHiscore(m_host.FinalScore());
        if (row < 0 || row > 9) {
            // Nothing to enter into: the table kept its rows.
            m_nameEntry = 0;
            m_nameRow = -1;
            return;
        }
        m_nameRow = row;
        // Back from the table returns to the page shown before it (the
        // game-completed picture after a completed game).
        PushPage(PAGE_HISCORES, ITEM_FIRST_HISCORE + row);
        // Has to follow PushPage, whose SetSelection gives the row the normal selected colour.
        m_items[ITEM_FIRST_HISCORE + row].SetColour(CAPTURE_COLOUR);
    }
}

void Menu::ShowMainPage() { ShowPage(m_host.GameRunning() ? PAGE_IN_GAME : PAGE_MAIN); }

void Menu::ResetPageTimer()
{
    m_pageOpen = 0;
    m_closeTime = m_host.NowMs();
}

// Acts on state 1 and ignores other states, yet returns 1 for each action, used or not.
int Menu::OnAction(int action, int state, intptr_t, intptr_t)
{
    if (state != 1) {
        return 1;
    }
    int id = SelectedId();
    if (action == ACTION_UP || action == ACTION_DOWN) {
        int next = m_selection + (action == ACTION_UP ? -1 : 1);
        if (m_count > 0) {
            // The selection stops at both ends and does not wrap round. With nothing selected
            // (-1), Up and Down both lead to the first item.
            next = next < 0 ? 0 : next > m_count - 1 ? m_count - 1 : next;
            if (next != m_selection) {
                Select(next);
            }
        }
    } else if (action == ACTION_LEFT || action == ACTION_RIGHT) {
        // A step of 10 moves the mark in the volume bar by one place, as UpdateVolumeTexts divides
        // by 10.
        int step = action == ACTION_LEFT ? -10 : 10;
        if (id == ITEM_MUSIC) {
            m_host.SetMusicVolume(m_host.MusicVolume() + step);
            UpdateVolumeTexts(true);
        } else if (id == ITEM_SOUND) {
            m_host.SetSoundVolume(m_host.SoundVolume() + step);
            UpdateVolumeTexts(true);
        }
    } else if ((action == ACTION_FIRE || action == ACTION_ENTER) && id >= 0) {
        Activate(id);
    }
    return 1;
}

// Returns whether the key was used; one that was not goes on to the rest of OnKey. Code 4 hands a
// password that is not empty to the host, and code 2 removes the last character. A '^' or a
// character beyond the full length counts as used but adds nothing.
bool Menu::OnPasswordKey(unsigned c)
{
    if (c == 4) {
        if (!m_password.empty()) {
            m_host.CheckPassword(m_password.text());
        }
    } else if (c == 2) {
        if (!m_password.empty()) {
            m_password = m_password.substr(0, m_password.length() - 1);
        }
    } else if (IsEntryCharacter(c)) {
        if (c != TEXT_CODE_START && m_password.length() < MENU_PASSWORD_LENGTH) {
            m_password += String((char)c);
        }
    } else {
        return false;
    }
    MenuItem& field = m_items[ITEM_PASSWORD_FIELD];
    // The change starts from the text last asked for, so fast typing does not fall back to an
    // older one.
    field.SetText(field.NewText(), Padded(m_password, MENU_PASSWORD_LENGTH), MENU_TEXT_CHANGE_MS);
    return true;
}

void Menu::OnCaptureKey(int scanCode)
{
    // Shift, Ctrl and Alt would never fire in play: the row keeps waiting.
    if (IsFoldedModifierKey(scanCode)) {
        return;
    }
    // Scan code 1 gives up the capture: no key is stored, and the row shows its old key again.
    if (scanCode != 1) {
        StorePlayKey(m_captureRow - ITEM_FIRST_CONTROL, scanCode);
        m_host.SetDefaultBindings();
        m_host.SaveConfig();
    }
    m_captureRow = 0;
    UpdateControlRows();
}

// Swaps keys so that no two rows share one. If row 0 has key 30 and row 1 key 31, storing 31 in
// row 0 gives 30 to row 1. The old key is therefore read before anything is written.
void Menu::StorePlayKey(int row, int scanCode)
{
    int previous = m_host.PlayKey(row);
    for (int k = 0; k < MENU_CONTROL_ROWS; ++k) {
        if (k != row && m_host.PlayKey(k) == scanCode) {
            m_host.SetPlayKey(k, String::format("%d", previous).text());
        }
    }
    m_host.SetPlayKey(row, String::format("%d", scanCode).text());
}

void Menu::ShowNameRow(bool fade)
{
    if (m_nameRow < 0) {
        return;
    }
    MenuItem& row = m_items[ITEM_FIRST_HISCORE + m_nameRow];
    // The padding makes the score begin in the same column however long the name is.
    String text = Padded(m_name, MENU_NAME_LENGTH) + String::format("%d", m_host.FinalScore());
    if (fade) {
        row.SetText(row.NewText(), text, MENU_TEXT_CHANGE_MS);
    } else {
        row.SetTextNow(text);
    }
}

// Edits the name in the hiscore row. Code 4 shows and stores the name, then ends the entry; an
// empty name is stored too. Each other key that is used redraws the row, and an unknown one
// returns false with the row unchanged.
bool Menu::OnNameKey(unsigned c)
{
    if (c == 27 || c == 28) {
        // Up and Down stay on the row.
    } else if (c == 4) {
        ShowNameRow(true);
        if (m_nameRow >= 0) {
            m_host.SetHiscore(m_name.text(), m_host.FinalScore(), m_nameRow);
            m_items[ITEM_FIRST_HISCORE + m_nameRow].SetColour(m_host.MenuSelectedColour());
        }
        // Both are reset only after the row has been shown and stored, since those steps need
        // m_nameRow.
        m_nameEntry = 0;
        m_nameRow = -1;
        return true;
    } else {
        unsigned b = c & 0xFF;
        if (b == 2) {
            if (!m_name.empty()) {
                m_name = m_name.substr(0, m_name.length() - 1);
            }
        } else if (IsEntryCharacter(b)) {
            if (b != TEXT_CODE_START && m_name.length() < MENU_NAME_LENGTH) {
                m_name += String((char)b);
            }
        } else {
            return false;
        }
    }
    ShowNameRow(true);
    return true;
}

// Offers the key to the password field, then to a waiting control row, then to the name entry; the
// first that applies is the only one asked. A key not used there may still leave the page or turn
// a help page. The result is 1 for a used key, and use may be null.
int Menu::OnKey(unsigned keyChar, int scanCode, MenuKeyUse* use)
{
    bool taken = false;
    MenuKeyUse how = MENU_KEY_OTHER;
    // Enter (4) ends either entry, and Up and Down (27, 28) leave the name
    // as it is: every other key an entry takes is text.
    if (SelectedId() == ITEM_PASSWORD_FIELD) {
        taken = OnPasswordKey(keyChar);
        how = taken && keyChar != 4 ? MENU_KEY_TEXT : MENU_KEY_OTHER;
    } else if (m_captureRow != 0 && scanCode != 28) {
        // Scan code 28 does not get here, so it can never be bound to a control row.
        OnCaptureKey(scanCode);
        taken = true;
        how = MENU_KEY_CAPTURE;
    } else if (m_nameEntry && m_nameRow >= 0) {
        taken = OnNameKey(keyChar);
        how = taken && keyChar != 4 && keyChar != 27 && keyChar != 28 ? MENU_KEY_TEXT : MENU_KEY_OTHER;
    }
    if (use) {
        *use = how;
    }
    if (taken) {
        return 1;
    }
    // While a name is being entered, scan code 1 does not leave the table, so the inserted row
    // cannot be left without its name this way.
    bool naming = m_nameEntry && m_nameRow >= 0;
    if (scanCode == 1 && !naming) {
        if (m_page == PAGE_HELP) {
            // Each help page turned lies on the stack, so a single Back would show just the page
            // before. This leaves them all at once.
            Activate(ITEM_TO_MAIN_MENU);
        } else {
            Back();
        }
        return 1;
    }
    if (m_page == PAGE_HELP) {
        if (scanCode == 205 || scanCode == 209) {
            Activate(ITEM_HELP_NEXT);
        } else if (scanCode == 203 || scanCode == 201) {
            Activate(ITEM_HELP_PREVIOUS);
        }
    }
    return 0;
}

void Menu::ClearMenuActions()
{
    // Relies on the actions from ACTION_UP to ACTION_ENTER being numbered in one run. Activate
    // ends with this, so that a press does not carry over to the page it opened.
    for (int action = ACTION_UP; action <= ACTION_ENTER; ++action) {
        m_host.ClearActionState(action);
    }
}

// Pops pages until one of the two menus shows. An empty stack ends the loop, and resumes the game
// if one is running, or it would go round for ever.
void Menu::ToMainMenu()
{
    while (m_page != PAGE_MAIN && m_page != PAGE_IN_GAME) {
        // Lowered before each Pop, because SetPage builds the help list from it. The value stays
        // within 0 and 3.
        m_helpPage = m_helpPage > 3 ? 3 : m_helpPage - 1 < 0 ? 0 : m_helpPage - 1;
        if (!Pop()) {
            if (m_host.GameRunning()) {
                m_host.PostGameMessage(MSG_RESUME_GAME, 0, 0);
            }
            return;
        }
    }
}

void Menu::Activate(int id)
{
    switch (id) {
    case ITEM_RESUME:
    // ShowPage empties the stack for the in-game menu, so "Resume Game" finds nothing to pop and
    // Back resumes the game.
    case ITEM_BACK: Back(); break;
    case ITEM_NEW_GAME: m_host.PostGameMessage(MSG_NEW_GAME, (intptr_t)NEW_GAME_SERIES, 0); break;
    case ITEM_PASSWORD: PushPage(PAGE_PASSWORD, -1); break;
    case ITEM_HISCORE: PushPage(PAGE_HISCORES, ITEM_BACK); break;
    case ITEM_OPTIONS: PushPage(PAGE_OPTIONS, -1); break;
    case ITEM_HELP:
        // Set before PushPage, which builds the list for the current help page.
        m_helpPage = 0;
        PushPage(PAGE_HELP, ITEM_HELP_NEXT);
        break;
    case ITEM_QUIT: PushPage(PAGE_QUIT, ITEM_NO); break;
    case ITEM_START_PLAY: m_host.PostGameMessage(MSG_START_PLAY, 0, 0); break;
    case ITEM_GAME_END_FIRE:
    // Cuts the wait after a level short: with 1 ms left, a countdown such as LevelFlow's runs out
    // at the next step.
    case ITEM_LEVEL_END_FIRE: m_host.SetLevelEndCountdown(1); break;
    case ITEM_CONTROLS: PushPage(PAGE_CONTROLS, -1); break;
    case ITEM_YES:
        if (m_page == PAGE_QUIT) {
            m_host.PostGameMessage(MSG_QUIT, 0, 0);
        }
        break;
    case ITEM_NO:
        if (m_page == PAGE_QUIT) {
            Back();
        }
        break;
    case ITEM_HELP_PREVIOUS:
        // The number goes down before Back, since the page that comes off the stack is drawn up
        // from it.
        if (--m_helpPage < 0) {
            m_helpPage = 0;
        } else {
            Back();
        }
        break;
    case ITEM_HELP_NEXT:
        if (m_helpPage < 3) {
            int old = m_helpPage++;
            // Going from page 2 to 3 selects "To Main Menu", because the last page has no next
            // item to select. Each step pushes a further entry, which the previous item takes off
            // again.
            PushPage(PAGE_HELP, old >= 2 ? ITEM_TO_MAIN_MENU : ITEM_HELP_NEXT);
        }
        break;
    case ITEM_TO_MAIN_MENU: ToMainMenu(); break;
    default:
        if (id >= ITEM_FIRST_CONTROL && id <= ITEM_LAST_CONTROL) {
            // From now on OnKey sends keys to OnCaptureKey, until one is stored or the capture is
            // given up.
            m_captureRow = id;
            m_items[id].SetColour(CAPTURE_COLOUR);
        }
        break;
    }
    ClearMenuActions();
}

void Menu::UpdateVolumeTexts(bool fade)
{
    // Only items on the current page are changed, so the call does nothing on a page without
    // volume bars.
    for (int i = 0; i < m_count; ++i) {
        int id = m_visible[i];
        if (id != ITEM_MUSIC && id != ITEM_SOUND) {
            continue;
        }
        // The bar has 11 places for 0 to 100: a music volume of 70 gives place 7 and reads
        // "Music-------+---".
        int place = (id == ITEM_MUSIC ? m_host.MusicVolume() : m_host.SoundVolume()) / 10;
        String text = id == ITEM_MUSIC ? "Music" : "Sound";
        for (int k = 0; k <= 10; ++k) {
            text += k == place ? "+" : "-";
        }
        if (fade) {
            m_items[id].SetText(m_items[id].NewText(), text, MENU_TEXT_CHANGE_MS);
        } else {
            m_items[id].SetTextNow(text);
        }
    }
}

void Menu::UpdateControlRows()
{
    int selected = SelectedId();
    for (int k = 0; k < MENU_CONTROL_ROWS; ++k) {
        int id = ITEM_FIRST_CONTROL + k;
        String text = CONTROL_LABELS[k];
        if (text.length() <= 14) {
            // Pads the label so that the key names line up: "go up" gets 10 dashes and the key
            // starts at column 15.
            text = Padded(text, 15);
        }
        text += m_host.KeyName(m_host.PlayKey(k));
        m_items[id].SetText(m_items[id].NewText(), text, MENU_TEXT_CHANGE_MS);
        // Also takes the capture colour off a row whose capture has ended.
        m_items[id].SetColour(id == selected ? m_host.MenuSelectedColour() : m_host.MenuUnselectedColour());
    }
}

void Menu::DrawBand()
{
    int id = SelectedId();
    if (id < 0) {
        return;
    }
    const MenuItem& item = m_items[id];
    // An id of 0 or more means the list is not empty, so this does not divide by zero. The value
    // grows down the list and shifts the colour: the first item gives (221, 203, 146), and item 3
    // of 6 gives sin 0.5 = 0.479 and so (115, 163, 198).
    float j = sinf((float)m_selection / (float)m_count);
    uint32_t red = (uint32_t)(int)(221.0f - 221.0f * j);
    uint32_t green = (uint32_t)(int)(203.0f - 83.0f * j);
    uint32_t blue = (uint32_t)(int)(146.0f + 109.0f * j);
    uint32_t colour = 0xFF000000u | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
    int length = item.OldText().length();
    float w = 15.0f * item.DrawnScale();
    float t = (float)m_host.NowMs() * 0.001f;
    m_painter.BeginGlowBand();
    for (int i = 0; i < length; ++i) {
        // One sprite for each character, centred on the item: 10 characters of width 15 start 75
        // left of the middle. The size swings between 55 and 65 along the text and with time.
        float x = item.DrawnX() - (float)length * w * 0.5f + (float)i * w;
        m_painter.AddGlowSprite(x, item.DrawnY(), sinf((float)i / (float)length + t) * 5.0f + 60.0f, colour);
    }
    m_painter.EndGlowBand();
}

void Menu::Render()
{
    if (m_page == PAGE_GAME_COMPLETED || m_page == PAGE_HELP) {
        m_painter.DrawPagePicture(m_page);
    }
    if (m_page == PAGE_HELP) {
        m_painter.DrawHelpPage(m_helpPage);
    }
    // Placed anew in each frame, before the items move, so a changed list needs no other call.
    Layout();
    int dt = m_host.FrameDeltaMs();
    unsigned now = m_host.NowMs();
    // Hidden items are updated too, so a text change or selection fade goes on while another page
    // shows.
    for (MenuItem& item : m_items) {
        item.Update(dt, now);
    }
    m_titles[0].Update(dt, now);
    m_titles[1].Update(dt, now);
    DrawBand();
    m_painter.BeginText();
    for (const MenuItem& title : m_titles) {
        if (!title.OldText().empty()) {
            title.Draw(m_painter);
        }
    }
    int selected = SelectedId();
    for (int i = 0; i < m_count; ++i) {
        if (m_visible[i] != selected) {
            m_items[m_visible[i]].Draw(m_painter);
        }
    }
    // The selected item is drawn last and so lies over its neighbours. The glow band came before
    // all text and stays behind it.
    if (selected >= 0) {
        m_items[selected].Draw(m_painter);
    }
    m_painter.EndText();
}
