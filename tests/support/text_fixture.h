// The text tests' set-up: the fake device and quad batch of Fake2dTest, a
// fresh working folder with data\fonts, and a hand-made font whose glyph
// widths are known (A 8, B 10, space 4, everything else 6 texels; all 12
// high) loaded from a cache file written by the test.
#pragma once

#include <string>

#include "render2d_fixture.h"
#include "text.h"

// The glyph table of the hand-made font on a 256 x 256 texture.
void HandMadeGlyphs(float glyphs[Font::GLYPH_COUNT][4]);
// Writes the cache file of key with the hand-made glyphs.
bool WriteHandMadeCache(const char* key, int size, int style);
std::vector<uint8_t> ReadWholeFile(const std::string& name);
bool WriteWholeFile(const std::string& name, const std::vector<uint8_t>& bytes);

class TextTest : public Fake2dTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The vertices of the last vertex-buffer lock of this frame's screen buffer.
    std::vector<ScreenVertex> LastLockedVertices();

    TextService text;
    FontHandle hand = -1;
    char previous[260] = {};
    std::string folder;
};
