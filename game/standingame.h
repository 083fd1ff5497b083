// The stand-in for the game until the gameplay exists: an Application that
// clears the frame and draws the console, allows the console when started
// with "-console", and quits on "quit" or when the window closes.
#pragma once

#include "application.h"

class StandInGame : public Application
{
public:
    // The launcher's dialogs before the device exists (the Game's own
    // variables join when the gameplay arrives).
    bool RunLauncher() override;
    bool OnInit() override;
    void OnShutdown() override {}
    void Render() override;
    void Update() override {}
    void OnPollInput() override {}
    int OnMessage(const Event* e) override { return 0; }
};
