// Shared helpers of the console tests: a console sized for a back buffer,
// its text, and a log captured in a file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdio.h>
#include <string>

#include "console.h"
#include "coreservices.h"
#include "logfile.h"
#include "xml.h"
#include "xmlini.h"

// The text the console shows, as DumpToFile writes it.
inline std::string ConsoleText(const Console& console)
{
    return console.GetText().text();
}

// Points the process log at a fresh file while it lives.
class CapturedLog
{
public:
    explicit CapturedLog(const char* name) : m_name(name), m_previous(logFilePtr)
    {
        m_log.reset(new LogFile(name));
        logFilePtr = m_log.get();
    }
    ~CapturedLog()
    {
        logFilePtr = m_previous;
        m_log.reset();
        remove(m_name.c_str());
    }
    // Every line's text without its time stamp, "\n"-separated; the
    // "Log start" line is left out.
    std::string Lines() const
    {
        std::string all, out;
        if (FILE* f = fopen(m_name.c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
                all.append(buffer, n);
            fclose(f);
        }
        size_t pos = 0;
        while (pos < all.size()) {
            size_t end = all.find('\n', pos);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(pos, end - pos);
            if (line.size() > 9)
                line = line.substr(9);
            if (line != "Log start")
                out += line + "\n";
            pos = end + 1;
        }
        return out;
    }

private:
    std::string m_name;
    LogFile* m_previous;
    std::unique_ptr<LogFile> m_log;
};

class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine core object installs the XML factories in a program;
        // these tests run without it.
        DefaultCoreServices()->CreateXmlDocument = NewXmlDocument;
        DefaultCoreServices()->CreateXmlIni = NewXmlIni;
        console.reset(new Console);
        console->Init(1024, 768);
    }
    // Runs one line and returns what it printed.
    std::string Run(const char* line)
    {
        console->OnCommand(Console::CMD_CLEAR, CommandArgs(""));
        console->PrintText("\n");
        std::string before = ConsoleText(*console);
        console->Execute(line);
        std::string after = ConsoleText(*console);
        return after.substr(before.size());
    }

    std::unique_ptr<Console> console;
};
