// Recording stand-ins of what effects draw with and play through, and an
// entity loader whose particle systems are real (default) templates.
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "effects.h"
#include "particles.h"
#include "registry.h"
#include "world_fixture.h"

// Replaces drawing, sound and entity loading with doubles that need no device. Canvas and sound
// turn calls into text lines kept in call order, so a test compares a whole sequence of strings at
// once. The loader hands the registry new default particle systems and made-up sample handles,
// while models fail to load.
class RecordingCanvas : public EffectCanvas
{
public:
    void ProjectToVirtual(const Vector3& p, float* x, float* y) override
    {
        Add("project %g,%g,%g", p.x, p.y, p.z);
        *x = projected[0];
        *y = projected[1];
    }
    void PrintText(float x, float y, float scale, uint32_t colour, uint32_t shadow, const char* text) override
    {
        Add("text '%s' at %.2f,%.2f scale=%.2f colour=%08x shadow=%08x", text, x, y, scale, colour, shadow);
    }
    void DrawParticles(PSystem& system, ParticlePool&) override
    {
        // Kept as an address so a test can tell which template was drawn; the line itself names no
        // system and the pool is ignored.
        lastSystem = &system;
        calls.push_back("particles");
    }
    void DrawGlow(const Vector3& p, float size, uint32_t colour) override
    {
        Add("glow %g,%g,%g size=%.2f colour=%08x", p.x, p.y, p.z, size, colour);
    }
    void DrawLensFlare(const Vector3& p, float strength) override
    {
        Add("flare %g,%g,%g strength=%.2f", p.x, p.y, p.z, strength);
    }

    std::vector<std::string> calls;
    // What ProjectToVirtual answers, whatever point it is given. A test sets it before drawing.
    float projected[2] = {0, 0};
    PSystem* lastSystem = nullptr;

private:
    // The format is argument 2 and the values start at 3, because the hidden this pointer counts
    // as argument 1.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        // Cuts a line that would pass 255 characters instead of writing beyond the buffer.
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        calls.push_back(line);
    }
};

class RecordingSound : public EffectSound
{
public:
    void Play(uint32_t sample, int volume) override
    {
        calls.push_back("play " + std::to_string(sample) + " volume=" + std::to_string(volume));
    }
    void Play3D(uint32_t sample, const Vector3& p, int volume) override
    {
        char line[128];
        snprintf(line, sizeof(line), "play3d %u at %g,%g,%g volume=%d", sample, p.x, p.y, p.z, volume);
        calls.push_back(line);
    }
    std::vector<std::string> calls;
};

// Templates are default PSystems (files starting "ok"); samples count up
// from 501.
class TemplateLoader : public EntityLoader
{
public:
    AnimatedModel* LoadModel(const char*, const char*, int* textureHandle) override
    {
        *textureHandle = -1;
        return nullptr;
    }
    void FreeModel(AnimatedModel*) override {}
    // Each call allocates a new system that FreePsys must delete. Another file name gives null,
    // which is how a failed load looks to the registry.
    PSystem* LoadPsys(const char* file) override { return strncmp(file, "ok", 2) == 0 ? new PSystem : nullptr; }
    void FreePsys(PSystem* system) override { delete system; }
    uint32_t SampleLoad(const void*, unsigned, int, unsigned) override { return ++nextSample; }
    bool SampleGetSetup(uint32_t, SampleSetup& setup) override
    {
        // Clears whatever the caller had in the setup, so its later changes start from defaults.
        setup = SampleSetup{};
        return true;
    }
    bool SampleSetSetup(uint32_t, const SampleSetup&) override { return true; }
    int ErrorGetCode() override { return 0; }
    void ModelMeshes(AnimatedModel*, std::vector<ModelMeshStrips>&) override {}

    uint32_t nextSample = 500;
};
