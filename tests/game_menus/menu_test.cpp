// Menu pages, selection, the page stack, the text entries and the drawing
// order, driven through a recording Game.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>

#include <string>
#include <vector>

#include "inputactions.h"
#include "menu_fakes.h"

namespace {

// Drives a real Menu through key presses, actions and direct calls, and checks it by its visible
// items, texts and colours, and by what the fake host and painter recorded. Keys enter through
// OnKey, which reports whether the menu took them; bound actions enter through OnAction. Pages
// opened from another page are stacked and Back returns to the item they came from, so many tests
// follow the selection and the stack depth as well. The expected numbers depend on the fake host's
// defaults, such as volumes of 50 and a clock at 1000.
const unsigned KEY_ENTER = 4, KEY_BACKSPACE = 2, KEY_UP = 27, KEY_DOWN = 28;
// A flag that is combined with the character in the first argument of OnKey, as in 'K' | SHIFT.
const unsigned SHIFT = 0x2000;
// Scan codes go into the second argument of OnKey and are a separate numbering: 28 is Enter here
// but Down among the characters above.
const int SCAN_ESCAPE = 1, SCAN_ENTER = 28, SCAN_A = 30;

// A fresh menu for each test. host and painter come first because menu keeps using them and must
// be destroyed before they are.
class MenuTest : public ::testing::Test
{
protected:
    FakeMenuHost host;
    FakePainter painter;
    Menu menu{host, painter};

    std::vector<int> Visible() const
    {
        std::vector<int> ids;
        for (int i = 0; i < menu.VisibleCount(); ++i) {
            ids.push_back(menu.VisibleId(i));
        }
        return ids;
    }
    // Reads the text an item is changing to. It is up to date at once, even while Changing() is
    // still true.
    std::string Text(int id) const { return menu.Item(id).NewText().text(); }
    // The second argument, 1, is a press; 0 would be a release. The menu is expected to take the
    // action even when it has no effect, so use OnAction directly where that is not wanted.
    void Press(int action) { EXPECT_EQ(1, menu.OnAction(action, 1, 0, 0)); }
    void Type(const char* text, unsigned flags = 0)
    {
        for (const char* p = text; *p; ++p) {
            // The cast keeps a negative char from spreading its sign bit over the flags. The scan
            // code is 0 and the result goes unchecked, so characters the field refuses pass
            // silently.
            menu.OnKey((unsigned char)*p | flags, 0);
        }
    }
};

TEST_F(MenuTest, PagesListTitlesAndColours)
{
    host.music = 30;
    host.sound = 70;
    struct Case
    {
        int page;
        std::vector<int> ids;
        const char* title1;
        uint32_t colour1;
        const char* title2;
        // The rows run in this order on one menu. An empty title is expected in the colour it had
        // on the page before: "Get Ready!" is red, so the empty second title of the game end page
        // is red too. Moving a row can therefore change the colours expected of its neighbours.
        uint32_t colour2;
    } cases[] = {
        {PAGE_MAIN, {1, 2, 3, 4, 5, 7}, "", 0xFFFFFFFF, "", 0xFFFFFFFF},
        {PAGE_IN_GAME, {1, 2, 3, 4, 5, 7, 0}, "", 0xFFFFFFFF, "", 0xFFFFFFFF},
        {PAGE_OPTIONS, {11, 12, 13, 14}, "Options", 0xFFFFFF00, "", 0xFFFFFFFF},
        {PAGE_PASSWORD, {18, 14}, "Password", 0xFFFFFF00, "", 0xFFFFFFFF},
        {PAGE_HISCORES, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 14}, "Hiscores", 0xFFFFFF00, "", 0xFFFFFFFF},
        {PAGE_CONTROLS, {19, 20, 21, 22, 23, 14}, "Redefine", 0xFFFFFF00, "", 0xFFFFFFFF},
        {PAGE_QUIT, {16, 17}, "Abandon Game?", 0xFFFFFF00, "", 0xFFFFFFFF},
        {PAGE_LEVEL_INTRO, {8}, "Coral Gate", 0xFF00FFFF, "Get Ready!", 0xFFFF0000},
        {PAGE_GAME_END, {9}, "Game Over", 0xFFFF0000, "", 0xFFFF0000},
        {PAGE_LEVEL_COMPLETED, {10}, "", 0xFFFF0000, "Congratulations!", 0xFFFFFF00},
        {PAGE_GAME_COMPLETED, {14}, "", 0xFFFF0000, "", 0xFFFFFF00},
        {PAGE_HELP, {36, 37}, "", 0xFFFF0000, "", 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        menu.SetPage(c.page);
        menu.Layout();
        EXPECT_EQ(c.page, menu.Page());
        EXPECT_EQ(c.ids, Visible()) << c.page;
        EXPECT_STREQ(c.title1, menu.Title(0).NewText().text()) << c.page;
        EXPECT_STREQ(c.title2, menu.Title(1).NewText().text()) << c.page;
        EXPECT_EQ(c.colour1, menu.Title(0).Colour()) << c.page;
        EXPECT_EQ(c.colour2, menu.Title(1).Colour()) << c.page;
        // Items from y = base + (i - n / 3) * 50; titles 50 + k * 60 above.
        float base = c.page == PAGE_GAME_COMPLETED ? 550.0f : c.page == PAGE_HELP ? 650.0f : 384.0f;
        // n / 3 is a whole-number division. The main page has 6 items, so the first stands at 384
        // - 2 * 50 = 284 and the last at 384 + 3 * 50 = 534.
        int n = (int)c.ids.size();
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(base + (i - n / 3) * 50.0f, menu.Item(c.ids[i]).BaseY());
        }
        // On the main page this is 284, which puts the titles at about 174 and 114: title 0 is the
        // one nearer to the items.
        float first = base - (n / 3) * 50.0f;
        EXPECT_FLOAT_EQ(first - 50.0f - 60.000004f, menu.Title(0).BaseY());
        EXPECT_FLOAT_EQ(first - 50.0f - 2 * 60.000004f, menu.Title(1).BaseY());
    }
    menu.SetPage(PAGE_OPTIONS);
    // The bar has 11 places and the mark stands at volume / 10: place 3 for 30, place 7 for 70.
    EXPECT_EQ("Music---+-------", Text(ITEM_MUSIC));
    EXPECT_EQ("Sound-------+---", Text(ITEM_SOUND));
    host.rows[2] = "Pearl|70";
    // Set before the page is, because the title is chosen when the game end page is set up.
    host.completed = true;
    menu.SetPage(PAGE_HISCORES);
    EXPECT_EQ("Pearl|70", Text(26));
    menu.SetPage(PAGE_GAME_END);
    EXPECT_STREQ("Game Completed!", menu.Title(0).NewText().text());
}

TEST_F(MenuTest, ShowPageSelectsAndNeverWrapsAround)
{
    menu.ShowPage(PAGE_MAIN);
    EXPECT_EQ(ITEM_NEW_GAME, menu.SelectedId());
    EXPECT_TRUE(menu.PageOpen());
    // Taken from the host's clock, which stands at 1000.
    EXPECT_EQ(1000u, menu.OpenTime());
    EXPECT_EQ(0xff00ff00, menu.Item(ITEM_NEW_GAME).Colour());
    EXPECT_EQ(0xff707070, menu.Item(ITEM_HISCORE).Colour());
    Press(ACTION_UP);
    EXPECT_EQ(0, menu.Selection());
    Press(ACTION_DOWN);
    EXPECT_EQ(ITEM_PASSWORD, menu.SelectedId());
    EXPECT_EQ(0xff707070, menu.Item(ITEM_NEW_GAME).Colour());
    // Far more presses than there are items: the selection has to stop at the last one instead of
    // starting over at the top.
    for (int i = 0; i < 10; ++i) {
        Press(ACTION_DOWN);
    }
    EXPECT_EQ(ITEM_QUIT, menu.SelectedId());
    menu.OnAction(ACTION_UP, 0, 0, 0);  // a release does nothing
    EXPECT_EQ(ITEM_QUIT, menu.SelectedId());

    host.now = 2500;
    // Closes the page as well and notes the host's time as the moment it did.
    menu.ResetPageTimer();
    EXPECT_FALSE(menu.PageOpen());
    EXPECT_EQ(2500u, menu.CloseTime());

    struct Case
    {
        int page, selected;
    } cases[] = {{PAGE_IN_GAME, ITEM_RESUME},
                 {PAGE_LEVEL_INTRO, ITEM_START_PLAY},
                 {PAGE_GAME_END, ITEM_GAME_END_FIRE},
                 {PAGE_LEVEL_COMPLETED, ITEM_LEVEL_END_FIRE}};
    // Opening these pages selects the item that carries the game on, so that one press of fire is
    // enough.
    for (const Case& c : cases) {
        menu.ShowPage(c.page);
        EXPECT_EQ(c.selected, menu.SelectedId()) << c.page;
    }
}

TEST_F(MenuTest, NoSelectionActivatesNothingAndDrawsNoBand)
{
    menu.ShowPage(PAGE_MAIN);
    // A negative id ends at index 0, whereas an id that is not on the page selects nothing and
    // gives -1.
    menu.SetSelection(-5);
    EXPECT_EQ(0, menu.Selection());
    menu.SetSelection(ITEM_BACK);  // not on the page
    EXPECT_EQ(-1, menu.Selection());
    EXPECT_EQ(-1, menu.SelectedId());
    // Without a selection the actions are still taken, but nothing is posted and no page opens.
    Press(ACTION_FIRE);
    Press(ACTION_ENTER);
    Press(ACTION_LEFT);
    EXPECT_TRUE(host.posted.empty());
    EXPECT_EQ(0, menu.StackDepth());

    painter.Clear();
    menu.Render();
    EXPECT_TRUE(painter.glow.empty());
    std::vector<std::string> order;
    for (const DrawnText& t : painter.texts) {
        order.push_back(t.text);
    }
    // With nothing selected the lines are drawn in page order.
    EXPECT_EQ((std::vector<std::string>{"New Game", "Password", "Hiscore", "Options", "Help", "Quit Game"}), order);

    Press(ACTION_DOWN);
    // From -1 one step down lands on the first item, so a lost selection can be recovered with the
    // keys.
    EXPECT_EQ(0, menu.Selection());
    Press(ACTION_DOWN);
    painter.Clear();
    menu.Render();
    // The selected line is drawn last, its band one sprite per character.
    ASSERT_EQ(6u, painter.texts.size());
    EXPECT_EQ("Password", painter.texts.back().text);
    // "Password" has eight characters.
    ASSERT_EQ(8u, painter.glow.size());
    float j = sinf(1.0f / 6.0f);
    // The three channels are cut to whole numbers one by one. With j about 0.1659 they are 184,
    // 189 and 164, so the expected colour is 0xFFB8BDA4; rounding instead of cutting could differ
    // by one.
    uint32_t colour = 0xFF000000u | (uint32_t)(int)(221 - 221 * j) << 16 | (uint32_t)(int)(203 - 83 * j) << 8 |
                      (uint32_t)(int)(146 + 109 * j);
    EXPECT_EQ(colour, painter.glow[0].colour);
}

TEST_F(MenuTest, VolumeBarsFollowLeftAndRight)
{
    menu.ShowPage(PAGE_MAIN);
    menu.Activate(ITEM_OPTIONS);
    EXPECT_EQ(PAGE_OPTIONS, menu.Page());
    EXPECT_EQ(ITEM_MUSIC, menu.SelectedId());
    host.music = 95;
    // The host's volume was changed behind the menu's back, so the texts have to be refreshed by
    // hand.
    menu.UpdateVolumeTexts(false);
    EXPECT_EQ("Music---------+-", Text(ITEM_MUSIC));
    Press(ACTION_RIGHT);
    // A step is 10; 95 + 10 is limited to 100 by the host, and the mark goes to place 10, the last
    // one.
    EXPECT_EQ(100, host.music);
    EXPECT_EQ("Music----------+", Text(ITEM_MUSIC));
    EXPECT_TRUE(menu.Item(ITEM_MUSIC).Changing());
    Press(ACTION_RIGHT);
    EXPECT_EQ(100, host.music);
    Press(ACTION_DOWN);
    Press(ACTION_LEFT);
    // 50 - 10 = 40. Left acts on the selected bar alone; the music stays at 100.
    EXPECT_EQ(40, host.sound);
    EXPECT_EQ("Sound----+------", Text(ITEM_SOUND));
    Press(ACTION_DOWN);
    Press(ACTION_LEFT);  // on "Controls": nothing
    EXPECT_EQ(40, host.sound);
    EXPECT_EQ(100, host.music);
}

TEST_F(MenuTest, PasswordField)
{
    menu.ShowPage(PAGE_MAIN);
    Press(ACTION_DOWN);
    Press(ACTION_FIRE);
    ASSERT_EQ(PAGE_PASSWORD, menu.Page());
    EXPECT_EQ(ITEM_PASSWORD_FIELD, menu.SelectedId());
    EXPECT_EQ("--------", Text(ITEM_PASSWORD_FIELD));
    // Enter on an empty field is taken, but no password is checked.
    EXPECT_EQ(1, menu.OnKey(KEY_ENTER, SCAN_ENTER));
    EXPECT_TRUE(host.passwordsChecked.empty());
    // A character with Shift held is not taken by the password field, unlike in a hiscore name.
    EXPECT_EQ(0, menu.OnKey('K' | SHIFT, 37));
    EXPECT_EQ("", std::string(menu.Password().text()));
    Type("kelpkelpX");
    // The field holds eight characters; the ninth is dropped.
    EXPECT_EQ("kelpkelp", std::string(menu.Password().text()));
    EXPECT_EQ(1, menu.OnKey(KEY_BACKSPACE, 14));
    // Seven letters are left, and a dash fills the free place.
    EXPECT_EQ("kelpkel-", Text(ITEM_PASSWORD_FIELD));

    const char* passwords[] = {"kelp",     "anchor",  "barnacle", "riptide", "coral",
                               "undertow", "lantern", "trench",   "abyssal"};
    for (int i = 0; i < 9; ++i) {
        // Setting the page also empties the field, so the passwords do not run together.
        menu.SetPage(PAGE_PASSWORD);
        EXPECT_EQ("", std::string(menu.Password().text()));
        Type(passwords[i]);
        host.posted.clear();
        EXPECT_EQ(1, menu.OnKey(KEY_ENTER, SCAN_ENTER));
        ASSERT_EQ(1u, host.posted.size()) << passwords[i];
        EXPECT_EQ(MSG_NEW_GAME, host.posted[0].message);
        // Password i leads to level i * 5 + 4: the first to 4, the ninth to 8 * 5 + 4 = 44.
        EXPECT_EQ(i * 5 + 4, host.posted[0].p2);
        EXPECT_STREQ("data\\levels\\level", (const char*)host.posted[0].p1);
    }
}

TEST_F(MenuTest, NameEntryStoresIntoTheInsertedRow)
{
    host.finalScore = 1234;
    host.insertRow = 3;
    // Has to come before ShowPage, which acts on it by opening the hiscore table on top of the
    // page asked for.
    menu.SetNameEntryPending();
    menu.ShowPage(PAGE_MAIN);
    ASSERT_EQ(PAGE_HISCORES, menu.Page());
    // Row 3 of the table is item 24 + 3 = 27.
    EXPECT_EQ(27, menu.SelectedId());
    EXPECT_EQ(0xFFFF0000, menu.Item(27).Colour());
    EXPECT_EQ(1, menu.StackDepth());

    Type("Pearl", SHIFT);
    // The name is padded with dashes to 20 characters and the score follows at once: 5 letters, 15
    // dashes, then 1234.
    EXPECT_EQ("Pearl---------------1234", Text(27));
    // Escape is not taken during the entry and does not leave the page, so the name cannot be
    // abandoned that way.
    EXPECT_EQ(0, menu.OnKey(0, SCAN_ESCAPE));
    EXPECT_EQ(PAGE_HISCORES, menu.Page());
    EXPECT_TRUE(menu.NameEntry());
    // The plain Down key is swallowed, which keeps it from moving the selection while a name is
    // typed.
    EXPECT_EQ(1, menu.OnKey(KEY_DOWN, 208));
    EXPECT_EQ(27, menu.SelectedId());
    // After "Pearl" 15 places are free, so the letters a to o fit and the rest are dropped.
    Type("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ("Pearlabcdefghijklmno1234", Text(27));
    // Shift+Down reaches the bindings and moves the selection off the row.
    Press(ACTION_DOWN);
    EXPECT_EQ(28, menu.SelectedId());
    EXPECT_EQ(1, menu.OnKey(KEY_ENTER, SCAN_ENTER));
    ASSERT_EQ(1u, host.stored.size());
    EXPECT_EQ("Pearlabcdefghijklmno", host.stored[0].first);
    // The name goes to the inserted row, 3, even though the selection had moved to the row below.
    EXPECT_EQ(3, host.stored[0].second);
    EXPECT_EQ(1234, host.storedScores[0]);
    EXPECT_FALSE(menu.NameEntry());
    EXPECT_EQ(0xff00ff00, menu.Item(27).Colour());
    // Escape now goes back.
    EXPECT_EQ(1, menu.OnKey(0, SCAN_ESCAPE));
    EXPECT_EQ(PAGE_MAIN, menu.Page());
}

// What took a key: the Game lets the repeats of typed text go on and drops
// those of a key the capture took.
TEST(MenuKeyUseTest, OnKeyTellsWhatTookTheKey)
{
    // The state the menu is brought into before the key: the main page, the password field, a
    // waiting controls row, or the name entry.
    enum Setting
    {
        MAIN,
        PASSWORD,
        CAPTURE,
        NAME
    };
    struct Case
    {
        Setting setting;
        unsigned keyChar;
        int scanCode;
        // What OnKey returns: 1 when the menu took the key, 0 when it is left for the bindings.
        // The use is filled in either way.
        int taken;
        MenuKeyUse use;
    } cases[] = {
        {MAIN, 0, SCAN_ESCAPE, 1, MENU_KEY_OTHER},
        {MAIN, ' ', 57, 0, MENU_KEY_OTHER},
        {MAIN, 'a', SCAN_A, 0, MENU_KEY_OTHER},
        {PASSWORD, 'a', SCAN_A, 1, MENU_KEY_TEXT},
        {PASSWORD, ' ', 57, 1, MENU_KEY_TEXT},
        {PASSWORD, KEY_BACKSPACE, 14, 1, MENU_KEY_TEXT},
        {PASSWORD, KEY_ENTER, SCAN_ENTER, 1, MENU_KEY_OTHER},
        {PASSWORD, 0, SCAN_ESCAPE, 1, MENU_KEY_OTHER},
        {CAPTURE, 'x', 45, 1, MENU_KEY_CAPTURE},
        {CAPTURE, KEY_DOWN, 208, 1, MENU_KEY_CAPTURE},
        {CAPTURE, 0, 42, 1, MENU_KEY_CAPTURE},  // Shift: refused, the capture goes on
        {CAPTURE, 0, SCAN_ESCAPE, 1, MENU_KEY_CAPTURE},
        {CAPTURE, KEY_ENTER, SCAN_ENTER, 0, MENU_KEY_OTHER},
        {NAME, 'b', 48, 1, MENU_KEY_TEXT},
        {NAME, 'B' | SHIFT, 48, 1, MENU_KEY_TEXT},
        {NAME, KEY_BACKSPACE, 14, 1, MENU_KEY_TEXT},
        {NAME, KEY_UP, 200, 1, MENU_KEY_OTHER},
        {NAME, KEY_ENTER, SCAN_ENTER, 1, MENU_KEY_OTHER},
    };
    for (const Case& c : cases) {
        // A new menu for each case, because a key may leave text, a page or a capture behind.
        FakeMenuHost host;
        FakePainter painter;
        Menu menu{host, painter};
        host.insertRow = 3;
        if (c.setting == NAME) {
            // The table opens during the ShowPage below, so the entry has to be pending by then.
            menu.SetNameEntryPending();
        }
        menu.ShowPage(PAGE_MAIN);
        if (c.setting == PASSWORD) {
            menu.Activate(ITEM_PASSWORD);
        } else if (c.setting == CAPTURE) {
            // A capture starts by activating a controls row, and the way there leads through the
            // options page.
            menu.Activate(ITEM_OPTIONS);
            menu.Activate(ITEM_CONTROLS);
            menu.Activate(ITEM_FIRST_CONTROL);
        }
        // Preset to a use the case does not expect, so the answer shows.
        MenuKeyUse use = c.use == MENU_KEY_CAPTURE ? MENU_KEY_TEXT : MENU_KEY_CAPTURE;
        EXPECT_EQ(c.taken, menu.OnKey(c.keyChar, c.scanCode, &use)) << c.setting << " " << c.scanCode;
        EXPECT_EQ(c.use, use) << c.setting << " " << c.scanCode;
    }
}

TEST_F(MenuTest, NoNameEntryWithoutARow)
{
    host.insertRow = -1;
    menu.SetNameEntryPending();
    menu.ShowPage(PAGE_MAIN);
    EXPECT_EQ(PAGE_MAIN, menu.Page());
    EXPECT_FALSE(menu.NameEntry());
    // With no entry open Enter is not taken, so it stays available to the bindings.
    EXPECT_EQ(0, menu.OnKey(KEY_ENTER, SCAN_ENTER));
    EXPECT_TRUE(host.stored.empty());
}

TEST_F(MenuTest, CompletedGameShowsThePictureThenTheTable)
{
    host.completed = true;
    host.insertRow = 0;
    host.finalScore = 500;
    menu.SetNameEntryPending();
    menu.ShowPage(PAGE_MAIN);
    // ShowPage uses the flag up, so the picture is not shown again the next time the main page
    // opens.
    EXPECT_FALSE(host.completed);
    // Two pages are waiting at once: the table lies on top of the picture, and the picture on top
    // of the main page.
    ASSERT_EQ(PAGE_HISCORES, menu.Page());
    menu.OnKey('a', SCAN_A);
    // Enter ends the name entry; Back then uncovers the picture.
    menu.OnKey(KEY_ENTER, SCAN_ENTER);
    menu.Back();
    EXPECT_EQ(PAGE_GAME_COMPLETED, menu.Page());
    EXPECT_EQ(ITEM_BACK, menu.SelectedId());
    painter.Clear();
    menu.Render();
    EXPECT_EQ(std::vector<int>{PAGE_GAME_COMPLETED}, painter.pictures);
    Press(ACTION_FIRE);
    EXPECT_EQ(PAGE_MAIN, menu.Page());
    EXPECT_EQ(ITEM_NEW_GAME, menu.SelectedId());
    EXPECT_EQ(0, menu.StackDepth());
}

TEST_F(MenuTest, KeyCaptureSetsTheVariableAndSaves)
{
    menu.ShowPage(PAGE_MAIN);
    menu.Activate(ITEM_OPTIONS);
    menu.Activate(ITEM_CONTROLS);
    ASSERT_EQ(PAGE_CONTROLS, menu.Page());
    // The label is filled with dashes to 15 characters, so the key names line up: 5 + 10 for "go
    // up", 8 + 7 for "go right".
    EXPECT_EQ("go up----------k200", Text(19));
    EXPECT_EQ("go right-------k205", Text(22));
    EXPECT_EQ("shoot----------k57", Text(23));
    Press(ACTION_FIRE);
    EXPECT_EQ(19, menu.CaptureRow());
    EXPECT_EQ(0xFFFF0000, menu.Item(19).Colour());
    // Enter is not captured (the binding activates the row again).
    EXPECT_EQ(0, menu.OnKey(KEY_ENTER, SCAN_ENTER));
    EXPECT_EQ(19, menu.CaptureRow());
    EXPECT_EQ(1, menu.OnKey(0, SCAN_ESCAPE));
    // 0 means that no row is waiting. Escape gives up the capture without saving and stays on the
    // page.
    EXPECT_EQ(0, menu.CaptureRow());
    EXPECT_EQ(0, host.configSaved);
    EXPECT_EQ(PAGE_CONTROLS, menu.Page());

    Press(ACTION_DOWN);
    Press(ACTION_DOWN);
    Press(ACTION_FIRE);
    EXPECT_EQ(21, menu.CaptureRow());
    EXPECT_EQ(1, menu.OnKey('a', SCAN_A));
    // Row 21 is play key 21 - 19 = 2.
    EXPECT_EQ(SCAN_A, host.keys[2]);
    // A captured key is put into the bindings and saved at once, one call each.
    EXPECT_EQ(1, host.bindingsSet);
    EXPECT_EQ(1, host.configSaved);
    EXPECT_EQ(0, menu.CaptureRow());
    EXPECT_EQ("go left--------k30", Text(21));
    EXPECT_EQ(0xff00ff00, menu.Item(21).Colour());
    EXPECT_EQ(0xff707070, menu.Item(19).Colour());
}

// A key captured for one row that another row holds swaps the two rows'
// keys; Shift, Ctrl and Alt are refused and the row keeps waiting.
TEST_F(MenuTest, KeyCaptureKeepsOneKeyPerAction)
{
    const int SCAN_SPACE = 57;
    struct Case
    {
        // Row 19 asks for 57, which shoot holds, so shoot receives the old 200. Row 20 takes a
        // free key and nothing else changes. Row 21 is given the key it already has, and the set
        // stays the same.
        int row;
        int scanCode;
        std::vector<int> keys;
    } cases[] = {
        {19, SCAN_SPACE, {57, 208, 203, 205, 200}},
        {23, 203, {200, 208, 57, 205, 203}},
        {20, SCAN_A, {200, 30, 203, 205, 57}},
        {21, 203, {200, 208, 203, 205, 57}},
    };
    for (const Case& c : cases) {
        const int defaults[5] = {200, 208, 203, 205, 57};
        // Each case starts from the default keys, or the swaps of the case before would carry
        // over.
        std::copy(defaults, defaults + 5, host.keys);
        menu.ShowPage(PAGE_MAIN);
        menu.Activate(ITEM_OPTIONS);
        menu.Activate(ITEM_CONTROLS);
        // Activating is given the same row as the selection, as it would be when the player
        // presses fire on it.
        menu.SetSelection(c.row);
        menu.Activate(c.row);
        ASSERT_EQ(c.row, menu.CaptureRow());
        EXPECT_EQ(1, menu.OnKey(0, c.scanCode));
        EXPECT_EQ(0, menu.CaptureRow());
        EXPECT_EQ(c.keys, std::vector<int>(host.keys, host.keys + 5)) << c.row << " " << c.scanCode;
    }
    // The page shows the swapped keys, each on one row.
    std::copy(cases[0].keys.begin(), cases[0].keys.end(), host.keys);
    menu.UpdateControlRows();
    EXPECT_EQ("go up----------k57", Text(19));
    EXPECT_EQ("shoot----------k200", Text(23));

    // The cases above have already saved several times, so the checks below compare with these
    // counts and not with zero.
    int saved = host.configSaved, bound = host.bindingsSet;
    menu.SetSelection(22);
    menu.Activate(22);
    // These keys are reported as taken, so they do not reach the bindings, yet the row stays red
    // and keeps waiting.
    for (int modifier : {29, 42, 54, 56, 157, 184}) {
        EXPECT_EQ(1, menu.OnKey(0, modifier)) << modifier;
        EXPECT_EQ(22, menu.CaptureRow()) << modifier;
        EXPECT_EQ(0xFFFF0000, menu.Item(22).Colour()) << modifier;
    }
    EXPECT_EQ(205, host.keys[3]);
    EXPECT_EQ(saved, host.configSaved);
    EXPECT_EQ(bound, host.bindingsSet);
    EXPECT_EQ(1, menu.OnKey('a', SCAN_A));
    EXPECT_EQ(SCAN_A, host.keys[3]);
    EXPECT_EQ(0, menu.CaptureRow());
    // One save in all since the counts were taken: the refused keys caused none.
    EXPECT_EQ(saved + 1, host.configSaved);
}

// '^' would start a colour code when the entry is drawn: it is taken and
// left out, in the password field and in a hiscore name.
TEST_F(MenuTest, EntriesLeaveOutTheColourCodeCharacter)
{
    menu.ShowPage(PAGE_MAIN);
    menu.PushPage(PAGE_PASSWORD, ITEM_PASSWORD_FIELD);
    ASSERT_EQ(ITEM_PASSWORD_FIELD, menu.SelectedId());
    // Reported as taken although nothing is added, so the key does not go on to the bindings.
    EXPECT_EQ(1, menu.OnKey('^', 7));
    Type("ke^lp^");
    EXPECT_EQ("kelp", std::string(menu.Password().text()));
    EXPECT_EQ("kelp----", Text(ITEM_PASSWORD_FIELD));

    host.finalScore = 77;
    host.insertRow = 0;
    menu.SetNameEntryPending();
    menu.ShowPage(PAGE_MAIN);
    ASSERT_TRUE(menu.NameEntry());
    EXPECT_EQ(1, menu.OnKey('^' | SHIFT, 7));
    Type("Pe^arl^");
    // 5 letters and 15 dashes fill the 20 places of the name; the two left-out characters use up
    // none.
    EXPECT_EQ("Pearl---------------77", Text(24));
    menu.OnKey(KEY_ENTER, SCAN_ENTER);
    ASSERT_EQ(1u, host.stored.size());
    EXPECT_EQ("Pearl", host.stored[0].first);
}

// The notice of a game that could not start stands on the main and in-game
// pages as the second title, in red, until it is replaced.
TEST_F(MenuTest, NoticeShowsOnTheMainPages)
{
    menu.ShowPage(PAGE_MAIN);
    menu.SetNotice("Cannot load level x.xml");
    EXPECT_EQ("Cannot load level x.xml", std::string(menu.Title(1).NewText().text()));
    EXPECT_EQ(0xFFFF0000, menu.Title(1).Colour());
    menu.Activate(ITEM_OPTIONS);
    // Other pages do not show the notice, but the menu keeps it: going back brings it up again.
    EXPECT_EQ("", std::string(menu.Title(1).NewText().empty() ? "" : menu.Title(1).NewText().text()));
    menu.Back();
    EXPECT_EQ("Cannot load level x.xml", std::string(menu.Title(1).NewText().text()));
    menu.ShowPage(PAGE_IN_GAME);
    EXPECT_EQ("Cannot load level x.xml", std::string(menu.Title(1).NewText().text()));
    menu.SetNotice("");
    // A new notice reaches the page that is already open; an empty one clears the title at once.
    EXPECT_TRUE(menu.Title(1).NewText().empty());
}

TEST_F(MenuTest, HelpPagingAndBackInOneStep)
{
    menu.ShowPage(PAGE_MAIN);
    menu.SetSelection(ITEM_HELP);
    menu.Activate(ITEM_HELP);
    EXPECT_EQ(PAGE_HELP, menu.Page());
    EXPECT_EQ(0, menu.HelpPage());
    // The first help page has no "previous" item (35) and the last has no "next" (36); the pages
    // between show both.
    EXPECT_EQ((std::vector<int>{36, 37}), Visible());
    EXPECT_EQ(ITEM_HELP_NEXT, menu.SelectedId());
    EXPECT_EQ(0, menu.OnKey(0, 205));  // Right: next page, still passed on
    EXPECT_EQ(1, menu.HelpPage());
    EXPECT_EQ((std::vector<int>{36, 35, 37}), Visible());
    EXPECT_EQ(0, menu.OnKey(0, 203));  // Left: back
    EXPECT_EQ(0, menu.HelpPage());
    EXPECT_EQ((std::vector<int>{36, 37}), Visible());
    // The item is not visible on the first page, yet it can be activated directly, so the lower
    // limit has to hold in the menu itself.
    menu.Activate(ITEM_HELP_PREVIOUS);  // below 0: nothing
    EXPECT_EQ(0, menu.HelpPage());
    EXPECT_EQ(PAGE_HELP, menu.Page());
    for (int i = 0; i < 3; ++i) {
        menu.Activate(ITEM_HELP_NEXT);
    }
    EXPECT_EQ(3, menu.HelpPage());
    EXPECT_EQ((std::vector<int>{35, 37}), Visible());
    // "Next" was selected and is gone on the last page, so the selection moves to the item that
    // leaves the help.
    EXPECT_EQ(ITEM_TO_MAIN_MENU, menu.SelectedId());
    // The upper limit holds in the same way: page 3 is the last.
    menu.Activate(ITEM_HELP_NEXT);
    EXPECT_EQ(3, menu.HelpPage());
    painter.Clear();
    menu.Render();
    EXPECT_EQ(std::vector<int>{PAGE_HELP}, painter.pictures);
    EXPECT_EQ(std::vector<int>{3}, painter.helpPages);
    Press(ACTION_FIRE);
    // One step leaves the help from whichever page was reached. Turning pages must not add to the
    // stack, or this would need several steps.
    EXPECT_EQ(PAGE_MAIN, menu.Page());
    EXPECT_EQ(ITEM_HELP, menu.SelectedId());
    EXPECT_EQ(0, menu.StackDepth());
    // Reset on the way out, so the help opens at its first page the next time.
    EXPECT_EQ(0, menu.HelpPage());
    // Escape on a help page is "To Main Menu".
    menu.Activate(ITEM_HELP);
    menu.Activate(ITEM_HELP_NEXT);
    EXPECT_EQ(1, menu.OnKey(0, SCAN_ESCAPE));
    EXPECT_EQ(PAGE_MAIN, menu.Page());
}

TEST_F(MenuTest, EscapeOnEachPage)
{
    struct Case
    {
        int item;  // opened from the main page
        int page;
    } cases[] = {{ITEM_OPTIONS, PAGE_OPTIONS},
                 {ITEM_PASSWORD, PAGE_PASSWORD},
                 {ITEM_HISCORE, PAGE_HISCORES},
                 {ITEM_QUIT, PAGE_QUIT}};
    for (const Case& c : cases) {
        menu.ShowMainPage();
        // Selected before it is activated, because Back returns to the item that was selected.
        menu.SetSelection(c.item);
        menu.Activate(c.item);
        EXPECT_EQ(c.page, menu.Page());
        EXPECT_EQ(1, menu.OnKey(0, SCAN_ESCAPE));
        EXPECT_EQ(PAGE_MAIN, menu.Page()) << c.page;
        EXPECT_EQ(c.item, menu.SelectedId());
    }
    // On the main page without a running game Escape is taken but has nowhere to go.
    EXPECT_EQ(1, menu.OnKey(0, SCAN_ESCAPE));
    EXPECT_EQ(PAGE_MAIN, menu.Page());
    EXPECT_TRUE(host.posted.empty());
    host.running = true;
    // With a game running ShowMainPage opens the in-game page, and Escape there resumes the game.
    menu.ShowMainPage();
    EXPECT_EQ(1, menu.OnKey(0, SCAN_ESCAPE));
    EXPECT_EQ(1, host.Count(MSG_RESUME_GAME));
    // Quit: "No" goes back, "Yes" posts the quit.
    menu.Activate(ITEM_QUIT);
    // "No" is selected at first, so pressing fire twice by accident does not quit.
    EXPECT_EQ(ITEM_NO, menu.SelectedId());
    Press(ACTION_FIRE);
    EXPECT_EQ(PAGE_IN_GAME, menu.Page());
    menu.Activate(ITEM_QUIT);
    Press(ACTION_UP);
    Press(ACTION_FIRE);
    EXPECT_EQ(1, host.Count(MSG_QUIT));
    // Every activation clears the held menu actions.
    EXPECT_EQ(ACTION_UP, host.clearedActions[0]);
    EXPECT_EQ(ACTION_ENTER, host.clearedActions[5]);
}

TEST_F(MenuTest, ResumeGameResumesAfterEverySequence)
{
    host.running = true;
    // A password game started from the password page leaves its pair; so
    // does a completed game's picture page.
    std::vector<std::vector<int>> sequences = {
        {ITEM_PASSWORD}, {ITEM_HELP, ITEM_HELP_NEXT}, {ITEM_OPTIONS, ITEM_CONTROLS}, {ITEM_HISCORE}, {}};
    for (const std::vector<int>& sequence : sequences) {
        menu.ShowMainPage();
        for (int item : sequence) {
            menu.Activate(item);
        }
        // The game goes on (MSG_NEW_GAME or play), then Escape in play
        // brings the menu back.
        menu.ShowMainPage();
        EXPECT_EQ(PAGE_IN_GAME, menu.Page());
        EXPECT_EQ(ITEM_RESUME, menu.SelectedId());
        // Drops what the chain itself may have posted, so that exactly one resume can be counted.
        host.posted.clear();
        Press(ACTION_FIRE);
        EXPECT_EQ(1, host.Count(MSG_RESUME_GAME));
        // Resume posts a message and leaves the page alone; hiding the menu is up to the Game.
        EXPECT_EQ(PAGE_IN_GAME, menu.Page());
        // ShowPage(1) itself (the Game's MSG_SHOW_MENU) does the same.
        for (int item : sequence) {
            menu.Activate(item);
        }
        menu.ShowPage(PAGE_IN_GAME);
        // Opening the in-game page directly also has to empty the stack, or Back would lead to
        // pages of an earlier visit.
        EXPECT_EQ(0, menu.StackDepth());
    }
}

TEST_F(MenuTest, LevelScreenItems)
{
    menu.ShowPage(PAGE_LEVEL_INTRO);
    EXPECT_STREQ("Coral Gate", menu.Title(0).NewText().text());
    Press(ACTION_FIRE);
    EXPECT_EQ(1, host.Count(MSG_START_PLAY));
    menu.ShowPage(PAGE_LEVEL_COMPLETED);
    Press(ACTION_ENTER);
    // Fire does not end the screen itself. It cuts the countdown to 1 ms, so the level flow ends
    // it at its next update.
    EXPECT_EQ(1, host.countdown);
    // Put back to "not set", so the second check cannot pass on the value left by the first.
    host.countdown = -1;
    menu.ShowPage(PAGE_GAME_END);
    Press(ACTION_FIRE);
    EXPECT_EQ(1, host.countdown);
}

}  // namespace
