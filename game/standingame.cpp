#include "standingame.h"

#include <inttypes.h>
#include <string.h>
#include <windows.h>

#include "enginecore.h"
#include "launcher.h"
#include "logfile.h"

namespace {

// The frame is cleared to a deep sea blue, so that a screenshot shows
// where the console is drawn over it.
const uint32_t BACKGROUND = 0xFF103050u;

// Milliseconds since process start, for the start-up time line.
uint64_t MillisecondsSinceStart()
{
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a, b;
    a.LowPart = created.dwLowDateTime;
    a.HighPart = created.dwHighDateTime;
    b.LowPart = now.dwLowDateTime;
    b.HighPart = now.dwHighDateTime;
    return b.QuadPart > a.QuadPart ? (b.QuadPart - a.QuadPart) / 10000 : 0;
}

int framesDrawn = 0;

}  // namespace

bool StandInGame::RunLauncher() { return ::RunLauncher(engineCore, GetWorkDir().c_str()); }

bool StandInGame::OnInit()
{
    AllowConsole(strstr(CommandLine().text(), "-console") != nullptr);
    return true;
}

void StandInGame::Render()
{
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, BACKGROUND);
    // The second frame begins after the first one was presented.
    if (++framesDrawn == 2)
        Logf("First frame presented %" PRIu64 " ms after process start", MillisecondsSinceStart());
}
