/*
 * Gives each launcher test default video variables, a temporary working folder, a log inside it
 * and a fake Direct3D 8 fed from setup, and takes them down again afterwards. The log is shared
 * state: LogLines, and Logged through it, closes the log before reading the file. A test that
 * wants to log more must therefore call RestartLog first, while a repeated LogLines just reads the
 * same file again.
 */
#include "launcher_fixture.h"

#include <windows.h>
#include <stdio.h>

#include <algorithm>

#include "enginecore.h"
#include "logfile.h"
#include "tempfolder.h"
#include "vfs.h"

D3DDISPLAYMODE Mode(unsigned w, unsigned h, unsigned hz, D3DFORMAT f)
{
    D3DDISPLAYMODE m = {w, h, hz, f};
    return m;
}

void LauncherTest::SetUp()
{
    ConsoleVariable* all[] = {&engineCore.vidAdapter,   &engineCore.vidWidth,    &engineCore.vidHeight,
                              &engineCore.vidRefresh,   &engineCore.vidBkFormat, &engineCore.vidDsFormat,
                              &engineCore.vidBehaviour, &engineCore.vidVSync};
    for (ConsoleVariable* v : all)
        v->Set(v->DefaultText());
    ASSERT_TRUE(m_temp.Create("brine_launcher"));
    m_folder = m_temp.Path();
    ASSERT_TRUE(m_temp.Enter());
    RestartLog();
    InstallFakeD3D8(&setup);
}

void LauncherTest::TearDown()
{
    InstallFakeD3D8(nullptr);
    // Null when the test has already read its log or SetUp stopped early.
    if (m_log)
        LogLines();
    VfsRemoveAllSources();
    m_temp.Remove();
}

std::vector<std::string> LauncherTest::LogLines()
{
    // Cleared before the delete so that the global never points to a destroyed log.
    logFilePtr = nullptr;
    delete m_log;
    m_log = nullptr;
    std::vector<std::string> lines;
    std::string text;
    if (!ReadWholeFile(m_folder + "log.txt", text))
        return lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // "HH:MM:SS " in front of every entry; continuation lines have none.
        if (line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ')
            line = line.substr(9);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool LauncherTest::Logged(const std::string& line)
{
    std::vector<std::string> lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void LauncherTest::RestartLog()
{
    m_log = new LogFile((m_folder + "log.txt").c_str());
    logFilePtr = m_log;
}
