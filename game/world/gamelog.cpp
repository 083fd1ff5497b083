/*
 * Formats a printf-style message and gives the finished text to the installed hook, or to the log
 * file when there is none.
 */
#include "gamelog.h"

#include <stdarg.h>

#include "formatbuffer.h"
#include "logfile.h"

namespace {

GameLogHook logHook = nullptr;

}

void SetGameLogHook(GameLogHook hook) { logHook = hook; }

void GameLog(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatBuffer line;
    line.Format(fmt, args);
    va_end(args);
    if (logHook)
        logHook(line.Text());
    else
        LogLine("%s", line.Text());
}
