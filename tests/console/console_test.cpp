// The console's registry, the interpreter's output texts, completion, the
// built-in commands and event handling.
#include "console_fixture.h"

#include <windows.h>

#include <vector>

namespace {

// Each byte goes in as one key code. The cast to unsigned char keeps bytes above 0x7F from turning
// negative and setting the modifier bits of the int that OnKey takes.
void TypeLine(Console& console, const char* text)
{
    for (const char* p = text; *p; ++p)
        console.OnKey((unsigned char)*p);
}

// Serves as command target and as variable listener at once. ids and lines grow together, so the
// same index in both describes the same call.
struct RecordingHandler : CommandHandler
{
    void OnCommand(int id, const CommandArgs& args) override
    {
        ids.push_back(id);
        lines.push_back(args.Line());
    }
    bool OnVariableChange(ConsoleVariable& variable, const CommandArgs& args) override
    {
        // Counted before the answer is given, so refused changes are included in the total.
        ++asked;
        return allow;
    }
    std::vector<int> ids;
    std::vector<std::string> lines;
    int asked = 0;
    // A listener refuses by default; a test has to set this to true before a change goes through.
    bool allow = false;
};

class ConsoleExecute : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        console->RegisterVariable(&vidWidth);
        console->RegisterVariable(&sndVolume);
        console->RegisterVariable(&restart);
        // This is the variable of the fixture with a listener, so its changes need the handler's
        // consent while the other three are set without asking.
        console->RegisterVariable(&guarded, &handler);
    }
    ConsoleVariable vidWidth{"vidWidth", "640", CVAR_INT, CVAR_READONLY};
    ConsoleVariable sndVolume{"sndVolume", "18", CVAR_INT};
    // The registered name is "vidLater", not the member's name, and command lines must use the
    // registered one.
    ConsoleVariable restart{"vidLater", "1", CVAR_INT, CVAR_RESTART};
    ConsoleVariable guarded{"camFov", "90", CVAR_FLOAT};
    RecordingHandler handler;
};

struct ExecuteCase
{
    const char* line;
    const char* output;
};

// The rows run in order on one console, and values carry over: sndVolume goes 18, 50, 60 and then
// 0. The checks after the loop read what the last matching row left behind, so moving rows changes
// their outcome.
TEST_F(ConsoleExecute, OutputTexts)
{
    // A read-only variable answers a query and an attempted change with the same two lines. For
    // "abc" the stored text becomes a quote, a blank and a quote; the message puts its own quotes
    // around that, which gives the doubled quotes. Names are case-sensitive, and an unknown name
    // prints nothing.
    const ExecuteCase cases[] = {
        {"/vidWidth", "vidWidth is a read-only variable\n\"vidWidth\" = \"640\" default: \"640\"\n"},
        {"/vidWidth 800", "vidWidth is a read-only variable\n\"vidWidth\" = \"640\" default: \"640\"\n"},
        {"/sndVolume", "\"sndVolume\" = \"18\" default: \"18\"\n"},
        {"/sndVolume 50", "sndVolume changed to \"50\"\n"},
        {"\\sndVolume 60 extra", "sndVolume changed to \"60\"\n"},
        {"/sndVolume abc", "sndVolume changed to \"\" \"\"\n"},
        {"/vidLater 2", "vidLater will be changed on restart\n"},
        {"/nothing 5", ""},
        {"/", ""},
        {"/SndVolume 1", ""},
    };
    for (const ExecuteCase& c : cases)
        EXPECT_EQ(c.output, Run(c.line)) << c.line;
    // The refused "/vidWidth 800" must leave the number alone as well as print the refusal.
    EXPECT_EQ(640, vidWidth.GetInt());
    EXPECT_EQ(0, sndVolume.GetInt());
    EXPECT_STREQ("\" \"", sndVolume.GetString());
    // The message speaks of a restart, yet GetInt already returns the new number.
    EXPECT_EQ(2, restart.GetInt());
}

// A refused change prints the same line as a plain query, so the user sees the value that still
// holds. The counter shows that the listener is asked again on the second try.
TEST_F(ConsoleExecute, ListenerVetoShowsTheVariable)
{
    EXPECT_EQ("\"camFov\" = \"90\" default: \"90\"\n", Run("/camFov 60"));
    EXPECT_EQ(1, handler.asked);
    EXPECT_FLOAT_EQ(90.0f, guarded.GetFloat());

    handler.allow = true;
    EXPECT_EQ("camFov changed to \"60\"\n", Run("/camFov 60"));
    EXPECT_EQ(2, handler.asked);
    EXPECT_FLOAT_EQ(60.0f, guarded.GetFloat());
}

TEST_F(ConsoleExecute, ReadOnlyIsNotAskedOfTheListener)
{
    ConsoleVariable locked("lockedVar", "1", CVAR_INT, CVAR_READONLY);
    console->RegisterVariable(&locked, &handler);
    Run("/lockedVar 2");
    // The handler would refuse anyway, so an unchanged value proves little by itself. The zero
    // count is what shows that the read-only flag is tested before the listener is called.
    EXPECT_EQ(0, handler.asked);
    EXPECT_EQ(1, locked.GetInt());
}

// When a name is registered twice, the first registration keeps it: id 7 is delivered and the
// handler of id 8 hears nothing.
TEST_F(ConsoleExecute, CommandsGetIdAndArguments)
{
    RecordingHandler first, second;
    console->RegisterCommand("level", 7, &first);
    console->RegisterCommand("level", 8, &second);
    console->RegisterCommand("quit", 0, &first);
    Run("/level data\\levels\\x 2");
    ASSERT_EQ(1u, first.ids.size());
    EXPECT_EQ(7, first.ids[0]);
    // The handler receives the line without its leading slash but with the command name, and the
    // backslashes inside the argument are left as they are.
    EXPECT_EQ("level data\\levels\\x 2", first.lines[0]);
    EXPECT_TRUE(second.ids.empty());
}

// Commands and variables have separate name spaces. A line is offered to both, so one "/sndVolume
// 40" calls the handler and also sets the value.
TEST_F(ConsoleExecute, NameThatIsCommandAndVariableRunsBoth)
{
    RecordingHandler commands;
    console->RegisterCommand("sndVolume", 3, &commands);
    EXPECT_EQ("sndVolume changed to \"40\"\n", Run("/sndVolume 40"));
    ASSERT_EQ(1u, commands.ids.size());
    EXPECT_EQ(3, commands.ids[0]);
}

TEST_F(ConsoleTest, ListsAreSortedInByteOrder)
{
    ConsoleVariable b("b", "0", CVAR_INT), capB("B", "0", CVAR_INT), a("a", "0", CVAR_INT), under("_x", "0", CVAR_INT);
    console->RegisterVariable(&b);
    console->RegisterVariable(&capB);
    console->RegisterVariable(&a);
    console->RegisterVariable(&under);
    // The order follows the byte values: 'B' is 0x42, '_' is 0x5F, 'a' is 0x61 and 'b' is 0x62,
    // whatever the order of registration.
    EXPECT_EQ("B\n_x\na\nb\n", Run("/con_CVarList"));
    // con_CVarList comes before con_Clear because 'V' (0x56) is lower than 'l' (0x6C).
    EXPECT_EQ("con_CVarList\ncon_Clear\ncon_CmdList\ncon_Debug\ncon_Dump\ncon_Test\n", Run("/con_CmdList"));
    // A second Init does not list the built-in commands twice.
    console->Init(1024, 768);
    EXPECT_EQ("con_CVarList\ncon_Clear\ncon_CmdList\ncon_Debug\ncon_Dump\ncon_Test\n", Run("/con_CmdList"));
}

// Neither the same object again nor another object with the same name adds an entry. The lookup
// keeps returning the object that came first.
TEST_F(ConsoleTest, VariableIsListedOnce)
{
    ConsoleVariable key("keyUp", "200", CVAR_INT);
    ConsoleVariable sameName("keyUp", "1", CVAR_INT);
    console->RegisterVariable(&key);
    console->RegisterVariable(&key);
    console->RegisterVariable(&sameName);
    EXPECT_EQ("keyUp\n", Run("/con_CVarList"));
    EXPECT_EQ(&key, console->FindVariable("keyUp"));
}

// con_Dump wants exactly one argument, so none and two both give the usage text. The last row
// passes that test and fails on opening the file, which relies on the folder being absent from the
// working directory.
TEST_F(ConsoleTest, BuiltinCommandTexts)
{
    const ExecuteCase cases[] = {
        {"/con_Test", "Yeeeaahhh!!! It works!\n"},
        {"/con_Dump", "Usage: /con_Dump <file_name>\n"},
        {"/con_Dump a b", "Usage: /con_Dump <file_name>\n"},
        {"/con_Debug", "Usage: /con_Debug on|off\n"},
        {"/con_Debug maybe", "Usage: /con_Debug on|off\n"},
        {"/con_Debug on off", "Usage: /con_Debug on|off\n"},
        {"/con_Dump no_such_folder\\x.txt", "Failed write file no_such_folder\\x.txt\n"},
    };
    for (const ExecuteCase& c : cases)
        EXPECT_EQ(c.output, Run(c.line)) << c.line;
}

TEST_F(ConsoleTest, DebugOverlaySwitchIgnoresCase)
{
    const struct
    {
        const char* line;
        bool on;
    } cases[] = {
        {"/con_Debug ON", true}, {"/con_Debug off", false}, {"/con_Debug On", true}, {"/con_Debug OFF", false}};
    for (const auto& c : cases) {
        EXPECT_EQ("", Run(c.line));
        EXPECT_EQ(c.on, console->DebugOverlay()) << c.line;
    }
    // The last row switched the overlay off, so the row count does not depend on the switch.
    EXPECT_EQ(Console::DEBUG_ROWS, console->DebugRows());
}

TEST_F(ConsoleTest, ClearBlanksTheRing)
{
    console->Print("some text\n");
    console->Execute("/con_Clear");
    EXPECT_EQ("", ConsoleText(*console));
}

// Blanks at the end of a row are dropped, while an empty row between two texts is kept.
TEST_F(ConsoleTest, DumpWritesTheText)
{
    const char* name = "console_dump_test.txt";
    console->Print("first line   \n\nsecond\n");
    console->Execute((std::string("/con_Dump ") + name).c_str());
    // Binary mode shows the bytes as written; a carriage return added before a line feed would
    // fail the comparison.
    FILE* f = fopen(name, "rb");
    ASSERT_NE(nullptr, f);
    char buffer[256] = {};
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
    fclose(f);
    // Removed ahead of the comparisons, so a failing one leaves no file behind.
    remove(name);
    EXPECT_EQ("first line\n\nsecond\n", std::string(buffer, n));
    // The confirmation is printed after the text was written, which is why it is in the ring but
    // not in the file.
    EXPECT_NE(std::string::npos, ConsoleText(*console).find("Dumped console text to file console_dump_test.txt\n"));
}

TEST_F(ConsoleTest, DumpClearsTopBits)
{
    const char* name = "console_dump_bits.txt";
    // Clearing bit 7 turns 0xC1 into 0x41 ('A') and 0xE2 into 0x62 ('b'). The 'z' ends the hex
    // escape, as it is no hex digit.
    console->Print("\xC1\xE2z\n");
    ASSERT_TRUE(console->DumpToFile(name));
    FILE* f = fopen(name, "rb");
    ASSERT_NE(nullptr, f);
    char buffer[16] = {};
    size_t n = fread(buffer, 1, sizeof(buffer), f);
    fclose(f);
    remove(name);
    EXPECT_EQ(std::string("\x41\x62z\n"), std::string(buffer, n));
}

// Text printed before Init is dropped, not held back: the ring is still empty once the console
// leaves the disabled state.
TEST(ConsoleDisabled, PrintsNothingAndDumpsNothing)
{
    std::unique_ptr<Console> console(new Console);
    EXPECT_EQ(Console::STATE_DISABLED, console->State());
    console->Print("lost\n");
    console->Execute("/con_Test");
    EXPECT_FALSE(console->DumpToFile("console_disabled.txt"));
    // This value means that no such file exists, so the failed dump did not even create an empty
    // one.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("console_disabled.txt"));
    console->Init(640, 480);
    EXPECT_EQ(Console::STATE_CLOSED, console->State());
    EXPECT_EQ("", ConsoleText(*console));
}

// OnEvent returns 1 for an event it consumed and 0 for one it leaves to others.
TEST(ConsoleEvents, FocusKeysAndOthers)
{
    std::unique_ptr<Console> console(new Console);
    Event gained = {0, EVENT_FOCUS_GAINED, 0, 0, 0, 0};
    Event lost = {0, EVENT_FOCUS_LOST, 0, 0, 0, 0};
    // Disabled: focus events are consumed but change nothing.
    EXPECT_EQ(1, console->OnEvent(&gained));
    EXPECT_EQ(Console::STATE_DISABLED, console->State());

    console->Init(640, 480);
    EXPECT_EQ(1, console->OnEvent(&gained));
    EXPECT_EQ(Console::STATE_OPEN, console->State());
    EXPECT_EQ(1, console->OnEvent(&lost));
    EXPECT_EQ(Console::STATE_CLOSED, console->State());

    // Key down: scan code 0x1E in the top byte, 'a' with no modifiers below.
    Event down = {0, EVENT_KEY_DOWN, (intptr_t)(0x1Eu << 24 | 'a'), 0, 0, 0};
    Event up = {0, EVENT_KEY_UP, (intptr_t)(0x1Eu << 24 | 'a'), 0, 0, 0};
    EXPECT_EQ(1, console->OnEvent(&down));
    EXPECT_EQ(1, console->OnEvent(&up));
    // The release was consumed too but added no second letter. The console is closed here and
    // still takes the key.
    EXPECT_STREQ("a", console->InputLine());
    // Left Shift (0x2000) with 'A' and the scan code of the key.
    Event shifted = {0, EVENT_KEY_DOWN, (intptr_t)(0x1Eu << 24 | 0x2000 | 'A'), 0, 0, 0};
    EXPECT_EQ(1, console->OnEvent(&shifted));
    EXPECT_STREQ("aA", console->InputLine());

    // Events outside focus and keyboard are refused and must not open the console.
    for (int type : {EVENT_QUIT, EVENT_ACTIVATE, EVENT_VIDEO_MODE, EVENT_MOUSE_MOVE, EVENT_MOUSE_WHEEL, EVENT_USER}) {
        Event other = {0, type, 0, 0, 0, 0};
        EXPECT_EQ(0, console->OnEvent(&other)) << type;
    }
    EXPECT_EQ(Console::STATE_CLOSED, console->State());
}

// The names overlap on purpose: vidWidth and vidWhite share "vidW", sndVol is the start of
// sndVolume, and the command level is the start of levelName.
class ConsoleComplete : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        console->RegisterVariable(&vidWidth);
        console->RegisterVariable(&vidWhite);
        console->RegisterVariable(&snd);
        console->RegisterVariable(&sndVolume);
        console->RegisterVariable(&levelVar);
        console->RegisterCommand("level", 1, &handler);
    }
    std::string Completed(const char* typed)
    {
        // Key 2 is backspace and key 3 is completion. The loop empties the line left by the
        // previous case and ends only because every backspace moves the cursor back by one.
        while (console->Cursor() > 0)
            console->OnKey(2);
        TypeLine(*console, typed);
        console->OnKey(3);
        return console->InputLine();
    }
    ConsoleVariable vidWidth{"vidWidth", "640", CVAR_INT};
    ConsoleVariable vidWhite{"vidWhite", "0", CVAR_INT};
    ConsoleVariable snd{"sndVol", "0", CVAR_INT};
    ConsoleVariable sndVolume{"sndVolume", "0", CVAR_INT};
    ConsoleVariable levelVar{"levelName", "", CVAR_STRING};
    RecordingHandler handler;
};

TEST_F(ConsoleComplete, CompletesTheFirstWord)
{
    // A match rewrites the first word with a slash in front, keeps the arguments and adds a blank
    // at the end. Without a match, or without a word to complete, the line stays as typed and gets
    // no blank.
    const ExecuteCase cases[] = {
        {"/vidW", "/vidWhite "},  // first in list order: vidWhite < vidWidth
        {"/vidWi", "/vidWidth "},
        {"vidWi 8", "/vidWidth 8 "},
        {"\\sndVol", "/sndVol "},  // a leading backslash; sndVol sorts before sndVolume
        {"/sndVolu 1 2", "/sndVolume 1 2 "},
        {"/con_D", "/con_Debug "},
        {"/lev", "/level "},  // commands are searched first
        {"/levelN", "/levelName "},
        {"/zzz", "/zzz"},
        {"/VIDW", "/VIDW"},
        {"/", "/"},
        {"", ""},
    };
    for (const ExecuteCase& c : cases) {
        EXPECT_EQ(c.output, Completed(c.line)) << "'" << c.line << "'";
        EXPECT_EQ((int)strlen(console->InputLine()), console->Cursor());
    }
}

TEST_F(ConsoleComplete, LineThatWouldNotFitStaysAsItWas)
{
    // "/v" + 250 characters: completing "v" to "vidWhite" and adding the
    // trailing blank would pass 255 characters.
    std::string typed = "/v " + std::string(250, 'x');
    EXPECT_EQ(typed, Completed(typed.c_str()));
    // This one lands exactly on the limit: "/vidWidth " has 10 characters, and 244 more plus the
    // closing blank make 255.
    std::string fits = "/vidWi " + std::string(244, 'x');
    EXPECT_EQ("/vidWidth " + std::string(244, 'x') + " ", Completed(fits.c_str()));
}

}  // namespace
