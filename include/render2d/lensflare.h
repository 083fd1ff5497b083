// Lens flares: the glare of a bright light that is on screen, drawn as a
// chain of six coloured discs along the line from the light through the
// screen centre, or as one rotating sprite, optionally with a grey wash
// over the screen. Blending is additive; the depth test is off while
// drawing. Main thread only.
#pragma once

#include <stdint.h>

#include "renderdevice.h"

class QuadBatch;

// Screen position, visibility and fade of one flare source, kept by its
// owner between calls.
struct FlareState
{
    float x, y;          // back-buffer pixels
    uint8_t visible;     // the flare's square overlaps the screen
    float alpha;         // fade-in level 0..1
    uint32_t fadeStamp;  // milliseconds of the last call that found alpha at 1
    int nearScreen;      // a square four times as large overlaps the screen

    FlareState() : x(0), y(0), visible(0), alpha(0), fadeStamp(0), nearScreen(0) {}
};

// The six flare textures "data\fx\flare0.bmp" .. "flare5.bmp", -1 until
// loaded; texture i draws chain element i.
struct FlareTextures
{
    enum
    {
        COUNT = 6
    };
    TextureHandle handles[COUNT];

    FlareTextures()
    {
        for (TextureHandle& h : handles)
            h = -1;
    }
};

class LensFlares
{
public:
    enum
    {
        RESULT_NONE = 0,
        RESULT_SPRITE = 2,
        RESULT_CHAIN = 12,
        RESULT_CHAIN_AND_WASH = 14,
    };
    enum
    {
        FLAG_SPRITE = 1,  // after bits 2 and 3 are masked off
        FLAG_WASH = 8,    // chain mode only
    };
    typedef uint32_t (*Clock)();

    LensFlares();
    // clock (null: timeGetTime) stamps the fade.
    void Init(RenderDevice* device, QuadBatch* batch, Clock clock = nullptr);
    // Loads the six textures (flags 2); a file that fails leaves its handle
    // at -1 and its element draws untextured. Returns 1.
    int LoadLensFlares();
    void ReleaseLensFlares();
    // position: the light minus the eye position; sizeFactor is clamped to
    // 0.1..1. Updates state and returns a RESULT_ code. Stage 0 and 1
    // operations are left as set here; blend and depth modes are restored.
    int DrawLensFlare(FlareState& state, int flags, const Vector3& position, float sizeFactor, float brightness);

    FlareTextures m_textures;

private:
    int DrawSprite(const FlareState& state, float s, int width, int height);
    int DrawChain(FlareState& state, int flags, float s, int width, int height, float brightness);

    RenderDevice* m_device;
    QuadBatch* m_batch;
    Clock m_clock;
};
