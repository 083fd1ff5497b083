// The program's filter of last resort for a crash that no report of the
// engine covers: before the Application's crash filter is installed, and
// after Application::Shutdown restored the filter that was in force before
// it (the log is closed then), in the Game's and the Application's
// destructors, the static destructors and a thread that outlived the
// shutdown. It writes one line to stderr and ends the process at once with
// exit code 3: no report, no message box, no debugger.
//
// The entry point installs it first, so that the Application's filter keeps
// it as the filter it restores at shutdown.
#pragma once

// The start of the filter's line on stderr, followed by the exception code
// and address in hexadecimal ("... exception 0xc0000005 at 0x140001234").
#define LAST_CHANCE_CRASH_LINE "crash outside the engine's crash report:"

// The exit code of a process that the filter ended.
const int LAST_CHANCE_EXIT_CODE = 3;

void InstallLastChanceFilter();
