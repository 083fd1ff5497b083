// Sends the C run time's standard error (a stand-in's log lines) into a
// file while the capture lives; Text() ends the capture and returns what
// arrived. Windows C run time only (the test programs under Wine).
#pragma once

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "tempfolder.h"

class StderrCapture
{
public:
    explicit StderrCapture(const std::string& path) : m_path(path)
    {
        fflush(stderr);
        m_saved = _dup(2);
        int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            _dup2(fd, 2);
            _close(fd);
        }
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::string Text()
    {
        Restore();
        return ReadWholeFile(m_path);
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        fflush(stderr);
        _dup2(m_saved, 2);
        _close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};
