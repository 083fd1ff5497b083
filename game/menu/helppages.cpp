// The four help pages drawn over the help picture.
#include "menu.h"

#include <stddef.h>

// '^' and the character after it form a colour code and are not drawn, so they take no room on the
// screen.
const char* const HELP_SITE_LINE = "^3brinedelver.example";

namespace {

// The site line's centre, in the bottom-left corner beside the page's menu
// lines: centred on x 512 at y 600..700, the selected "To Main Menu" reaches
// out to about x 325 and down to y 731, and every frame draws the corner
// picture over (768, 736)-(1024, 768). A line this short, centred here, ends
// left of both (and stays below the pages' lowest texts and pictures, y 560).
const float SITE_LINE_X = 160;
const float SITE_LINE_Y = 740;

// Each entry holds x, y and the text. A label pointing at a picture has the picture's y plus half
// its size: "Oyster" stands at 300 + 120 / 2 = 360. Move a picture in PICTURES0 and its label has
// to move along.
const HelpText PAGE0[] = {
    {532, 80, "Welcome to the realm of ^3Neptune^7,"},
    {532, 110, "the god of all seas and oceans"},
    {512, 190, "^2*****"},
    {532, 220, "In the blue ocean's depth lives a cute little oyster"},
    {532, 250, "She is just crazy about collecting treasures that"},
    {532, 280, "are lying on the ocean's bottom"},
    {400, 360, "^2Oyster >>>>"},
    {512, 450, "^2*****"},
    {532, 480, "But some day the great storm rolled over the sea"},
    {532, 510, "And all the treasures of a our little oyster was scattered around"},
    {532, 540, "Can you help poor oyster collect her treasures back?"},
};

// The label follows the same rule with PICTURES1: 250 + 120 / 2 = 310.
const HelpText PAGE1[] = {
    {512, 120, "^2*****"},
    {532, 150, "Unfortunately, there are some bad news -- ^4pirates!"},
    {532, 180, "They are trying to catch little oyster , and"},
    {532, 210, "take away her treasures!"},
    {400, 310, "^4Pirate >>>>"},
    {512, 450, "^2*****"},
    {532, 480, "You should avoid these pirates at any cost!"},
    {532, 510, "And the good new is that our oyster can ^2shoot^7 these"},
    {532, 540, "evil pirates with one of her pearls!"},
};

// Three labels go with the three pictures of PICTURES2, which are 60 in size: 240 + 30 = 270, 370
// + 30 = 400 and 500 + 30 = 530.
const HelpText PAGE2[] = {
    {552, 80, "Our little oyster have a mighty friend - ^3Neptune^7 himself"},
    {552, 110, "He will try to help oyster by dropping useful items into the water"},
    {512, 190, "^2*****"},
    {532, 220, "This item gives one more life to our oyster"},
    {380, 270, "^2+Life >>>>"},
    {542, 350, "This item gives protection from the pirates for some time"},
    {380, 400, "^2Shield >>>>"},
    {542, 480, "This item freezes enemies for some time"},
    {380, 530, "^2Freeze >>>>"},
};

// The first label sits at 130 because its picture in PICTURES3 starts higher than the first one of
// PICTURES2, at 100.
const HelpText PAGE3[] = {
    {532, 80, "This item gives more pearls to shoot"},
    {380, 130, "^2Cannon >>>>"},
    {542, 220, "This item makes oyster very, very angry"},
    {380, 270, "^2Fury >>>>"},
    {542, 350, "This item teleports oyster to another part of level"},
    {380, 400, "^2Teleport >>>>"},
    {542, 480, "This item increases speed of oyster"},
    {380, 530, "^2Speed >>>>"},
};

const HelpPictureSpot PICTURES0[] = {{HELP_PICTURE_OYSTRESS, 500, 300, 120}};
const HelpPictureSpot PICTURES1[] = {{HELP_PICTURE_EVIL, 500, 250, 120}};
const HelpPictureSpot PICTURES2[] = {
    {HELP_PICTURE_EXTRA_LIFE, 480, 240, 60},
    {HELP_PICTURE_INVULNERABILITY, 480, 370, 60},
    {HELP_PICTURE_FREEZE, 480, 500, 60},
};
const HelpPictureSpot PICTURES3[] = {
    {HELP_PICTURE_FAST_RELOAD, 480, 100, 60},
    {HELP_PICTURE_OVERWHELM, 480, 240, 60},
    {HELP_PICTURE_TELEPORT, 480, 370, 60},
    {HELP_PICTURE_SPEED_UP, 480, 500, 60},
};

// The length is deduced from the array's type, so a line added to a page is counted by itself. A
// plain pointer does not compile here, which keeps a wrong count out.
template <typename T, size_t N>
int CountOf(const T (&)[N])
{
    return (int)N;
}

}  // namespace

// The result points into a constant table, so the caller never frees it. The count is written in
// every case: an unknown page gives 0 and null.
const HelpText* HelpPageTexts(int page, int* count)
{
    switch (page) {
    case 0: *count = CountOf(PAGE0); return PAGE0;
    case 1: *count = CountOf(PAGE1); return PAGE1;
    case 2: *count = CountOf(PAGE2); return PAGE2;
    case 3: *count = CountOf(PAGE3); return PAGE3;
    }
    *count = 0;
    return nullptr;
}

// The cases must keep the order of HelpPageTexts, or a page would show another page's pictures.
// Here too an unknown page sets the count to 0, so a loop over the null result does not run.
const HelpPictureSpot* HelpPagePictures(int page, int* count)
{
    switch (page) {
    case 0: *count = CountOf(PICTURES0); return PICTURES0;
    case 1: *count = CountOf(PICTURES1); return PICTURES1;
    case 2: *count = CountOf(PICTURES2); return PICTURES2;
    case 3: *count = CountOf(PICTURES3); return PICTURES3;
    }
    *count = 0;
    return nullptr;
}

// Pages count from 0 inside and from 1 on the screen: page 0 reads "Page 1".
String HelpPageNumberText(int page) { return String::format("^2Page %d/%d", page + 1, (int)HELP_PAGE_COUNT); }

void DrawHelpPageWith(HelpPainter& painter, int page)
{
    int count = 0;
    const HelpText* texts = HelpPageTexts(page, &count);
    // An unknown page draws nothing at all, not even the page number or the site line.
    if (!texts) {
        return;
    }
    // The String is a temporary that lives until the call returns, so a painter must not keep the
    // pointer.
    painter.PrintHelpText(890, 10, HelpPageNumberText(page).text(), false);
    painter.PrintHelpText(SITE_LINE_X, SITE_LINE_Y, HELP_SITE_LINE, true);
    for (int i = 0; i < count; ++i) {
        painter.PrintHelpText(texts[i].x, texts[i].y, texts[i].text, true);
    }
    // This overwrites the count of the texts, so their loop has to be finished by now.
    const HelpPictureSpot* pictures = HelpPagePictures(page, &count);
    for (int i = 0; i < count; ++i) {
        painter.DrawHelpPicture(pictures[i].picture, pictures[i].x, pictures[i].y, pictures[i].size);
    }
}
