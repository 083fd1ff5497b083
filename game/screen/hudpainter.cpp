/*
 * Paints the overlay on top of the level from a HudFrame, a snapshot of what to show. SetHudHero
 * copies the hero's part into the frame, and DrawHudFrame then picks one of two pictures: a veil
 * with an optional sliding picture while the menu amount is above zero, or else the icon, lives,
 * score and level. A covering page suppresses both. Positions are mostly in virtual coordinates
 * and are converted to screen pixels just before they enter the batch. The drawing functions push
 * depth and blend modes and pop them again, but leave the texture stages as they last set them.
 */
#include "hudpainter.h"

#include <string.h>

#include "hero.h"
#include "quadbatch.h"
#include "stringkvx.h"
#include "text.h"

namespace {

const int DEPTH_OFF = 0;
const int BLEND_ALPHA = 2;
const int BLEND_GLOW = 15;
const int STAGE_COLOUR = 1;
const int STAGE_ALPHA = 0;
// Stage presets: 0 disabled, 2 the vertex colour, 3 texture times colour.
const int PRESET_OFF = 0;
const int PRESET_DIFFUSE = 2;
const int PRESET_MODULATE = 3;
const int ICON_ALPHA_REF = 128;
const int PICTURE_ALPHA_REF = 32;
const float ICON_X = 20.0f, ICON_Y = 592.0f, ICON_SIZE = 100.0f;
const float LIVES_X = 100.0f, SCORE_X = 939.0f, BOTTOM_Y = 712.0f, LEVEL_Y = 30.0f;
const float FLASH_SPACING = 15.0f;
const int LIVES_FLASH_MS = 1000, SCORE_FLASH_MS = 500;
// The picture slides this far down into place as it fades in.
const float PICTURE_SLIDE = 96.0f;
const uint32_t VEIL_RGB = 0x00000102u;

void SetStage(RenderDevice& device, int stage, int colour, int alpha)
{
    device.SetTextureStageOp(stage, STAGE_COLOUR, colour);
    device.SetTextureStageOp(stage, STAGE_ALPHA, alpha);
}

// The corners are passed by value, so converting them in place does not touch the caller's
// numbers.
void AddVirtualRect(RenderDevice& device, QuadBatch& batch, float x0, float y0, float x1, float y1, uint32_t colour)
{
    device.VirtualToScreen(&x0, &y0);
    device.VirtualToScreen(&x1, &y1);
    batch.AddRect(x0, y0, x1, y1, colour);
}

void DrawPlayInformation(RenderDevice& device, QuadBatch& batch, HudTextOut& out, const HudFrame& frame)
{
    device.PushSetDepthMode(DEPTH_OFF);
    device.PushSetBlendMode(BLEND_ALPHA);
    SetStage(device, 0, PRESET_MODULATE, PRESET_MODULATE);
    device.SetTextureStageOp(1, STAGE_COLOUR, PRESET_OFF);
    device.SetAlphaTest(ICON_ALPHA_REF);
    if (frame.heroState != 0 && !HudIconHidden(frame.effectTimeLeft)) {
        // A missing icon unbinds stage 0: a plain white square.
        TextureHandle icon = frame.icon;
        device.SetTexture(0, &icon, -1.0f);
        AddVirtualRect(device, batch, ICON_X, ICON_Y, ICON_X + ICON_SIZE, ICON_Y + ICON_SIZE, 0xFFFFFFFFu);
    }
    char lives[32], score[32], level[32];
    HudTexts(frame.lives, frame.score, frame.level, lives, score, level);
    // The glows are drawn before the texts so that the digits end up on top of them. The text
    // length sets how many glow sprites are laid out.
    DrawHudFlash(device, batch, frame.glow, LIVES_X, BOTTOM_Y, (int)strlen(lives), FLASH_SPACING,
                 frame.livesFlashColour, frame.livesFlashStart, LIVES_FLASH_MS, frame.now);
    DrawHudFlash(device, batch, frame.glow, SCORE_X, BOTTOM_Y, (int)strlen(score), FLASH_SPACING,
                 frame.scoreFlashColour, frame.scoreFlashStart, SCORE_FLASH_MS, frame.now);
    device.SetBlendMode(BLEND_ALPHA);
    out.PrintCentred(LIVES_X, BOTTOM_Y, HUD_TEXT_COLOUR, lives, HUD_TEXT_SHADOW);
    out.PrintCentred(SCORE_X, BOTTOM_Y, HUD_TEXT_COLOUR, score, HUD_TEXT_SHADOW);
    out.PrintCentred(SCORE_X, LEVEL_Y, HUD_TEXT_COLOUR, level, HUD_TEXT_SHADOW);
    device.SetAlphaTest(0);
    device.PopBlendMode();
    device.PopDepthMode();
}

void DrawBackdrop(RenderDevice& device, QuadBatch& batch, const HudFrame& frame, float f)
{
    device.PushSetDepthMode(DEPTH_OFF);
    device.PushSetBlendMode(BLEND_ALPHA);
    SetStage(device, 0, PRESET_DIFFUSE, PRESET_DIFFUSE);
    SetStage(device, 1, PRESET_OFF, PRESET_OFF);
    Viewport viewport;
    device.GetViewport(&viewport);
    // The veil uses real viewport pixels, so it needs no conversion. Its alpha grows with f up to
    // 80 of 255: at f = 0.5 it is 40.
    batch.AddRect(0.0f, 0.0f, (float)viewport.width, (float)viewport.height, ((uint32_t)(f * 80) << 24) | VEIL_RGB);
    if (frame.menuBackground >= 0) {
        TextureHandle picture = frame.menuBackground;
        int w = 0, h = 0;
        device.GetTextureSize(&picture, &w, &h);
        // Centres the picture on a virtual width of 1024, so one 512 wide starts at 256. At f =
        // 0.25 its top is at -72, and it reaches 0 when f is 1.
        float x0 = (float)((1024 - w) / 2);
        float y0 = -(1.0f - f) * PICTURE_SLIDE;
        device.SetTexture(0, &picture, -1.0f);
        SetStage(device, 0, PRESET_MODULATE, PRESET_MODULATE);
        device.SetAlphaTest(PICTURE_ALPHA_REF);
        AddVirtualRect(device, batch, x0, y0, x0 + w, y0 + h, ((uint32_t)(f * 255) << 24) | 0x00FFFFFFu);
        device.SetAlphaTest(0);
    }
    device.PopBlendMode();
    device.PopDepthMode();
}

}  // namespace

// A null hero, or one that is not a Delver, leaves the state at 0, which keeps DrawPlayInformation
// from drawing an icon.
void SetHudHero(HudFrame& frame, const Actor* hero, const TextureHandle* icons)
{
    frame.heroState = 0;
    frame.effectTimeLeft = 0;
    frame.icon = -1;
    const Delver* delver = dynamic_cast<const Delver*>(hero);
    if (!delver)
        return;
    frame.heroState = delver->m_state;
    frame.effectTimeLeft = delver->m_stateTimer;
    // The icons array needs at least six entries, as the reborn state reads index 5. The states
    // from HERO_SPEED_UP to HERO_FAST_RELOAD must stay consecutive and in icon order, because the
    // offset from the first is the index.
    if (delver->m_state == HERO_REBORN)
        frame.icon = icons[5];
    else if (delver->m_state >= HERO_SPEED_UP && delver->m_state <= HERO_FAST_RELOAD)
        frame.icon = icons[delver->m_state - HERO_SPEED_UP];
}

void TextServiceHudOut::PrintCentred(float x, float y, uint32_t colour, const char* text, uint32_t shadow)
{
    // Without a text service the HUD still draws, just without its texts.
    if (!m_text)
        return;
    FontHandle font = -1;
    m_text->LoadFont(&font, String("Tahoma"), 20, 1, 0);
    m_text->PrintText(x, y, colour, text, 1, 1.0f, nullptr, shadow);
}

void DrawHudFrame(RenderDevice& device, QuadBatch& batch, HudTextOut& out, const HudFrame& frame)
{
    if (frame.coveringPage)
        return;
    float f = HudMenuAmount(frame.menus, frame.now);
    if (f > 0.0f)
        DrawBackdrop(device, batch, frame, f);
    else
        DrawPlayInformation(device, batch, out, frame);
}

void DrawHudFlash(RenderDevice& device, QuadBatch& batch, TextureHandle glow, float x, float y, int n, float spacing,
                  uint32_t colour, uint32_t start, int duration, uint32_t now)
{
    // A negative size is the sign that no flash is running, and it returns before any device state
    // is changed.
    float half = HudFlashHalfSize(now, start, duration);
    if (half < 0.0f)
        return;
    SetStage(device, 0, PRESET_MODULATE, PRESET_MODULATE);
    SetStage(device, 1, PRESET_OFF, PRESET_OFF);
    device.SetTexture(0, &glow, -1.0f);
    device.PushSetDepthMode(DEPTH_OFF);
    device.PushSetBlendMode(BLEND_GLOW);
    batch.Begin(QuadBatch::SCREEN_FORMAT);
    // With four sprites spaced 15 apart around x = 100, they go at 70, 85, 100 and 115.
    float x0 = x - n * spacing * 0.5f;
    for (int i = 0; i < n; ++i) {
        float cx = x0 + i * spacing, cy = y, size = half, unused = 0.0f;
        device.VirtualToScreen(&cx, &cy);
        // The size is converted as if it were an x coordinate, so it follows the horizontal scale.
        // The second value is there only because the call takes a pair.
        device.VirtualToScreen(&size, &unused);
        batch.AddSprite(cx, cy, size, colour);
    }
    // The sprites have to go out before the pops below, while the glow blend is still in force.
    batch.Flush();
    device.PopBlendMode();
    device.PopDepthMode();
}
