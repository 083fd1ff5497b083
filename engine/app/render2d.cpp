// The Application's 2-D services: binding the quad batch, the fonts, the
// lens flares and the console view to the device, releasing them, and the
// "benchmark" command.
#include "application.h"

#include <stddef.h>

#include "appprivate.h"
#include "benchmark.h"
#include "console.h"
#include "enginecore.h"

// The particle systems fill the batch's world vertices through their own
// declaration of the same 24-byte layout.
static_assert(sizeof(WorldQuadVertex) == sizeof(WorldVertex), "world vertex layouts agree");
static_assert(offsetof(WorldQuadVertex, colour) == offsetof(WorldVertex, colour), "world vertex layouts agree");
static_assert(offsetof(WorldQuadVertex, u) == offsetof(WorldVertex, u), "world vertex layouts agree");
static_assert(offsetof(WorldQuadVertex, v) == offsetof(WorldVertex, v), "world vertex layouts agree");

VertexBufferHandle* AppQuadBuffers::GetScreenQuadVB(VertexBufferHandle* out) { return m_app->GetScreenQuadVB(out); }

VertexBufferHandle* AppQuadBuffers::GetWorldQuadVB(VertexBufferHandle* out) { return m_app->GetWorldQuadVB(out); }

void AppParticleQuads::Begin(int format) { m_batch->Begin(format); }

WorldQuadVertex* AppParticleQuads::ReserveWorldQuad()
{
    return reinterpret_cast<WorldQuadVertex*>(m_batch->ReserveWorldQuad());
}

void AppParticleQuads::Flush() { m_batch->Flush(); }

QuadBatch* Application::Quads() const { return &m_2d->batch; }

TextService* Application::Text() const { return &m_2d->text; }

LensFlares* Application::Flares() const { return &m_2d->flares; }

WorldQuadBatch* Application::ParticleQuads() const { return &m_2d->particles; }

// Once the Direct3D device exists: every 2-D service draws on it, and the
// console draws through its view.
void Application::Bind2D()
{
    m_2d->batch.Init(m_device, &m_2d->buffers);
    m_2d->text.Init(m_device, &m_2d->batch);
    m_2d->flares.Init(m_device, &m_2d->batch);
    m_2d->consoleView.Init(m_device, &m_2d->batch, &m_2d->text);
    if (engineCore.consolePtr)
        engineCore.consolePtr->SetDrawer(&m_2d->consoleView);
}

// After the fonts and flares were released and before the device goes: the
// console outlives the Application and must not draw through it any more.
void Application::Unbind2D()
{
    if (engineCore.consolePtr)
        engineCore.consolePtr->SetDrawer(nullptr);
    m_2d->consoleView.Init(nullptr, nullptr, nullptr);
    m_2d->flares.Init(nullptr, nullptr);
    m_2d->text.Init(nullptr, nullptr);
    m_2d->batch.Init(nullptr, nullptr);
}

void Application::BenchmarkLine(const char* text, void* context)
{
    Application* app = static_cast<Application*>(context);
    if (engineCore.consolePtr)
        engineCore.consolePtr->Print(String(text) + "\n");
    app->Log(text);
}

void Application::RunBenchmarkCommand()
{
    if (!m_device)
        return;
    VertexBufferHandle worldQuads = -1;
    RunBenchmark(m_device, &m_timer, GetWorldQuadVB(&worldQuads), BenchmarkLine, this);
}
