#include "launcher_fixture.h"

#include <windows.h>
#include <stdio.h>

#include <algorithm>

#include "enginecore.h"
#include "logfile.h"
#include "vfs.h"


D3DDISPLAYMODE Mode(unsigned w, unsigned h, unsigned hz, D3DFORMAT f)
{
    D3DDISPLAYMODE m = {w, h, hz, f};
    return m;
}

namespace {

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

void LauncherTest::SetUp()
{
    ConsoleVariable* all[] = {&engineCore.vidAdapter, &engineCore.vidWidth, &engineCore.vidHeight,
                              &engineCore.vidRefresh, &engineCore.vidBkFormat, &engineCore.vidDsFormat,
                              &engineCore.vidBehaviour, &engineCore.vidVSync};
    for (ConsoleVariable* v : all)
        v->Set(v->DefaultText());
    char temp[MAX_PATH], current[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    GetCurrentDirectoryA(sizeof current, current);
    m_previous = current;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%sbrine_launcher_%lu_%u\\", temp, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryA(name, nullptr))
        {
            m_folder = name;
            break;
        }
    }
    ASSERT_FALSE(m_folder.empty());
    ASSERT_TRUE(SetCurrentDirectoryA(m_folder.c_str()));
    RestartLog();
    InstallFakeD3D8(&setup);
}

void LauncherTest::TearDown()
{
    InstallFakeD3D8(nullptr);
    if (m_log)
        LogLines();
    VfsRemoveAllSources();
    SetCurrentDirectoryA(m_previous.c_str());
    if (!m_folder.empty())
        RemoveTree(m_folder);
}

std::vector<std::string> LauncherTest::LogLines()
{
    logFilePtr = nullptr;
    delete m_log;
    m_log = nullptr;
    std::vector<std::string> lines;
    FILE* f = fopen((m_folder + "log.txt").c_str(), "rb");
    if (!f)
        return lines;
    std::string text;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        text.append(block, n);
    fclose(f);
    size_t at = 0;
    while (at < text.size())
    {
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
