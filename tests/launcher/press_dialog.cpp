// Test driver: waits for a dialog with the given caption and presses one of
// its buttons by message (a scripted key press could leave Return held).
//   press_dialog.exe CAPTION BUTTON_ID [TIMEOUT_MS]
// Exit code 0 when the button was pressed, 1 when no such dialog appeared.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: press_dialog CAPTION BUTTON_ID [TIMEOUT_MS]\n");
        return 2;
    }
    int id = atoi(argv[2]);
    DWORD timeout = argc > 3 ? (DWORD)atoi(argv[3]) : 20000;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout) {
        HWND dialog = FindWindowA("#32770", argv[1]);
        if (dialog && IsWindowVisible(dialog)) {
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
            printf("pressed %d in \"%s\"\n", id, argv[1]);
            return 0;
        }
        Sleep(50);
    }
    fprintf(stderr, "press_dialog: no dialog \"%s\" within %lu ms\n", argv[1], (unsigned long)timeout);
    return 1;
}
