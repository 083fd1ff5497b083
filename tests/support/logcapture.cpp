/*
 * Captures form a stack: each new one remembers the one before it, and newest points at the top.
 * Record is static and finds its target through that pointer, dropping the line when no capture
 * lives. Captures must therefore end in the reverse order of their creation.
 */
#include "logcapture.h"

#include <stdio.h>

#include "logfile.h"
#include "stringkvx.h"
#include "tempfolder.h"

static LogCapture* newest = nullptr;

LogCapture::LogCapture(const char* processLogFile) : m_outer(newest), m_previousLog(logFilePtr)
{
    newest = this;
    if (processLogFile) {
        m_fileName = processLogFile;
        m_log.reset(new LogFile(processLogFile));
        logFilePtr = m_log.get();
    }
}

LogCapture::~LogCapture()
{
    newest = m_outer;
    if (m_log) {
        // The global pointer is put back before its log is destroyed, and the log goes before its
        // file is removed.
        logFilePtr = m_previousLog;
        m_log.reset();
        remove(m_fileName.c_str());
    }
}

void LogCapture::Record(const String& line)
{
    if (newest)
        newest->lines.push_back(line.text());
}

int LogCapture::Count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

bool LogCapture::Has(const std::string& line) const
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

std::string LogCapture::ProcessLog() const
{
    std::string all = ReadWholeFile(m_fileName), out;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(pos, end - pos);
        // The first nine characters are the time stamp; a line no longer than that is kept whole.
        if (line.size() > 9)
            line = line.substr(9);
        if (line != "Log start")
            out += line + "\n";
        pos = end + 1;
    }
    return out;
}
