// What the native build of the controls stands in for beside the shared
// service table (tests/support/native_services.cpp): the console's registry
// and configuration file.
#include "console.h"
#include "stringkvx.h"

void Console::RegisterVariable(ConsoleVariable*, CommandHandler*) {}
void Console::UnregisterVariable(ConsoleVariable*) {}

bool Console::SaveConfig(const String&) { return false; }

// The console's virtual slots (its type information comes with them).
void Console::OnCommand(int, const CommandArgs&) {}

int Console::OnEvent(const Event*) { return 0; }
