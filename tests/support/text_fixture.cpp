/*
 * Builds a font cache file from a computed glyph table and runs each text test against it in a
 * folder of its own. SetUp enters that folder, writes the cache and only then loads the font;
 * TearDown releases the fonts, goes back and deletes the folder. Tests can read locked vertices
 * back through the calls that the fake device recorded.
 */
#include "text_fixture.h"

#include <windows.h>

#include <stdio.h>

void HandMadeGlyphs(float glyphs[Font::GLYPH_COUNT][4])
{
    for (int c = 32; c < 256; ++c) {
        float* g = glyphs[c - 32];
        if (c > 126) {
            g[0] = g[1] = g[2] = g[3] = 0.0f;
            continue;
        }
        int width = c == 'A' ? 8 : c == 'B' ? 10 : c == ' ' ? 4 : 6;
        // Cells are 16 texels square, sixteen to a row: 'A' (65) has index 33, so column 1 and row
        // 2, x = 16 and y = 32, and its rectangle runs from 16/256 to 24/256 across and 32/256 to
        // 44/256 down.
        int x = ((c - 32) % 16) * 16, y = ((c - 32) / 16) * 16;
        g[0] = x / 256.0f;
        g[1] = y / 256.0f;
        g[2] = (x + width) / 256.0f;
        g[3] = (y + 12) / 256.0f;
    }
}

bool WriteWholeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(name.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadWholeFile(const std::string& name)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(name.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

bool WriteHandMadeCache(const char* key, int size, int style)
{
    static float glyphs[Font::GLYPH_COUNT][4];
    HandMadeGlyphs(glyphs);
    std::vector<uint8_t> pixels(256 * 256, 0x80);
    FontCacheImage image = {256, 256, size, style, pixels.data(), glyphs, key};
    // The path is relative and this writer makes no folders, so data\fonts must already exist in
    // the working directory.
    return WriteWholeFile(std::string("data\\fonts\\") + key, BuildFontCache(image));
}

void TextTest::SetUp()
{
    Fake2dTest::SetUp();
    char temp[MAX_PATH];
    GetCurrentDirectoryA(sizeof(previous), previous);
    GetTempPathA(MAX_PATH, temp);
    static int serial = 0;
    folder =
        std::string(temp) + "render2d_text_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    CreateDirectoryA("data", nullptr);
    CreateDirectoryA("data\\fonts", nullptr);
    text.Init(device, batch.get());
    ASSERT_TRUE(WriteHandMadeCache("hand_12_1_0", 12, 1));
    ASSERT_GE(text.LoadFont(&hand, "Hand", 12, 1, 0), 0);
    // Drops the calls recorded during set-up, so a test sees only later ones.
    fake->ClearCalls();
}

void TextTest::TearDown()
{
    text.ReleaseFonts();
    SetCurrentDirectoryA(previous);
    // The folder's files are few and known: the fonts folder's caches.
    WIN32_FIND_DATAA found;
    std::string fonts = folder + "\\data\\fonts\\";
    HANDLE h = FindFirstFileA((fonts + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do
            DeleteFileA((fonts + found.cFileName).c_str());
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    // Innermost first, as RemoveDirectoryA needs an empty folder.
    RemoveDirectoryA((folder + "\\data\\fonts").c_str());
    RemoveDirectoryA((folder + "\\data").c_str());
    RemoveDirectoryA(folder.c_str());
    Fake2dTest::TearDown();
}

std::vector<ScreenVertex> TextTest::LastLockedVertices()
{
    // Searches from the newest call back; testing before the decrement stops the loop at index 0
    // although the index is unsigned. Without a recorded lock the result is empty.
    for (size_t i = fake->calls.size(); i-- > 0;)
        if (fake->calls[i].name == "LockVB")
            return ReadScreenVertices(ScreenVB(), (int)(fake->calls[i].a / 28), (int)(fake->calls[i].b / 28));
    return std::vector<ScreenVertex>();
}
