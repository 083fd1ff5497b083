// Console variables and command-line arguments.
#include "consolevar.h"

#include <stdio.h>
#include <string.h>

#include "coreservices.h"

// Stands in as the text of a number variable when non-empty input does not parse.
static const char UNPARSED_TEXT[] = "\" \"";

ConsoleVariable::ConsoleVariable(const char* name, const char* text, int type, int flags)
    : m_type(type), m_listener(nullptr), m_int(0), m_name(name), m_flags(flags)
{
    Set(text);
}

ConsoleVariable::~ConsoleVariable() {}

// Number variables keep the text as given, so "12abc" sets an integer to 12 but reads back whole.
// A boolean is reduced to "1" or "0": "2" becomes "1" and "yes" becomes "0".
void ConsoleVariable::Set(const char* text)
{
    if (!text)
        text = "";
    m_int = 0;
    switch (m_type) {
    case CVAR_INT:
    case CVAR_FLOAT: {
        int converted = (m_type == CVAR_INT) ? sscanf(text, "%d", &m_int) : sscanf(text, "%f", &m_float);
        if (!text[0]) {
            m_int = 0;
            m_text.clear();
        } else if (converted != 1) {
            m_int = 0;
            m_text = UNPARSED_TEXT;
        } else {
            m_text = text;
        }
        break;
    }
    case CVAR_BOOL: {
        int number = 0;
        if (sscanf(text, "%d", &number) != 1)
            number = 0;
        m_bool = number != 0;
        m_text = m_bool ? "1" : "0";
        break;
    }
    default: m_text = text; break;
    }
    // The first non-empty text becomes the default, normally the one passed by the constructor.
    if (m_defaultText.empty())
        m_defaultText = m_text;
}

CommandArgs::CommandArgs(const char* line) : m_line(nullptr), m_count(0)
{
    if (!line)
        line = "";
    size_t n = strlen(line);
    if (n >= 0xFFFFFFFFu)
        n = 0;
    m_line = (char*)coreServices->Alloc((unsigned)n + 1);
    if (m_line) {
        memcpy(m_line, line, n);
        m_line[n] = 0;
    }
}

CommandArgs::~CommandArgs() { coreServices->Free(m_line); }

// An m_count of 0 means not counted yet, so an empty line reports 1. The first call fixes the
// result: a later call with another separator gets the same count.
int CommandArgs::Count(char separator) const
{
    if (m_count)
        return m_count;
    int runs = 0;
    const char* p = Line();
    while (*p) {
        while (*p == separator)
            ++p;
        if (!*p)
            break;
        ++runs;
        while (*p && *p != separator)
            ++p;
    }
    m_count = runs ? runs : 1;
    return m_count;
}

// Runs are split at separators alone, and a quote matters only at the start of the run asked for.
// With a space as separator, the line say "a b" c has a b as token 1, b" as token 2 and c as token
// 3.
void CommandArgs::GetToken(int i, char* buffer, int size, char separator) const
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (i < 0)
        return;
    const char* p = Line();
    for (int run = 0;; ++run) {
        while (*p == separator)
            ++p;
        if (!*p)
            return;
        if (run == i)
            break;
        while (*p && *p != separator)
            ++p;
    }
    char end = separator;
    if (*p == '"') {
        end = '"';
        ++p;
    }
    int n = 0;
    while (p[n] && p[n] != end && n < size - 1)
        ++n;
    memcpy(buffer, p, (size_t)n);
    buffer[n] = 0;
}

// Each call overwrites the one shared buffer, so a result must be used or copied before the next
// call. Text beyond 1023 bytes is cut.
const char* CommandArgs::Token(int i, char separator) const
{
    static char shared[1024];
    GetToken(i, shared, (int)sizeof(shared), separator);
    return shared;
}
