/*
 * Computes the HUD's values from times and counts passed in: the menu slide, icon blinking, the
 * text lines and the flash shown when lives change. Nothing is stored between calls.
 */
#include "hud.h"

#include <stdio.h>

// Runs from 0 to 1 within 500 ms of opening and back again after the later of the two closings.
float HudMenuAmount(const HudMenuTimes& menus, uint32_t now)
{
    float f;
    if (menus.mainOpen)
        f = (float)(int32_t)(now - menus.mainOpenTime) * 0.002f;
    else if (menus.levelOpen)
        f = (float)(int32_t)(now - menus.levelOpenTime) * 0.002f;
    else {
        uint32_t closed = menus.mainCloseTime > menus.levelCloseTime ? menus.mainCloseTime : menus.levelCloseTime;
        f = 1.0f - (float)(int32_t)(now - closed) * 0.002f;
    }
    if (f < 0.0f)
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    return f;
}

int HudBlinkHalfPeriod(int timeLeft)
{
    if (timeLeft <= 0 || timeLeft >= 5000)
        return 0;
    // Blinking speeds up as time runs out: 2500 ms left gives 133, and near zero it approaches 66.
    return (int)(timeLeft * 0.0002 * 134 + 66);
}

bool HudIconHidden(int timeLeft)
{
    int p = HudBlinkHalfPeriod(timeLeft);
    return p > 0 && ((timeLeft / p) & 1) != 0;
}

// Each buffer must hold 32 characters. The level is counted from 0 and shown from 1.
void HudTexts(int lives, int score, int level, char* livesText, char* scoreText, char* levelText)
{
    snprintf(livesText, 32, "Lives: %d", lives);
    snprintf(scoreText, 32, "Score: %d", score);
    snprintf(levelText, 32, "Level: %d", level + 1);
}

uint32_t LivesFlashColour(int change) { return change <= 0 ? 0xFFFF0000u : 0xFF00FF00u; }

// Shrinks from 60 to 0 over the duration; -1 means there is nothing to draw.
float HudFlashHalfSize(uint32_t now, uint32_t start, int duration)
{
    if (duration <= 0)
        return -1.0f;
    float t = (float)(int32_t)(now - start) / (float)duration;
    if (t > 1.0f)
        return -1.0f;
    return (1.0f - t) * 60.0f;
}
