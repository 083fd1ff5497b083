// The engine core object: the one static instance engineCore, built first
// during static start-up. It fills the CoreServices table, owns the Console
// and the 26 engine console variables, and registers the pack file
// "data\delver.dat". The render device and the input module receive it as
// their configuration object cfg.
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

    // The console's LoadConfig / SaveConfig with the same path.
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
