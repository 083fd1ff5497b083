// What the native build of the controls stands in for: the engine's heap
// table and log, the console's registry and configuration file, and the C
// run-time's assertion report.
#include <stdio.h>
#include <stdlib.h>

#include "console.h"
#include "coreservices.h"
#include "stringkvx.h"

namespace {

void* NativeAlloc(unsigned size) { return malloc(size ? size : 1); }

void NativeFree(void* block) { free(block); }

CoreServices services = {NativeAlloc, NativeFree, nullptr, nullptr, nullptr, nullptr};

}  // namespace

CoreServices* coreServices = &services;

void LogLine(const char* fmt, ...) { (void)fmt; }

extern "C" void _assert(const char* expression, const char* file, int line)
{
    fprintf(stderr, "assertion %s at %s:%d\n", expression, file, line);
    abort();
}

void Console::RegisterVariable(ConsoleVariable*, CommandHandler*) {}
void Console::UnregisterVariable(ConsoleVariable*) {}

bool Console::SaveConfig(const String&) { return false; }

// The console's virtual slots (its type information comes with them).
void Console::OnCommand(int, const CommandArgs&) {}

int Console::OnEvent(const Event*) { return 0; }
