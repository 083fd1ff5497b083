// The program entry point.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "game.h"
#include "lastchancefilter.h"

namespace {

// BRINE_REPORTS=stderr sends the run time's reports (a failed assertion)
// to stderr instead of a message box: for runs that nobody watches, such as
// tests, where a box would wait for ever.
void RouteReports()
{
    const char* where = getenv("BRINE_REPORTS");
    if (where && strcmp(where, "stderr") == 0)
        _set_error_mode(_OUT_TO_STDERR);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    // First, so that the Application's crash filter keeps it as the filter
    // it restores at shutdown: a crash after the log closed (the Game's and
    // the Application's destructors, the static destructors) ends the
    // program with exit code 3 and a line on stderr, never unseen.
    InstallLastChanceFilter();
    RouteReports();
    Game game;
    if (!game.Init(instance, LoadIcon(instance, MAKEINTRESOURCE(101)), "data\\config.cfg", nullptr, "log.txt"))
        return game.StartExitCode();
    int result = game.Run();
    game.Shutdown();
    return result;
}
