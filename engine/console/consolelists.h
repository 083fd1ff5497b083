// The console's list nodes, private to the console's sources.
#pragma once

#include "console.h"

struct Console::CommandEntry
{
    String name;
    int id;
    CommandHandler* handler;
    CommandEntry* next;
};

struct Console::VariableEntry
{
    ConsoleVariable* variable;
    VariableEntry* next;
};

struct Console::PendingPair
{
    String name;
    String value;
    PendingPair* next;
};
