// Bitmap fonts and text drawing.
//
// A Font is made once per face, size, style and character set: GDI draws the
// printable ASCII characters white on black into a memory bitmap, the bitmap
// becomes a texture, and each character's rectangle in it goes into a glyph
// table. The result is cached in ".\data\fonts\" + key (the folder is not
// created), so later runs read the cache file instead of asking GDI again.
//
// Rules:
// - Every text operation draws with the current font, the one the last
//   successful LoadFont returned; callers call LoadFont just before drawing.
// - The print operations (PrintText, PrintTextPixels) know "^" + one
//   character as a colour code, draw a drop shadow and can centre.
// - The text-box operations (DrawTextBox, DrawTextClipped, WrapText,
//   MeasureTextBox) know "@" + eight hex digits as an ARGB colour code,
//   clip to the box's clip rectangle and wrap at its width; "|" forces a
//   new line.
// - Glyph quads go through the QuadBatch; text of any length costs one
//   flush per call. Positions of the text-box operations are virtual-screen
//   units (1024 x 768), those of PrintTextPixels back-buffer pixels.
// Main thread only.
#pragma once

#include <stdint.h>

#include <vector>

#include "containers.h"
#include "rect.h"
#include "renderdevice.h"
#include "stringkvx.h"

class QuadBatch;

// Identifies a Font: its place in the font list; negative: the current font.
typedef int FontHandle;

struct Font
{
    enum
    {
        FIRST_CODE = 32,
        GLYPH_COUNT = 224,  // codes 32..255
    };
    String key;
    TextureHandle texture;
    int size;
    int style;  // bit 0 bold, bit 1 italic
    int textureWidth;
    int textureHeight;
    // left u, top v, right u, bottom v of code c at c - 32; codes 127..255
    // are empty.
    float glyphs[GLYPH_COUNT][4];
};

// The text box: box rectangle (the width is the wrap width) and clip
// rectangle, virtual-screen units; the GUI passes its draw context's
// placement and clip rectangles.
struct TextBox
{
    Rect box;
    Rect clip;
};

struct TextLine
{
    String text;
    float x, y;
};

// The low 16 bits of Crc16 from 0xFFFF over the key; 0 for an empty key.
uint16_t FontKeyHash(const String& key);

// The font cache file: the parts a reader checks and the bytes a writer puts.
struct FontCacheImage
{
    int width, height, size, style;
    const uint8_t* pixels;  // width x height intensity bytes
    const void* glyphs;     // Font::GLYPH_COUNT x 4 floats, possibly unaligned
    const char* key;
};

// Checks a whole cache file (length, both CRC-32s, the stored key against
// expectedKey) and points image into bytes; false when any check fails.
bool ParseFontCache(const uint8_t* bytes, uint64_t length, const char* expectedKey, FontCacheImage* image);
// The bytes of a cache file for image.
std::vector<uint8_t> BuildFontCache(const FontCacheImage& image);

class TextService
{
public:
    // Glyph colours of "^" + digit 0..7 (below clamps to 0, above to 7).
    static const uint32_t CARET_COLOURS[8];

    TextService();
    ~TextService();
    TextService(const TextService&) = delete;
    TextService& operator=(const TextService&) = delete;

    // Binds the service to a device and a quad batch. Font failures are
    // logged to the process log (LogLine).
    void Init(RenderDevice* device, QuadBatch* batch);

    // Size clamped to 6..29 (compared unsigned), texture side 128 for size 6
    // and 256 otherwise, key face_size_style_charset lower-cased. Returns
    // the table's font of that key, else the cache file's, else a new one
    // from GDI (written to the cache). The font becomes current and *out its
    // handle; -1 and the current font kept when it cannot be made. charset is
    // a GDI character set (0..255) or a code-page number.
    FontHandle LoadFont(FontHandle* out, const String& face, int size, int style, int charset);
    // The current font for a negative handle, else the identified one; null
    // when there is none.
    Font* GetFont(FontHandle handle);
    // Frees every font; the textures go with the device.
    void ReleaseFonts();
    // The current font's texture on stage 0, no texture on stage 1.
    void BindFontTexture();

    // PrintTextPixels at a virtual-screen position, scale times the
    // viewport width / 1024.
    int PrintText(float x, float y, uint32_t colour, const char* text, int flags, float scale,
                  const float* heightFactors, uint32_t shadow);
    // Draws text at back-buffer pixels: glyph and shadow quads, "^" codes;
    // flags bit 0 centres on (x, y). heightFactors (may be null) scales the
    // height of each drawn glyph in turn. 1 when drawn, 0 for an empty text
    // or no current font.
    int PrintTextPixels(float x, float y, uint32_t colour, const char* text, int flags, float scale,
                        const float* heightFactors, uint32_t shadow);
    // A row of fixed cells (the console): count bytes of text, each glyph
    // centred in its cell of cellWidth pixels from x, at scale 1 with a
    // shadow, drawn as they stand ("^" included); blanks draw nothing. One
    // flush per call.
    void PrintCellsPixels(float x, float y, float cellWidth, const char* text, int count, uint32_t colour,
                          uint32_t shadow);
    // size[0], size[1] = width and height in texture pixels ("@" codes and
    // "|" skipped, a space measured as "A"). With clip: *end (may be null)
    // the glyph count where the width passed the clip's right edge, *first
    // (may be null) the last glyph that ends left of the clip. Returns the
    // text's length.
    int MeasureText(const char* text, float* size, FontHandle font, const Rect* clip, int* first, int* end);
    // Reserves the glyph quads of one line at position (x, y), cut at the
    // box's clip rectangle; no Begin or Flush. 0 when nothing is visible.
    int DrawTextClipped(const float* position, const char* text, const TextBox& box);
    // Breaks text into lines of at most the box's width (words joined by one
    // space; "|" forces a break), starting at position. Returns 1.
    int WrapText(std::vector<TextLine>& lines, const float* position, const char* text, const TextBox& box);
    // mode 0: one clipped line; 2: wrapped lines; else nothing. Returns 1.
    int DrawTextBox(const float* position, const char* text, const TextBox& box, int mode);
    // Without wrap: MeasureText. With it: the widest line and the sum of the
    // line heights of the text wrapped at wrapWidth, then again at that width.
    int MeasureTextBox(const char* text, float* size, float wrapWidth, const void* wrap);

    int FontCount() const { return (int)m_fonts.size(); }
    // The file a key is cached in.
    static String CacheFileName(const String& key);

private:
    FontHandle Find(const String& key);
    Font* NewFont(const String& key);
    bool ReadFontCache(const String& key, Font* font);
    bool Rasterise(const String& face, int charset, Font* font, std::vector<uint8_t>& pixels);
    void WriteFontCache(const Font& font, const std::vector<uint8_t>& pixels);
    FontHandle AddFont(Font* font, FontHandle* out);
    void MakeTexture(Font* font, const uint8_t* pixels);
    const float* Glyph(const Font& font, unsigned char c) const;
    static bool CutToRect(const Rect& r, float* x0, float* y0, float* x1, float* y1, float* uv);
    // Draws the measured glyphs after first and before end (glyph numbers
    // as MeasureText counts them), cut at visible unless it is null.
    void DrawGlyphRange(const float* position, const char* text, int length, int first, int end,
                        const Rect* visible);
    float WidestLine(const char* text, float wrapWidth, float* totalHeight);

    RenderDevice* m_device;
    QuadBatch* m_batch;
    std::vector<Font*> m_fonts;
    HashMap<int> m_table;  // FontKeyHash -> index in m_fonts
    FontHandle m_current;
};
