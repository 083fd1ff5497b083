// Where the game world's log lines go. By default every line goes to the
// program's log (LogLine); a hook replaces that (tests collect the lines).
#pragma once

typedef void (*GameLogHook)(const char* line);

// Null restores the default.
void SetGameLogHook(GameLogHook hook);
// One line of any length, formatted by the engine's formatter.
void GameLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
