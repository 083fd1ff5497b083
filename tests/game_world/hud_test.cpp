/*
 * Pins the HUD's calculations to fixed numbers: menu fading, icon blinking, text formatting, and
 * the colour and size of flashes. Times are passed in as plain arguments, so the tests need
 * neither a clock nor drawing.
 */
#include "hud.h"

#include <gtest/gtest.h>

TEST(HudMenuAmount, FadesAgainstOpenAndCloseTimes)
{
    HudMenuTimes menus;
    menus.mainCloseTime = 1000;
    menus.levelCloseTime = 3000;
    // While both menus are closed the later close time counts, with a 500 ms fade: at 3250 the
    // amount is 1 - 250 / 500 = 0.5.
    EXPECT_FLOAT_EQ(1.0f, HudMenuAmount(menus, 3000));
    EXPECT_FLOAT_EQ(0.5f, HudMenuAmount(menus, 3250));
    EXPECT_FLOAT_EQ(0.0f, HudMenuAmount(menus, 3500));
    EXPECT_FLOAT_EQ(0.0f, HudMenuAmount(menus, 9000));
    menus.levelOpen = true;
    menus.levelOpenTime = 10000;
    EXPECT_FLOAT_EQ(0.2f, HudMenuAmount(menus, 10100));
    menus.mainOpen = true;
    menus.mainOpenTime = 10050;
    // With both open the later open time counts: (10100 - 10050) / 500 = 0.1.
    EXPECT_FLOAT_EQ(0.1f, HudMenuAmount(menus, 10100));
    EXPECT_FLOAT_EQ(1.0f, HudMenuAmount(menus, 20000));
    // A clock before the open time clamps to 0.
    EXPECT_FLOAT_EQ(0.0f, HudMenuAmount(menus, 10000));
}

TEST(HudIcon, BlinkHalfPeriods)
{
    EXPECT_EQ(197, HudBlinkHalfPeriod(4900));
    EXPECT_EQ(68, HudBlinkHalfPeriod(100));
    EXPECT_EQ(0, HudBlinkHalfPeriod(5000));
    EXPECT_EQ(0, HudBlinkHalfPeriod(0));
    // An icon is hidden while time / half period, cut to a whole number, is odd.
    EXPECT_FALSE(HudIconHidden(9000));
    EXPECT_FALSE(HudIconHidden(4900));  // 4900 / 197 = 24
    EXPECT_TRUE(HudIconHidden(100));    // 100 / 68 = 1
    EXPECT_FALSE(HudIconHidden(60));    // 60 / 66 = 0
}

TEST(HudTexts, Formats)
{
    char lives[32], score[32], level[32];
    // The level argument counts from 0 and is shown one higher.
    HudTexts(3, 1250, 0, lives, score, level);
    EXPECT_STREQ("Lives: 3", lives);
    EXPECT_STREQ("Score: 1250", score);
    EXPECT_STREQ("Level: 1", level);
    HudTexts(-1, 2147483647, 41, lives, score, level);
    EXPECT_STREQ("Score: 2147483647", score);
    EXPECT_STREQ("Level: 42", level);
}

TEST(HudFlash, ColoursAndExpiry)
{
    EXPECT_EQ(0xFFFF0000u, LivesFlashColour(-1));
    EXPECT_EQ(0xFFFF0000u, LivesFlashColour(0));
    EXPECT_EQ(0xFF00FF00u, LivesFlashColour(1));
    EXPECT_FLOAT_EQ(60.0f, HudFlashHalfSize(5000, 5000, 1000));
    // Halfway through the duration: 60 * (1 - 250 / 500) = 30. Only past the end does the size
    // turn negative.
    EXPECT_FLOAT_EQ(30.0f, HudFlashHalfSize(5250, 5000, 500));
    EXPECT_FLOAT_EQ(0.0f, HudFlashHalfSize(6000, 5000, 1000));
    EXPECT_LT(HudFlashHalfSize(6001, 5000, 1000), 0.0f);
    EXPECT_LT(HudFlashHalfSize(1, 0, 0), 0.0f);
}
