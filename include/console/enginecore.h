// The engine core object: the one static instance engineCore, built first
// during static start-up. It fills the CoreServices table, owns the Console
// and the 26 engine console variables, and registers the pack file
// "data\delver.dat". The render device and the input module receive it as
// their configuration object cfg.
//
// Start-up: the constructor fills m_services (CoreAlloc, CoreFree, the
// default assertion report on stderr, NewXmlIni, NewXmlDocument, no timer)
// and points coreServices at it, creates the Console through the table,
// registers the 26 variables and adds "data\delver.dat" (flags 3) to the
// virtual file system. The Application replaces m_services.Assert with its
// own report and stores its frame timer in m_services.m_timer. The
// destructor frees the Console and points coreServices back at the stateless
// default table, so that objects destroyed later still free their memory.
// The engine's static objects are defined together in
// engine/console/enginecore.cpp, in start-up order; later ones go there too.
#pragma once

#include "consolevar.h"
#include "coreservices.h"

class Console;
struct HWND__;

class EngineCore : public CommandHandler
{
public:
    EngineCore();
    ~EngineCore();

    void OnCommand(int id, const CommandArgs& args) override {}
    bool OnVariableChange(ConsoleVariable& variable, const CommandArgs& args) override { return false; }

    // The console's LoadConfig / SaveConfig with the same path; false when the
    // console logged a failure.
    bool LoadConfig(const String& path);
    bool SaveConfig(const String& path);

    CoreServices m_services;
    Console* consolePtr;
    HWND__* m_mainWnd;

    ConsoleVariable vidAdapter;
    ConsoleVariable vidHeight;
    ConsoleVariable vidWidth;
    ConsoleVariable vidRefresh;
    ConsoleVariable vidBkFormat;
    ConsoleVariable vidDsFormat;
    ConsoleVariable vidBehaviour;
    ConsoleVariable vidVSync;
    ConsoleVariable vidFullScreen;
    ConsoleVariable vidCompressedTextures;
    ConsoleVariable vidTexLodBias;
    ConsoleVariable debugMode;
    ConsoleVariable vidZBias;
    ConsoleVariable vidMaxLights;
    ConsoleVariable vidMaxTexSize;
    ConsoleVariable vidLowDetails;
    ConsoleVariable gammaGamma;
    ConsoleVariable gammaBrightness;
    ConsoleVariable gammaContrast;
    ConsoleVariable sndEnable;
    ConsoleVariable sndVolume;
    ConsoleVariable musEnable;
    ConsoleVariable musVolume;
    ConsoleVariable pathToResource;
    ConsoleVariable pathToSchema;
    ConsoleVariable codePageName;
};

extern EngineCore engineCore;
