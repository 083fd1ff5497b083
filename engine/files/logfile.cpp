// LogFile: time-stamped lines, one write per line, serialised across threads.
#include "logfile.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "coreservices.h"
#include "formatbuffer.h"
#include "kvxassert.h"
#include "stringkvx.h"

// Each log call becomes one complete line, built in a private buffer and then written by a single
// FileStream::Write under m_lock, so lines from several threads do not mix. Both Write overloads
// go through WriteLine, which does nothing while no file is open. LogLine formats its arguments
// and sends them to the log in logFilePtr, if there is one.
static_assert(sizeof(CRITICAL_SECTION) <= 48, "LogFile::m_lock holds a CRITICAL_SECTION");

LogFile* logFilePtr = nullptr;

static LogClock logClock = nullptr;

static LogTime LocalClock()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LogTime{now.wHour, now.wMinute, now.wSecond};
}

void LogFile::SetClock(LogClock clock) { logClock = clock; }

LogFile::LogFile(const char* name)
{
    // The lock is set up before the early return because the destructor deletes it even when no
    // file was opened.
    InitializeCriticalSection((CRITICAL_SECTION*)m_lock);
    if (!name || !name[0])
        return;
    if (Open(name, OPEN_WRITE))
        WriteLine("Log start");
}

LogFile::~LogFile()
{
    // The last line needs both the file and the lock, so it comes before Close and
    // DeleteCriticalSection.
    WriteLine("Log end");
    if (IsOpen())
        Close();
    if (logFilePtr == this)
        logFilePtr = nullptr;
    DeleteCriticalSection((CRITICAL_SECTION*)m_lock);
}

void LogFile::Write(const String& text) { WriteLine(text.text()); }

void LogFile::Write(const char* text) { WriteLine(text ? text : ""); }

void LogFile::WriteLine(const char* text)
{
    if (!IsOpen())
        return;
    KVX_ASSERT(OPEN_WRITE == m_openFlags);
    LogTime t = logClock ? logClock() : LocalClock();
    size_t length = strlen(text);
    // Keeps length + 16 within 32 bits.
    if (length > 0xFFFFFF00u)
        return;
    // The 16 bytes cover a stamp of at most 14 characters and the newline. "12:05:09 " takes 9.
    // Texts of up to 496 characters fit in local and need no allocation.
    unsigned size = (unsigned)length + 16;
    char local[512];
    char* line = size <= sizeof local ? local : (char*)coreServices->Alloc(size);
    if (!line)
        return;
    int stamp = snprintf(line, 16, "%02d:%02d:%02d ", t.hour, t.minute, t.second);
    // A stamp that failed or came out too long is dropped, and the text then starts the line.
    if (stamp < 0 || stamp >= 15)
        stamp = 0;
    memcpy(line + stamp, text, length);
    line[stamp + length] = '\n';
    EnterCriticalSection((CRITICAL_SECTION*)m_lock);
    FileStream::Write(line, (unsigned)(stamp + length + 1));
    LeaveCriticalSection((CRITICAL_SECTION*)m_lock);
    if (line != local)
        coreServices->Free(line);
}

void LogLine(const char* fmt, ...)
{
    LogFile* log = logFilePtr;
    if (!log)
        return;
    FormatBuffer text;
    va_list args;
    va_start(args, fmt);
    bool formatted = text.Format(fmt, args);
    va_end(args);
    if (formatted)
        log->Write(text.Text());
}
