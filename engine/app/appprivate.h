// What the Application's own files share: the 2-D services that the render
// layer's quad batch, fonts and lens flares provide to it.
#pragma once

class Console;
class RenderDevice;

// Lens-flare textures and fonts: loaded at start-up, released at shutdown.
void AppLoadLensFlares();
void AppReleaseLensFlares();
void AppReleaseFonts();
// Draws the console over the frame when it is open.
void AppDrawConsole(RenderDevice* device, Console* console);
// The renderer benchmark of the "benchmark" command.
void AppRunBenchmark();
