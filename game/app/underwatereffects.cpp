// The underwater atmosphere of the Game: its textures, the bubble sound
// and the drawing of the god rays and the bubble column.
#include <stdlib.h>

#include "filestreamQMK.h"
#include "game.h"
#include "gamesound.h"
#include "music.h"
#include "underwaterdraw.h"

namespace {

const char* const CAUSTICS_TEXTURE = "data\\textures\\caustics\\caustics.shader";
const char* const BUBBLE_TEXTURE = "data\\fx\\bubbles.dds";
const char* const BUBBLES_SOUND = "data\\sounds\\bubbles4.ogg";
const int TEXTURE_FLAGS = 2;
// At most two playbacks at once; flags 68 hold looping (4).
const int BUBBLES_MAX_PLAYBACKS = 2;
const uint32_t BUBBLES_FLAGS = 68;

}  // namespace

void Game::InitUnderwaterEffects()
{
    LoadBubblesSound();
    BuildAntourage();
    m_godraysTexture = LoadPicture(m_godraysTex);
    m_causticsTexture = LoadPicture(String(CAUSTICS_TEXTURE));
}

void Game::ReleaseUnderwaterEffects()
{
    FreeBubblesSound();
    ReleaseAntourage();
    if (m_device) {
        // The bubble texture lives for the run: it goes here too, so that
        // nothing stays referenced at shutdown.
        for (TextureHandle* texture : {&m_godraysTexture, &m_causticsTexture, &m_bubbleTexture})
            if (*texture >= 0)
                m_device->ReleaseTexture(texture);
    }
    m_godraysTexture = m_causticsTexture = m_bubbleTexture = -1;
}

void Game::ResetUnderwaterEffects()
{
    if (!IsUnderwaterLevel())
        return;
    Music().SetAmbientSample(m_bubblesSample);
    BuildAntourage();
}

int Game::LoadBubblesSound()
{
    FileStream file;
    if (!file.Open(BUBBLES_SOUND, OPEN_READ))
        return 1;
    unsigned length = file.MemorySize();
    void* bytes = malloc(length ? length : 1);
    if (!bytes)
        return 1;
    unsigned read = file.Read(bytes, length);
    file.Close();
    uint32_t sample = read == length ? GameSound::SampleLoad(bytes, length, BUBBLES_MAX_PLAYBACKS, BUBBLES_FLAGS) : 0;
    free(bytes);
    m_bubblesSample = sample;
    if (!sample)
        Log("Cannot load bubbles4.ogg");
    return 1;
}

void Game::FreeBubblesSound()
{
    if (m_bubblesSample) {
        GameSound::SampleFree(m_bubblesSample);
        // The ambient loop may be the bubbles: it does not outlive them.
        if (Music().AmbientSample() == m_bubblesSample)
            Music().SetAmbientSample(0);
    }
    m_bubblesSample = 0;
}

void Game::DrawGodRays()
{
    RenderDevice* device = Device();
    if (device && Quads() && IsUnderwaterLevel())
        DrawGodRayShafts(*device, *Quads(), m_godraysTexture, GetTimer()->Now());
}

void Game::DrawBubbles()
{
    RenderDevice* device = Device();
    if (!device || !Quads())
        return;
    if (m_bubbleTexture < 0 && !m_bubbleTextureTried) {
        m_bubbleTextureTried = true;
        m_bubbleTexture = LoadPicture(String(BUBBLE_TEXTURE));
    }
    DrawBubbleColumn(*device, *Quads(), m_bubbleTexture, GetTimer()->Now());
}
