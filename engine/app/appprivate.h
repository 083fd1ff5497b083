// What the Application's own files share: the 2-D services of the render
// layer that it holds and drives (quad batch, fonts, lens flares, console
// view), and the adapters through which they reach its buffers.
#pragma once

#include "consoleview.h"
#include "lensflare.h"
#include "particles.h"
#include "quadbatch.h"
#include "text.h"

#include <mutex>

class Application;

// The lock of the log pointer and of appPtr's readers on other threads
// (the log callbacks, the assertion hook, the crash filter); never destroyed.
std::recursive_mutex& AppLogMutex();

// The Application of appPtr, held for a report (the assertion hook, the
// crash filter) on any thread: appPtr is read and the pin counted under
// the log lock, which is let go at once, so that the report may show its
// box while the main thread goes on logging. The Application's destructor
// waits until no pin is held (a report ends the process, so that wait lasts
// as long as the report's box). Get() is null when no Application exists.
class AppReportPin
{
public:
    AppReportPin();
    ~AppReportPin();
    AppReportPin(const AppReportPin&) = delete;
    AppReportPin& operator=(const AppReportPin&) = delete;
    Application* Get() const { return m_app; }

private:
    Application* m_app;
};

// The ids of the Application's built-in console commands: Init registers
// them with the Application as handler and OnCommand answers them. A
// subclass registers its own commands with ids outside these.
enum AppCommand
{
    APP_COMMAND_QUIT = 0,        // "quit" and "exit"
    APP_COMMAND_BENCHMARK = 1,   // "benchmark"
    APP_COMMAND_VIDEO_MODE = 2,  // "videomode"
};

// Hands the quad batch the Application's dynamic buffer of this frame.
class AppQuadBuffers : public QuadBufferSource
{
public:
    explicit AppQuadBuffers(Application* app) : m_app(app) {}
    VertexBufferHandle* GetScreenQuadVB(VertexBufferHandle* out) override;
    VertexBufferHandle* GetWorldQuadVB(VertexBufferHandle* out) override;

private:
    Application* m_app;
};

// The quad batch's world-space side as the particle systems see it.
class AppParticleQuads : public WorldQuadBatch
{
public:
    explicit AppParticleQuads(QuadBatch* batch) : m_batch(batch) {}
    void Begin(int format) override;
    WorldQuadVertex* ReserveWorldQuad() override;
    void Flush() override;

private:
    QuadBatch* m_batch;
};

// The Application's 2-D state; large (the batch's vertex arrays), so it
// lives on the heap.
struct App2D
{
    explicit App2D(Application* app) : buffers(app), particles(&batch) {}

    AppQuadBuffers buffers;
    QuadBatch batch;
    TextService text;
    LensFlares flares;
    ConsoleView consoleView;
    AppParticleQuads particles;
};
