// The program entry point.
#include <windows.h>

#include "game.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    Game game;
    int result = 0;
    if (game.Init(instance, LoadIcon(instance, MAKEINTRESOURCE(101)), "data\\config.cfg", nullptr, "log.txt")) {
        result = game.Run();
        game.Shutdown();
    }
    return result;
}
