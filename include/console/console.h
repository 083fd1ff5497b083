// The console: the registry of console commands and variables, the command
// line interpreter, the configuration file, and the screen model (a ring of
// text rows) with its one-line editor.
//
// Rules and limits:
// - Commands and variables are kept sorted by name in byte order
//   (case-sensitive); a command whose name is already listed goes after the
//   equal ones. A variable is listed at most once: registering the same
//   object or another object of a listed name again applies the pending
//   value from the configuration file but inserts nothing. The console does
//   not own its variables.
// - Every (name, value) pair read from a configuration file is kept, first
//   occurrence of a name only, so that variables registered later receive
//   their stored values.
// - The text ring is one fixed 65536-byte block of rows x columns
//   characters; printing never allocates. Until Init the console is
//   disabled and Print shows nothing. Before the first Resize the screen is
//   38 columns x 1724 rows.
// - The editor keeps 32 history slots of 256 bytes; the slot being edited is
//   always terminated at the cursor.
// - Drawing is not part of this model: a ConsoleDrawer of the renderer reads
//   the state through the accessors below; Draw hands the console to it.
// Main thread only.
#pragma once

#include "consolevar.h"
#include "event.h"
#include "stringkvx.h"

class InputModule;
class Console;

// Draws the console's screen for its state; the renderer implements it.
class ConsoleDrawer
{
public:
    virtual void DrawConsole(const Console& console) = 0;

protected:
    ~ConsoleDrawer() {}
};

class Console : public CommandHandler, public EventListener
{
public:
    enum
    {
        STATE_DISABLED = 0,
        STATE_CLOSED = 3,
        STATE_OPEN = 4,
    };
    enum
    {
        RING_SIZE = 65536,
        CELL_WIDTH = 10,
        CELL_HEIGHT = 14,
        HISTORY_LINES = 32,
        LINE_SIZE = 256,
        DEBUG_ROWS = 5,
        FALLBACK_COLUMNS = 38,
    };
    // Ids of the built-in commands, in registration order.
    enum
    {
        CMD_TEST = 0,
        CMD_CLEAR,
        CMD_DUMP,
        CMD_CVAR_LIST,
        CMD_CMD_LIST,
        CMD_DEBUG,
    };

    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The built-in commands (con_Test, con_Clear, con_Dump, con_CVarList,
    // con_CmdList, con_Debug).
    void OnCommand(int id, const CommandArgs& args) override;
    bool OnVariableChange(ConsoleVariable& variable, const CommandArgs& args) override { return false; }

    // Inserts a command entry; the name is copied. A null handler is refused.
    void RegisterCommand(const char* name, int id, CommandHandler* handler);
    // Drops every command entry of handler (a handler that goes away before
    // the console does).
    void UnregisterHandler(CommandHandler* handler);
    // Stores a non-null listener in the variable, applies a pending value of
    // the same name (also to read-only variables), and lists the variable
    // unless it or its name is listed already.
    void RegisterVariable(ConsoleVariable* variable, CommandHandler* listener = nullptr);
    // Drops the variable's entry (a variable that goes away before the
    // console does); its value stays as the pending pair of its name, which
    // later saves write and a later registration of the name takes.
    void UnregisterVariable(ConsoleVariable* variable);

    // Focus lost/gained close/open the console (not while disabled), key
    // down goes to OnKey with the KeyChar part of p1; all four key and focus
    // types are consumed, every other type is not.
    int OnEvent(const Event* e) override;

    // Registers the built-in commands (on the first call only), clears the
    // ring, sizes the screen and closes the console. Called after the device
    // exists.
    void Init(int width, int height);
    void SetInputModule(InputModule* input) { m_input = input; }
    // The drawer Draw uses (null: Draw does nothing); not owned.
    void SetDrawer(ConsoleDrawer* drawer) { m_drawer = drawer; }
    // Draws the console for the current state; once per frame, between the
    // game's drawing and the end of the scene.
    void Draw();
    InputModule* GetInputModule() const { return m_input; }

    // Runs the current input line.
    void Execute();
    // Runs one command line; its first character (the '/' or '\' that marks
    // a command) is dropped. Unknown names do nothing.
    void Execute(const char* line);
    // Completes the first word of the input line with a command name, else a
    // variable name; the line stays as it was when nothing matches or the
    // completed line would not fit in LINE_SIZE - 1 characters.
    void Complete();

    // Reads the root element "config" of an XML file (loose or from the pack)
    // into the pending pairs and the listed variables. false (one log line)
    // when the file cannot be read or has no "config" element.
    bool LoadConfig(const String& path);
    // Writes every listed variable as one attribute of "config", in list
    // order, then every pending pair that no listed variable has the name
    // of (read from the file or left by an unregistered variable) as it
    // is, through a temporary file beside path. false (one log line) when
    // the document cannot be made or written.
    bool SaveConfig(const String& path);
    // Writes the ring's text to a new file, oldest row first, leading blank
    // rows left out, trailing blanks cut, top bits cleared. false while the
    // console is disabled or when a write fails (one log line).
    bool DumpToFile(const String& name);
    // The text DumpToFile writes.
    String GetText() const;

    // Shows text on the console; nothing while disabled.
    void Print(const String& text);
    void Print(const char* text);
    // Writes text into the ring (word wrap, "\n" ends a row, "\r" makes the
    // next text replace the newest row).
    void PrintText(const char* text);
    // Sizes the screen for a back buffer; the newest rows are kept. Columns
    // are width / CELL_WIDTH - 2, at most RING_SIZE (one row at least); a
    // width that leaves less than one column gives the fallback screen.
    void Resize(int width, int height);
    // The line editor; key is a KeyChar (low byte character or special-key id,
    // high byte modifier flags).
    void OnKey(int key);

    // Lookups; null when the name is not listed.
    ConsoleVariable* FindVariable(const char* name) const;
    bool HasCommand(const char* name) const;

    // State for the renderer and for tests.
    int State() const { return m_state; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int Newest() const { return m_newest; }
    int Scroll() const { return m_scroll; }
    int Column() const { return m_column; }
    // The marker row of '^' is shown while the view is scrolled back.
    bool ScrolledBack() const { return m_scroll != m_newest; }
    // The Columns() characters (not terminated) of row index, or null when
    // the ring does not hold that row (below 0, newer than Newest() or older
    // than Rows() rows back).
    const char* RowText(int index) const;
    bool DebugOverlay() const { return m_debugOverlay; }
    int DebugRows() const { return m_debugRows; }
    // The line being typed (terminated at the cursor) and the cursor.
    const char* InputLine() const { return m_lines[m_currentLine]; }
    int Cursor() const { return m_cursor; }
    int CurrentSlot() const { return m_currentLine; }
    int BrowseSlot() const { return m_browseLine; }
    // The visible part of the input line for a row of Columns() cells: the
    // text with cursorChar at the cursor, starting at cursor - Columns() + 1
    // when the cursor would leave the row; out gets at most size - 1
    // characters and is terminated.
    void InputLineView(char cursorChar, char* out, int size) const;

private:
    struct CommandEntry;
    struct VariableEntry;
    struct PendingPair;

    void RegisterBuiltins();
    void FreeLists();
    const PendingPair* FindPending(const char* name) const;
    void AddPending(const char* name, const char* value);
    // Sets the pair of name to value, appending it when there is none.
    void KeepPending(const char* name, const char* value);
    void ExecuteVariable(const char* name, const CommandArgs& args);
    void DisplayVariable(const ConsoleVariable& variable);
    const char* CompleteName(const char* token) const;
    void CommandDump(const CommandArgs& args);
    void CommandDebug(const CommandArgs& args);

    void ClearRing(int columns, int rows);
    void NewRow();
    void HistoryUp();
    void HistoryDown();
    void Paste();
    void EnterLine();
    void OtherKey(int key);
    void SetLine(const char* text);

    CommandEntry* m_commands;
    VariableEntry* m_variables;
    PendingPair* m_pending;
    PendingPair* m_pendingLast;
    InputModule* m_input;
    ConsoleDrawer* m_drawer;
    int m_state;

    char m_ring[RING_SIZE];
    int m_columns;
    int m_rows;
    int m_newest;
    int m_column;
    int m_scroll;
    int m_width;
    int m_height;
    bool m_carriageReturn;
    bool m_debugOverlay;
    int m_debugRows;

    char m_lines[HISTORY_LINES][LINE_SIZE];
    int m_currentLine;
    int m_browseLine;
    int m_cursor;
};
