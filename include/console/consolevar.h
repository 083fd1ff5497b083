// Console variables and the command-handler interface.
//
// Every setting of the game program is a ConsoleVariable: a name, a type, a
// value text (the form it is shown and saved in), a default text (the first
// value text it held that is not empty) and flags. Readers use the parsed value
// (GetInt, GetFloat, GetBool) or, for CVAR_STRING, the value text. The
// Console lists variables but does not own them.
#pragma once

#include "stringkvx.h"

enum ConsoleVariableType
{
    CVAR_INT = 1,
    CVAR_FLOAT = 2,
    CVAR_STRING = 3,
    CVAR_BOOL = 4,
};

enum ConsoleVariableFlags
{
    CVAR_RESTART = 2,   // a console change takes effect on restart
    CVAR_READONLY = 4,  // the console refuses changes
};

class ConsoleVariable;

// The arguments of one command line: runs of non-separator characters. A
// token that opens with a double quote runs to the next double quote (or the
// end of the line); counting ignores quotes, so a quoted value with blanks
// still occupies several runs for Count and for the indexes of later tokens.
// Reading past the last token gives "". The line is a private copy.
class CommandArgs
{
public:
    explicit CommandArgs(const char* line);
    ~CommandArgs();
    CommandArgs(const CommandArgs&) = delete;
    CommandArgs& operator=(const CommandArgs&) = delete;

    // Runs of non-separator characters, at least 1; cached by the first call.
    int Count(char separator = ' ') const;
    // Token i into buffer (at most size - 1 characters, terminated).
    void GetToken(int i, char* buffer, int size, char separator = ' ') const;
    // Token i in one shared 1024-byte buffer that the next call overwrites.
    const char* Token(int i, char separator = ' ') const;
    const char* Line() const { return m_line ? m_line : ""; }

private:
    char* m_line;
    mutable int m_count;
};

// Receives console commands by id and is asked before a console change of
// a variable it listens to.
class CommandHandler
{
public:
    virtual void OnCommand(int id, const CommandArgs& args) {}
    // true lets the change proceed.
    virtual bool OnVariableChange(ConsoleVariable& variable, const CommandArgs& args) { return false; }

protected:
    ~CommandHandler() {}
};

class ConsoleVariable
{
public:
    ConsoleVariable(const char* name, const char* text, int type, int flags = 0);
    ~ConsoleVariable();
    ConsoleVariable(const ConsoleVariable&) = delete;
    ConsoleVariable& operator=(const ConsoleVariable&) = delete;

    // Parses text by type. CVAR_INT/CVAR_FLOAT: "%d"/"%f"; text that converts
    // nothing gives value 0 and the value text of a double quote, a blank and
    // a double quote; an empty (or null) text gives value 0 and "". CVAR_BOOL:
    // "%d" (0 when nothing converts), value 1 for any non-zero number, value
    // text "1" or "0". CVAR_STRING: the text itself. The first value text a
    // variable holds becomes its default text; while
    // that default is empty, each new value text replaces it.
    void Set(const char* text);

    int GetInt() const { return m_int; }
    float GetFloat() const { return m_float; }
    bool GetBool() const { return m_bool != 0; }
    // The value text; never null.
    const char* GetString() const { return m_text.text(); }
    const char* Name() const { return m_name.text(); }
    const char* DefaultText() const { return m_defaultText.text(); }
    int Type() const { return m_type; }
    int Flags() const { return m_flags; }
    CommandHandler* Listener() const { return m_listener; }
    void SetListener(CommandHandler* listener) { m_listener = listener; }

private:
    String m_defaultText;
    int m_type;
    CommandHandler* m_listener;
    union
    {
        int m_int;
        float m_float;
        unsigned char m_bool;
    };
    String m_name;
    String m_text;
    int m_flags;
};
