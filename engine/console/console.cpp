// The console's registry of commands and variables, the command-line
// interpreter, completion, the built-in commands and event handling.
#include "console.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "consolelists.h"
#include "logfile.h"

// The index of a name is the id it is registered under, so the order must match the CMD_ constants
// that OnCommand switches on.
static const char* const BUILTIN_NAMES[] = {
    "con_Test", "con_Clear", "con_Dump", "con_CVarList", "con_CmdList", "con_Debug",
};

Console::Console()
    : m_commands(nullptr), m_variables(nullptr), m_pending(nullptr), m_pendingLast(nullptr), m_input(nullptr),
      m_drawer(nullptr), m_state(STATE_DISABLED), m_width(0), m_height(0), m_debugOverlay(false),
      m_debugRows(DEBUG_ROWS)
{
    // The integer division rounds down, so columns times rows cannot exceed RING_SIZE.
    ClearRing(FALLBACK_COLUMNS, RING_SIZE / FALLBACK_COLUMNS);
    memset(m_lines, 0, sizeof(m_lines));
    m_currentLine = 0;
    m_browseLine = 0;
    m_cursor = 0;
}

Console::~Console() { FreeLists(); }

// Draws nothing while no drawer is set, as after Application::Unbind2D.
void Console::Draw()
{
    if (m_drawer)
        m_drawer->DrawConsole(*this);
}

// Deletes the list entries only: the handlers and variables they point to belong to their owners.
void Console::FreeLists()
{
    while (m_commands) {
        CommandEntry* next = m_commands->next;
        delete m_commands;
        m_commands = next;
    }
    while (m_variables) {
        VariableEntry* next = m_variables->next;
        delete m_variables;
        m_variables = next;
    }
    while (m_pending) {
        PendingPair* next = m_pending->next;
        delete m_pending;
        m_pending = next;
    }
    // Must not keep pointing at a deleted pair, because AddPending would link the next one behind
    // it.
    m_pendingLast = nullptr;
}

void Console::RegisterCommand(const char* name, int id, CommandHandler* handler)
{
    if (!handler)
        return;
    CommandEntry* entry = new (std::nothrow) CommandEntry{String(name), id, handler, nullptr};
    if (!entry) {
        LogLine("Console::RegisterCommand out of memory for %s", name ? name : "");
        return;
    }
    // Walking a pointer to the link makes insertion at the head no special case. The list stays in
    // CompareText order, and an equal name goes behind the earlier one, so Execute, which stops at
    // its first match, still calls the earlier handler.
    CommandEntry** link = &m_commands;
    while (*link && CompareText((*link)->name.c_str(), name) <= 0)
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
}

// Removes every command of the handler. It has to run before the handler is destroyed, since
// Execute calls through the stored pointer.
void Console::UnregisterHandler(CommandHandler* handler)
{
    CommandEntry** link = &m_commands;
    while (*link) {
        CommandEntry* entry = *link;
        if (entry->handler == handler) {
            *link = entry->next;
            delete entry;
        } else {
            link = &entry->next;
        }
    }
}

void Console::RegisterVariable(ConsoleVariable* variable, CommandHandler* listener)
{
    if (!variable)
        return;
    if (listener)
        variable->SetListener(listener);
    // A value kept from before, by AddPending or by UnregisterVariable, replaces the variable's
    // present one. The pair stays in the pending list.
    if (const PendingPair* pair = FindPending(variable->Name()))
        variable->Set(pair->value.text());

    VariableEntry** link = &m_variables;
    while (*link) {
        int order = CompareText((*link)->variable->Name(), variable->Name());
        if (order == 0) {
            if ((*link)->variable != variable)
                LogLine("Console::RegisterVariable: %s is already registered", variable->Name());
            return;
        }
        // The list is sorted, so the first greater name ends the search for a duplicate and marks
        // the place to insert.
        if (order > 0)
            break;
        link = &(*link)->next;
    }
    VariableEntry* entry = new (std::nothrow) VariableEntry{variable, *link};
    if (!entry) {
        LogLine("Console::RegisterVariable out of memory for %s", variable->Name());
        return;
    }
    *link = entry;
}

// Reads the variable's name and value, so the variable must still be alive here. Only the list
// entry is deleted.
void Console::UnregisterVariable(ConsoleVariable* variable)
{
    VariableEntry** link = &m_variables;
    while (*link) {
        VariableEntry* entry = *link;
        if (entry->variable == variable) {
            // Its value waits for a later save or registration.
            KeepPending(variable->Name(), variable->GetString());
            *link = entry->next;
            delete entry;
        } else {
            link = &entry->next;
        }
    }
}

ConsoleVariable* Console::FindVariable(const char* name) const
{
    for (VariableEntry* v = m_variables; v; v = v->next)
        if (CompareText(v->variable->Name(), name) == 0)
            return v->variable;
    return nullptr;
}

bool Console::HasCommand(const char* name) const
{
    for (CommandEntry* c = m_commands; c; c = c->next)
        if (c->name == name)
            return true;
    return false;
}

const Console::PendingPair* Console::FindPending(const char* name) const
{
    for (PendingPair* p = m_pending; p; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}

// Overwrites a waiting value, where AddPending leaves it alone: with "a" pending as 1,
// KeepPending("a", "2") makes it 2, but AddPending("a", "2") keeps 1.
void Console::KeepPending(const char* name, const char* value)
{
    for (PendingPair* p = m_pending; p; p = p->next) {
        if (p->name == name) {
            p->value = value;
            return;
        }
    }
    AddPending(name, value);
}

void Console::AddPending(const char* name, const char* value)
{
    if (FindPending(name))
        return;
    PendingPair* pair = new (std::nothrow) PendingPair{String(name), String(value), nullptr};
    if (!pair) {
        LogLine("Console::LoadConfig out of memory for %s", name);
        return;
    }
    // The tail pointer appends without a walk and keeps the pairs in the order they were added.
    if (m_pendingLast)
        m_pendingLast->next = pair;
    else
        m_pending = pair;
    m_pendingLast = pair;
}

// Returns 1 for an event the console has taken and 0 for one it ignores. Focus events open and
// close the console, but cannot wake it from STATE_DISABLED; only Init does that.
int Console::OnEvent(const Event* e)
{
    switch (e->type) {
    case EVENT_FOCUS_LOST:
        if (m_state != STATE_DISABLED)
            m_state = STATE_CLOSED;
        return 1;
    case EVENT_FOCUS_GAINED:
        if (m_state != STATE_DISABLED)
            m_state = STATE_OPEN;
        return 1;
    case EVENT_KEY_DOWN:
        // p1 carries the scan code in its top byte; the editor takes the KeyChar.
        OnKey((int)(e->p1 & 0xFFFF));
        return 1;
    case EVENT_KEY_UP: return 1;
    default: return 0;
    }
}

void Console::RegisterBuiltins()
{
    for (int id = 0; id < (int)(sizeof(BUILTIN_NAMES) / sizeof(BUILTIN_NAMES[0])); ++id)
        RegisterCommand(BUILTIN_NAMES[id], id, this);
}

void Console::Init(int width, int height)
{
    // Only the first Init registers the built-ins; a repeated call would otherwise list each of
    // them twice.
    if (m_state == STATE_DISABLED)
        RegisterBuiltins();
    ClearRing(m_columns, m_rows);
    Resize(width, height);
    m_state = STATE_CLOSED;
}

void Console::Print(const String& text) { Print(text.text()); }

// Text printed before Init is dropped, because the state is still STATE_DISABLED.
void Console::Print(const char* text)
{
    if (m_state != STATE_DISABLED && text)
        PrintText(text);
}

void Console::Execute() { Execute(InputLine()); }

void Console::Execute(const char* line)
{
    if (!line || !line[0])
        return;
    // The first character is skipped whatever it is. "/con_Dump log.txt" gives token 0 "con_Dump"
    // and token 1 "log.txt", so handlers find their first argument at index 1.
    CommandArgs args(line + 1);
    String name(args.Token(0));
    for (CommandEntry* c = m_commands; c; c = c->next) {
        if (c->name == name) {
            c->handler->OnCommand(c->id, args);
            break;
        }
    }
    // Runs even after a command was found, so a variable of the same name is shown or set as well.
    ExecuteVariable(name.text(), args);
}

// Shows or sets the variable of the line; a line without a value shows it.
void Console::ExecuteVariable(const char* name, const CommandArgs& args)
{
    ConsoleVariable* variable = FindVariable(name);
    if (!variable)
        return;
    // The order of the tests matters: a read-only variable never reaches its listener, and the
    // listener is asked before Set, even when the line carries no value. "/name 5" has two tokens
    // and sets the variable; "/name" has one and falls through to the display.
    if (variable->Flags() & CVAR_READONLY) {
        Print(String::format("%s is a read-only variable\n", variable->Name()));
    } else if (variable->Listener() && !variable->Listener()->OnVariableChange(*variable, args)) {
        // vetoed: only the display follows
    } else if (args.Count() > 1) {
        variable->Set(args.Token(1));
        if (variable->Flags() & CVAR_RESTART)
            Print(String::format("%s will be changed on restart\n", variable->Name()));
        else
            Print(String::format("%s changed to \"%s\"\n", variable->Name(), variable->GetString()));
        return;
    }
    DisplayVariable(*variable);
}

void Console::DisplayVariable(const ConsoleVariable& variable)
{
    Print(String::format("\"%s\" = \"%s\" default: \"%s\"\n", variable.Name(), variable.GetString(),
                         variable.DefaultText()));
}

namespace {
// The first name equal to the token, else the first that begins with it.
struct NameMatch
{
    const char* token;
    size_t length;
    const char* exact;
    const char* prefix;

    // An exact match ends the search, while a prefix match can still be beaten by a later exact
    // one. Among several prefix matches the earliest in the list stays.
    void Consider(const char* candidate)
    {
        if (exact)
            return;
        if (strcmp(candidate, token) == 0)
            exact = candidate;
        else if (!prefix && strncmp(candidate, token, length) == 0)
            prefix = candidate;
    }
    const char* Result() const { return exact ? exact : prefix; }
};
}  // namespace

// Commands are searched before variables; an empty token finds nothing.
const char* Console::CompleteName(const char* token) const
{
    if (!token[0])
        return nullptr;
    NameMatch commands = {token, strlen(token), nullptr, nullptr};
    for (CommandEntry* c = m_commands; c; c = c->next)
        commands.Consider(c->name.text());
    // A command that merely begins with the token therefore wins over a variable that equals it.
    if (commands.Result())
        return commands.Result();
    NameMatch variables = {token, strlen(token), nullptr, nullptr};
    for (VariableEntry* v = m_variables; v; v = v->next)
        variables.Consider(v->variable->Name());
    return variables.Result();
}

// Replaces the first word of the input by the completed name and keeps the other arguments, joined
// by single spaces. The leading slash is optional in the input but always written back, since
// Execute drops the first character.
void Console::Complete()
{
    const char* line = InputLine();
    if (line[0] == '/' || line[0] == '\\')
        ++line;
    CommandArgs args(line);
    const char* name = CompleteName(args.Token(0));
    if (!name)
        return;
    char rebuilt[LINE_SIZE];
    int length = snprintf(rebuilt, sizeof(rebuilt), "/%s", name);
    // snprintf returns the length it needed, not what it wrote, so length can pass LINE_SIZE.
    // Testing it before each call keeps the remaining size from wrapping round, and the last test
    // detects the cut.
    for (int i = 1; i < args.Count() && length < LINE_SIZE; ++i)
        length += snprintf(rebuilt + length, sizeof(rebuilt) - (size_t)length, " %s", args.Token(i));
    if (length < LINE_SIZE)
        length += snprintf(rebuilt + length, sizeof(rebuilt) - (size_t)length, " ");
    // A completed line that would not fit leaves the input as it was.
    if (length >= LINE_SIZE)
        return;
    SetLine(rebuilt);
}

void Console::OnCommand(int id, const CommandArgs& args)
{
    switch (id) {
    case CMD_TEST: Print("Yeeeaahhh!!! It works!\n"); break;
    case CMD_CLEAR: memset(m_ring, ' ', sizeof(m_ring)); break;
    case CMD_DUMP: CommandDump(args); break;
    case CMD_CVAR_LIST:
        for (VariableEntry* v = m_variables; v; v = v->next)
            Print(String::format("%s\n", v->variable->Name()));
        break;
    case CMD_CMD_LIST:
        for (CommandEntry* c = m_commands; c; c = c->next)
            Print(String::format("%s\n", c->name.text()));
        break;
    case CMD_DEBUG: CommandDebug(args); break;
    default: break;
    }
}

void Console::CommandDump(const CommandArgs& args)
{
    // The count includes the command's own name, so 2 means exactly one argument.
    if (args.Count() != 2) {
        Print("Usage: /con_Dump <file_name>\n");
        return;
    }
    String file(args.Token(1));
    if (DumpToFile(file))
        Print("Dumped console text to file " + file + "\n");
    else
        Print("Failed write file " + file + "\n");
}

// Accepts "on" and "off" in either case; anything else, including a missing or an extra argument,
// leaves the overlay as it was and prints the usage.
void Console::CommandDebug(const CommandArgs& args)
{
    if (args.Count() == 2) {
        const char* word = args.Token(1);
        if (_stricmp(word, "on") == 0) {
            m_debugOverlay = true;
            return;
        }
        if (_stricmp(word, "off") == 0) {
            m_debugOverlay = false;
            return;
        }
    }
    Print("Usage: /con_Debug on|off\n");
}
