// The HUD on the render device: the play information (item icon, lives,
// score and level texts with their glow flares) or, while a menu page fades
// in or out, the dark veil and the sliding menu background picture. The
// numbers come from hud.h; the Game gathers a HudFrame each frame and the
// texts go out through HudTextOut, so the drawing runs headless on a fake
// device. Every state pushed here is popped before returning. Main thread
// only.
#pragma once

#include <stdint.h>

#include "hud.h"
#include "renderdevice.h"

class QuadBatch;
class TextService;

// Prints one text centred on a virtual-screen position.
class HudTextOut
{
public:
    virtual void PrintCentred(float x, float y, uint32_t colour, const char* text, uint32_t shadow) = 0;

protected:
    ~HudTextOut() {}
};

// HudTextOut through the text service in "Tahoma" 20 bold at scale 1.
class TextServiceHudOut : public HudTextOut
{
public:
    explicit TextServiceHudOut(TextService* text) : m_text(text) {}
    // Nothing without a text service.
    void PrintCentred(float x, float y, uint32_t colour, const char* text, uint32_t shadow) override;

private:
    TextService* m_text;
};

// One frame's HUD inputs. Times are the frame timer's ms.
struct HudFrame
{
    uint32_t now = 0;
    // A page that covers the whole screen (help, or the game completed page
    // while open): nothing is drawn.
    bool coveringPage = false;
    HudMenuTimes menus;
    // The hero's item-effect state (0 none, also when there is no hero),
    // the effect's time left and the icon of that state (-1: none bound).
    int heroState = 0;
    int effectTimeLeft = 0;
    TextureHandle icon = -1;
    int lives = 0, score = 0, level = 0;
    uint32_t livesFlashStart = 0, livesFlashColour = 0;
    uint32_t scoreFlashStart = 0, scoreFlashColour = 0;
    TextureHandle glow = -1;
    TextureHandle menuBackground = -1;
};

class Actor;

// Fills the hero part of frame from hero (null, or an actor that is not
// the Delver: state 0 and no icon). icons: the icon textures in the order
// speed-up, freeze, invulnerability, overwhelm, fast reload, extra life.
void SetHudHero(HudFrame& frame, const Actor* hero, const TextureHandle* icons);

const uint32_t HUD_TEXT_COLOUR = 0xFFDDFFFFu;
const uint32_t HUD_TEXT_SHADOW = 0xFF111111u;

// The whole HUD for one frame.
void DrawHudFrame(RenderDevice& device, QuadBatch& batch, HudTextOut& out, const HudFrame& frame);
// One glow flare row: n sprites spacing apart centred on (x, y) (virtual
// units), shrinking from half-size 60 to nothing over duration ms; nothing
// once the flash is over.
void DrawHudFlash(RenderDevice& device, QuadBatch& batch, TextureHandle glow, float x, float y, int n, float spacing,
                  uint32_t colour, uint32_t start, int duration, uint32_t now);
