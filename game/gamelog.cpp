/*
 * Formats a line of whatever length and passes it to the hook if one is set, otherwise to the log
 * file.
 */
#include "gamelog.h"

#include <stdarg.h>
#include <stdio.h>

#include "logfile.h"
#include "stringkvx.h"

namespace {

GameLogHook logHook = nullptr;

}

void SetGameLogHook(GameLogHook hook)
{
    logHook = hook;
}

void GameLog(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and the second pass reads the
    // original.
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    String line;
    if (length > 0) {
        line.reserve(length);
        vsnprintf(const_cast<char*>(line.c_str()), (size_t)length + 1, fmt, args);
    }
    va_end(args);
    if (logHook)
        logHook(line.text());
    else
        LogLine("%s", line.text());
}
