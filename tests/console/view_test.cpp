// The console's text ring (geometry, wrapping, "\r", scrolling) and its line
// editor (history, paste, keys).
#include "console_fixture.h"

#include <windows.h>

#include <string.h>

namespace {

// Key codes sit in the low byte and modifiers in higher bits, so they are combined with a bitwise
// or: PAGE_DOWN | LSHIFT is 0x201E.
enum
{
    BACKSPACE = 2,
    TAB = 3,
    ENTER = 4,
    INSERT = 22,
    LEFT = 25,
    UP = 27,
    DOWN = 28,
    PAGE_UP = 29,
    PAGE_DOWN = 30,
    LSHIFT = 0x2000,
    RSHIFT = 0x1000,
    LCTRL = 0x8000,
    RCTRL = 0x4000,
};

void Type(Console& console, const std::string& text)
{
    for (char c : text)
        console.OnKey((unsigned char)c);
}

void Enter(Console& console, const std::string& text)
{
    Type(console, text);
    console.OnKey(ENTER);
}

// Puts text on the clipboard through a message-only window of the test's own.
bool SetClipboardText(const char* text)
{
    HWND owner = CreateWindowExA(0, "STATIC", "clip", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!owner || !OpenClipboard(owner))
        return false;
    // Emptying makes the owner window the clipboard's owner, which has to happen before data is
    // set.
    EmptyClipboard();
    size_t n = strlen(text) + 1;
    // The clipboard takes movable global memory, and the size counts the terminating zero that
    // CF_TEXT relies on.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    // After success the block belongs to the system and must not be freed here.
    bool ok = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    DestroyWindow(owner);
    return ok;
}

struct GeometryCase
{
    int width;
    int columns;
    int rows;
};

TEST(ConsoleRing, GeometryFollowsTheWidth)
{
    // The rows agree with columns = width / 10 - 2 and rows = 65536 / columns, both rounded down:
    // 640 gives 62 and 1057. Below 30 pixels no column would be left, so the 38-column fallback
    // applies. From 655390 on the columns stay at 65536.
    const GeometryCase cases[] = {
        {640, 62, 1057},
        {1024, 100, 655},
        {800, 78, 840},
        {30, 1, 65536},
        {29, 38, 1724},
        {0, 38, 1724},
        {-50, 38, 1724},
        {655389, 65536, 1},
        {655390, 65536, 1},
        {2147483647, 65536, 1},
        {-2147483647 - 1, 38, 1724},
    };
    for (const GeometryCase& c : cases) {
        std::unique_ptr<Console> console(new Console);
        console->Init(c.width, 480);
        EXPECT_EQ(c.columns, console->Columns()) << c.width;
        EXPECT_EQ(c.rows, console->Rows()) << c.width;
        // Row numbers start at 0, so a fresh ring has its newest row at the last index, with the
        // view on it.
        EXPECT_EQ(c.rows - 1, console->Newest()) << c.width;
        EXPECT_EQ(console->Newest(), console->Scroll()) << c.width;
        EXPECT_EQ(c.width, console->Width());
    }
}

// 655,389 pixels give a row as long as the ring; any wider back buffer
// keeps that one row instead of a ring of none, and printing goes on in it.
TEST(ConsoleRing, TheWidestBackBuffersKeepOneRow)
{
    for (int width : {655389, 655390, 655399, 1000000, 99999999, 2147483647}) {
        std::unique_ptr<Console> console(new Console);
        console->Init(640, 480);
        console->Print("before\n");
        console->Resize(width, 480);
        EXPECT_EQ(65536, console->Columns()) << width;
        EXPECT_EQ(1, console->Rows()) << width;
        EXPECT_EQ(0, console->Newest()) << width;
        EXPECT_EQ("before\n", ConsoleText(*console)) << width;
        console->Print("after");
        // With a single row, the next text takes the place of the old one.
        EXPECT_EQ("after\n", ConsoleText(*console)) << width;
        EXPECT_EQ(5, console->Column()) << width;
        console->Print(" and more\nnext row");
        // The line feed reuses the same row and clears it, so nothing of "after and more" remains.
        EXPECT_EQ("next row\n", ConsoleText(*console)) << width;
        console->Resize(640, 480);
        EXPECT_EQ(62, console->Columns()) << width;
        EXPECT_EQ("next row\n", ConsoleText(*console)) << width;
    }
}

// The constructor already sets up a usable ring, so calls made before Init have rows to work on.
TEST(ConsoleRing, StartsInTheFallbackGeometry)
{
    std::unique_ptr<Console> console(new Console);
    EXPECT_EQ(38, console->Columns());
    EXPECT_EQ(1724, console->Rows());
    EXPECT_EQ(1723, console->Newest());
    // Printing and editing before the first Resize touch a valid screen.
    console->PrintText("early text that wraps over a row of thirty-eight columns\n");
    console->OnKey(PAGE_DOWN);
    EXPECT_NE(nullptr, console->RowText(console->Newest()));
}

TEST(ConsoleRing, ResizeKeepsTheNewestRowsCut)
{
    std::unique_ptr<Console> console(new Console);
    console->Init(1024, 768);
    std::string wide(90, 'w');
    console->Print((wide + "\nlast\n").c_str());
    console->Resize(640, 480);
    // Rows are cut to the new width, not wrapped again: 28 of the 90 letters are lost, and
    // widening later does not bring them back.
    EXPECT_EQ(std::string(62, 'w') + "\nlast\n", ConsoleText(*console));
    EXPECT_EQ(console->Rows() - 1, console->Newest());
    console->Resize(1024, 768);
    EXPECT_EQ(std::string(62, 'w') + "\nlast\n", ConsoleText(*console));
    // The same width changes nothing but the stored size.
    console->Print("more\n");
    int newest = console->Newest();
    // 1029 pixels give 100 columns just like 1024, so the ring is not rebuilt and the newest row
    // keeps its number.
    console->Resize(1029, 700);
    EXPECT_EQ(newest, console->Newest());
    EXPECT_EQ(700, console->Height());
}

struct PrintCase
{
    const char* name;
    std::string text;
    std::string shown;
};

TEST(ConsoleRing, WrapNewLineAndCarriageReturn)
{
    // In 62 columns, 60 letters, a blank and "bbbbb" need 66, so the word moves down; 57 + 1 + 4
    // is exactly 62 and stays. A word longer than a row is split as 62 + 8. A carriage return
    // clears the current row and leaves the finished one above it.
    const PrintCase cases[] = {
        {"word moves to the next row", std::string(60, 'a') + " bbbbb", std::string(60, 'a') + "\nbbbbb\n"},
        {"word that fits exactly", std::string(57, 'a') + " bbbb", std::string(57, 'a') + " bbbb\n"},
        {"long word is split", std::string(70, 'x'), std::string(62, 'x') + "\n" + std::string(8, 'x') + "\n"},
        {"empty row between", "one\n\ntwo\n", "one\n\ntwo\n"},
        {"carriage return replaces the row", "progress 10%\rprogress 20%\n", "progress 20%\n"},
        {"carriage return after a line end", "keep\nold\rnew", "keep\nnew\n"},
        {"tab counts as separator", "a\tb", "a\tb\n"},
    };
    for (const PrintCase& c : cases) {
        std::unique_ptr<Console> console(new Console);
        console->Init(640, 480);
        console->Print(c.text.c_str());
        EXPECT_EQ(c.shown, ConsoleText(*console)) << c.name;
    }
}

// Of rows 0 to 1099 the ring keeps the last 1057, so the oldest is 1100 - 1057 = 43. The closing
// line feed has not used up a row of its own yet.
TEST(ConsoleRing, OldRowsLeaveTheRing)
{
    std::unique_ptr<Console> console(new Console);
    console->Init(640, 480);
    for (int i = 0; i < 1100; ++i)
        console->Print(String::format("row %d\n", i));
    std::string text = ConsoleText(*console);
    EXPECT_EQ(0u, text.find("row 43\n"));
    // RowText accepts the newest row and the Rows() - 1 rows before it; a number on either side of
    // that range gives null.
    EXPECT_EQ(nullptr, console->RowText(console->Newest() - console->Rows()));
    EXPECT_NE(nullptr, console->RowText(console->Newest() - console->Rows() + 1));
    EXPECT_EQ(nullptr, console->RowText(console->Newest() + 1));
}

TEST(ConsoleRing, PageUpHoldsTheViewAndShowsTheMarker)
{
    std::unique_ptr<Console> console(new Console);
    console->Init(640, 480);
    console->Print("a\nb\nc\n");
    EXPECT_FALSE(console->ScrolledBack());
    int newest = console->Newest();
    console->OnKey(PAGE_UP);
    // One press moves the view back by two rows, and later output must not drag it along.
    EXPECT_EQ(newest - 2, console->Scroll());
    EXPECT_TRUE(console->ScrolledBack());
    console->Print("d\n");
    EXPECT_EQ(newest - 2, console->Scroll());
    console->OnKey(PAGE_DOWN);
    // Printing "d" moved the newest row on, so one press is not enough to reach it.
    EXPECT_TRUE(console->ScrolledBack());
    // With Shift the view jumps straight to the newest row, and a further press does not go past
    // it.
    console->OnKey(PAGE_DOWN | LSHIFT);
    EXPECT_EQ(console->Newest(), console->Scroll());
    EXPECT_FALSE(console->ScrolledBack());
    console->OnKey(PAGE_DOWN);
    EXPECT_EQ(console->Newest(), console->Scroll());
    // Following the newest row again.
    console->Print("e\n");
    EXPECT_EQ(console->Newest(), console->Scroll());
}

// The view may go beyond the oldest row, but not without end. With the newest row at 1056 and 1057
// rows, the scroll value must end below -1 and not under -1058.
TEST(ConsoleRing, PageUpPassesTheOldestRowWithinBounds)
{
    std::unique_ptr<Console> console(new Console);
    console->Init(640, 480);
    for (int i = 0; i < 2000; ++i)
        console->OnKey(PAGE_UP);
    EXPECT_LT(console->Scroll(), console->Newest() - console->Rows());
    EXPECT_GE(console->Scroll(), console->Newest() - 2 * console->Rows());
}

// Without Init the console is disabled, and the key must leave the view on the newest row.
TEST(ConsoleRing, PageUpDoesNothingWhileDisabled)
{
    std::unique_ptr<Console> console(new Console);
    console->OnKey(PAGE_UP);
    EXPECT_EQ(console->Newest(), console->Scroll());
}

// Adds nothing to its base; it gives the editor tests a suite name of their own.
class ConsoleEditor : public ConsoleTest
{
};

TEST_F(ConsoleEditor, HistoryWalk)
{
    console->OnKey(UP);
    EXPECT_STREQ("", console->InputLine());
    Enter(*console, "one");
    Enter(*console, "two");
    Enter(*console, "three");
    // Going up past "one" reaches an empty slot, and the next press stays there. That is why a
    // single press of Down afterwards shows "one" again.
    const char* up[] = {"three", "two", "one", "", ""};
    for (const char* expected : up) {
        console->OnKey(UP);
        EXPECT_STREQ(expected, console->InputLine());
        EXPECT_EQ((int)strlen(expected), console->Cursor());
    }
    const char* down[] = {"one", "two", "three", ""};
    for (const char* expected : down) {
        console->OnKey(DOWN);
        EXPECT_STREQ(expected, console->InputLine());
    }
    // Down at the current slot does nothing.
    console->OnKey(DOWN);
    EXPECT_STREQ("", console->InputLine());
    // Back at the bottom, the browsing position and the slot being edited are the same again.
    EXPECT_EQ(console->CurrentSlot(), console->BrowseSlot());
}

// Enter echoes both lines but executes just the one with the leading slash.
TEST_F(ConsoleEditor, EnterEchoesAndExecutesCommandLines)
{
    Enter(*console, "hello there");
    Enter(*console, "/con_Test");
    EXPECT_EQ("hello there\n/con_Test\nYeeeaahhh!!! It works!\n", ConsoleText(*console));
    EXPECT_STREQ("", console->InputLine());
    EXPECT_EQ(0, console->Cursor());
}

// On an empty line both keys do nothing. Otherwise Left deletes the last character just as
// backspace does, so the cursor stays at the end of the text.
TEST_F(ConsoleEditor, BackspaceAndLeft)
{
    console->OnKey(BACKSPACE);
    console->OnKey(LEFT);
    EXPECT_STREQ("", console->InputLine());
    EXPECT_EQ(0, console->Cursor());
    Type(*console, "abc");
    console->OnKey(BACKSPACE);
    EXPECT_STREQ("ab", console->InputLine());
    console->OnKey(LEFT);
    EXPECT_STREQ("a", console->InputLine());
    EXPECT_EQ(1, console->Cursor());
}

TEST_F(ConsoleEditor, CharactersAndTheLineLimit)
{
    Type(*console, "a B~ ");
    console->OnKey('Q' | LSHIFT);
    console->OnKey('!' | RSHIFT);
    EXPECT_STREQ("a B~ Q!", console->InputLine());
    // Seven characters are already there, so 248 of the 300 fit and the rest are dropped.
    Type(*console, std::string(300, 'z'));
    EXPECT_EQ(255, console->Cursor());
    EXPECT_EQ(255u, strlen(console->InputLine()));
}

TEST_F(ConsoleEditor, UnhandledKeysAreLogged)
{
    LogCapture log("console_keys.log");
    // Codes are logged in hexadecimal with the Ctrl bits kept, so 'a' (0x61) with 0x8000 reads
    // 8061. The Shift bit is left out: Shift with backspace is logged as 2, and it does not act as
    // a backspace. Code 0 is not logged.
    const int keys[] = {0xE0, 'a' | LCTRL, BACKSPACE | LSHIFT, TAB | RCTRL, 1, 0};
    for (int key : keys)
        console->OnKey(key);
    EXPECT_EQ("console input: e0\nconsole input: 8061\nconsole input: 2\nconsole input: 4003\n"
              "console input: 1\n",
              log.ProcessLog());
    EXPECT_STREQ("", console->InputLine());
}

// The pasted text ends before the carriage return. A second paste is added at the cursor and does
// not replace the line.
TEST_F(ConsoleEditor, PasteTakesTheFirstLine)
{
    ASSERT_TRUE(SetClipboardText("first\r\nsecond"));
    console->OnKey('v' | LCTRL);
    EXPECT_STREQ("first", console->InputLine());
    console->OnKey(INSERT | LSHIFT);
    EXPECT_STREQ("firstfirst", console->InputLine());
    EXPECT_EQ(10, console->Cursor());
}

TEST_F(ConsoleEditor, PasteStaysWithinTheLine)
{
    ASSERT_TRUE(SetClipboardText("abcdefghij"));
    Type(*console, std::string(250, 'x'));
    console->OnKey('v' | RCTRL);
    // Five places are left after 250 characters, so the paste is cut there instead of being
    // refused.
    EXPECT_EQ(std::string(250, 'x') + "abcde", console->InputLine());
}

// The erased "abcdefgh" is longer than the pasted "xy", so a paste that did not end the line
// properly would echo leftover letters.
TEST_F(ConsoleEditor, PasteThenEnterEchoesOnlyTheLine)
{
    ASSERT_TRUE(SetClipboardText("xy"));
    Type(*console, "abcdefgh");
    for (int i = 0; i < 8; ++i)
        console->OnKey(BACKSPACE);
    console->OnKey('v' | LCTRL);
    console->OnKey(ENTER);
    // After a full turn of the history the reused slot starts empty too.
    for (int i = 0; i < Console::HISTORY_LINES; ++i)
        Enter(*console, "long history line");
    EXPECT_STREQ("", console->InputLine());
    console->OnKey('v' | LCTRL);
    console->OnKey(ENTER);
    std::string text = ConsoleText(*console);
    EXPECT_EQ(0u, text.find("xy\n"));
    // The text has to end with exactly "xy" and a line feed, so nothing of the earlier line in the
    // reused slot may follow it.
    EXPECT_EQ(text.size() - 3, text.rfind("xy\n"));
}

TEST_F(ConsoleEditor, InputLineViewKeepsTheCursorVisible)
{
    console->Resize(640, 480);
    char view[Console::LINE_SIZE + 2];
    console->InputLineView('_', view, sizeof(view));
    EXPECT_STREQ("_", view);
    std::string typed;
    for (int i = 0; i < 100; ++i)
        typed += (char)('a' + i % 26);
    Type(*console, typed);
    console->InputLineView(' ', view, sizeof(view));
    // 100 characters and the cursor need 101 places but the row has 62, so the first 39 are left
    // out: 61 characters and the cursor remain.
    EXPECT_EQ(typed.substr(39) + " ", view);
    EXPECT_EQ(62u, strlen(view));
}

}  // namespace
