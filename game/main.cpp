// The program entry point.
#include <windows.h>

#include "standingame.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    StandInGame game;
    int result = 0;
    if (game.Init(instance, LoadIcon(instance, MAKEINTRESOURCE(101)), "data\\config.cfg", nullptr, "log.txt")) {
        result = game.Run();
        game.Shutdown();
    }
    return result;
}
