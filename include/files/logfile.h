// The program's text log and the process-wide current log.
//
// Every line is "HH:MM:SS " (local time, two digits each) + text + "\n",
// handed to the file in one write. The first line of a log is "Log start",
// the last "Log end". LogFile::Write may be called from several threads at
// once (main thread and input worker): calls are serialised by a critical
// section, so lines are never torn or interleaved. A log that cannot be
// created stays closed and silently skips every write; nothing is flushed
// explicitly.
#pragma once

#include "filestreamQMK.h"

class String;

struct LogTime
{
    int hour;
    int minute;
    int second;
};

// The clock that stamps log lines; null means the local time of day.
typedef LogTime (*LogClock)();

class LogFile : public FileStream
{
public:
    // An empty or null name leaves the log closed. Otherwise the file is
    // created (an old log is replaced) and "Log start" is written.
    explicit LogFile(const char* name);
    // Writes "Log end" and closes the file.
    ~LogFile() override;

    // One whole time-stamped line; nothing while the log is closed.
    void Write(const String& text);
    void Write(const char* text);
    using FileStream::Write;

    // Replaces the clock of every log (tests inject fixed times); null
    // restores the local time.
    static void SetClock(LogClock clock);

private:
    void WriteLine(const char* text);

    alignas(8) unsigned char m_lock[48];  // the CRITICAL_SECTION
};

// The current log of the process: null until the Application creates its log
// (and again after it deletes it). Tests may point it at a log of their own.
extern LogFile* logFilePtr;

// Formats one line of any length and writes it
// to the current log; does nothing while there is none.
void LogLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
