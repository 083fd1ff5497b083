// Shared helpers of the console tests: a console sized for a back buffer
// and its text; logs are captured with the shared LogCapture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdio.h>
#include <string>

#include "console.h"
#include "coreservices.h"
#include "logcapture.h"
#include "logfile.h"
#include "xml.h"
#include "xmlini.h"

// The text the console shows, as DumpToFile writes it.
inline std::string ConsoleText(const Console& console) { return console.GetText().text(); }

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
