// The play information's numbers without a device: how far a menu page
// has faded in, when the item icon blinks, the three texts and the glow
// flashes behind them. Times are the frame timer's milliseconds.
#pragma once

#include <stdint.h>

// The menus' page timers the fade reads.
struct HudMenuTimes
{
    bool mainOpen = false;
    uint32_t mainOpenTime = 0;
    uint32_t mainCloseTime = 0;
    bool levelOpen = false;
    uint32_t levelOpenTime = 0;
    uint32_t levelCloseTime = 0;
};

// The menu amount f in 0..1: 500 ms in after a page opens (the main
// menu's first), 500 ms out after the later close.
float HudMenuAmount(const HudMenuTimes& menus, uint32_t now);

// The icon's blink half-period in ms for t ms of effect left (66..200),
// 0 when it does not blink (t <= 0 or t >= 5000).
int HudBlinkHalfPeriod(int timeLeft);
// True when the icon is hidden at this time left.
bool HudIconHidden(int timeLeft);

// The three texts, into buffers of at least 32 bytes.
void HudTexts(int lives, int score, int level, char* livesText, char* scoreText, char* levelText);

// The lives flash colour: red for a loss (change <= 0), green for a gain;
// the score flash is always green.
uint32_t LivesFlashColour(int change);
const uint32_t SCORE_FLASH_COLOUR = 0xFF00FF00u;
// The half-size of each flare at now: (1 - t) x 60 with t the elapsed
// share of duration; negative when the flash is over (t > 1) or duration
// is not positive.
float HudFlashHalfSize(uint32_t now, uint32_t start, int duration);
