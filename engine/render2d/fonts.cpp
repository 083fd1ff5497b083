// The font table: lookup by key, the cache file, and glyphs drawn by GDI.
#include "text.h"

#include <windows.h>

#include <new>
#include <string.h>

#include "coreservices.h"
#include "filestreamQMK.h"
#include "logfile.h"

namespace {
// Turns a request for a face, size, style and charset into a font handle. LoadFont builds a key
// from the request and looks for a loaded font with that key; failing that it reads the cache
// file, and failing that it draws the glyphs with GDI and writes the cache for later. Either way
// the font ends up with a glyph table of texture coordinates and, given a device, a texture. The
// fonts live in m_fonts, a handle is an index into it, and m_current follows the latest successful
// load.
const int TEXTURE_KIND_INTENSITY = 3;  // each byte becomes alpha and grey
const int FIRST_DRAWN = 32;
const int LAST_DRAWN = 126;

// A negative size wraps to a huge unsigned value and so comes out as 29, not 6; 0 gives 6 and 11
// stays 11.
unsigned ClampSize(int size)
{
    unsigned s = (unsigned)size;
    return s < 6 ? 6 : (s > 29 ? 29 : s);
}

String LowerCase(const String& text)
{
    String out = text;
    for (int i = 0; i < out.length(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = (char)(out[i] - 'A' + 'a');
    return out;
}

// GDI takes a character-set byte; callers may hand in a code-page number.
BYTE CharsetByte(int charset)
{
    if (charset >= 0 && charset <= 255)
        return (BYTE)charset;
    CHARSETINFO info;
    // With TCI_SRCCODEPAGE the first argument is the code page number itself, not an address,
    // hence the cast. Code page 1251, for example, gives RUSSIAN_CHARSET.
    if (TranslateCharsetInfo((DWORD*)(uintptr_t)(unsigned)charset, &info, TCI_SRCCODEPAGE))
        return (BYTE)info.ciCharset;
    return DEFAULT_CHARSET;
}

// Codes 127..255 are never rasterised: they draw as empty glyphs.
void ClearUndrawnGlyphs(Font* font)
{
    int first = LAST_DRAWN + 1 - Font::FIRST_CODE;
    memset(font->glyphs[first], 0, sizeof(font->glyphs) - sizeof(font->glyphs[0]) * first);
}

// The GDI objects of one rasterisation, released together.
struct GlyphCanvas
{
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    uint8_t* bits = nullptr;

    // Copes with a half-built canvas, since Create can stop at several points. Objects must be
    // selected out of the context before they are deleted, and the context goes last because those
    // steps still use it.
    ~GlyphCanvas()
    {
        if (oldFont)
            SelectObject(dc, oldFont);
        if (font)
            DeleteObject(font);
        if (oldBitmap)
            SelectObject(dc, oldBitmap);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }

    bool Create(int width, int height)
    {
        dc = CreateCompatibleDC(nullptr);
        if (!dc)
            return false;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* memory = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        if (!bitmap || !memory)
            return false;
        bits = (uint8_t*)memory;
        memset(bits, 0, (size_t)Stride(width) * (size_t)height);
        oldBitmap = SelectObject(dc, bitmap);
        SetMapMode(dc, MM_TEXT);
        return true;
    }

    // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take
    // 16, while 256 pixels take 768 with no padding.
    static int Stride(int width) { return (width * 3 + 3) & ~3; }
};
}  // namespace

// Bits 0, 1 and 2 of the index switch on blue, green and red, with alpha always full: index 5 is
// blue plus red, 0xFFFF00FF.
const uint32_t TextService::CARET_COLOURS[8] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu,
                                                0xFFFF0000u, 0xFFFF00FFu, 0xFFFFFF00u, 0xFFFFFFFFu};

TextService::TextService() : m_device(nullptr), m_batch(nullptr), m_current(-1) {}

TextService::~TextService() { ReleaseFonts(); }

void TextService::Init(RenderDevice* device, QuadBatch* batch)
{
    m_device = device;
    m_batch = batch;
}

String TextService::CacheFileName(const String& key) { return String(".\\data\\fonts\\") + key; }

// The hash map gives the candidate; the key decides, so that two keys with
// one CRC-16 never share a font.
FontHandle TextService::Find(const String& key)
{
    int index = -1;
    if (m_table.Get(FontKeyHash(key), index) && index >= 0 && index < (int)m_fonts.size() && m_fonts[index]->key == key)
        return index;
    // Needed when two keys share a hash: the later AddFont takes over the map entry, and only this
    // scan still finds the earlier font.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->key == key)
            return (FontHandle)i;
    return -1;
}

// A negative handle means the current font. The result is null if there is none or the handle is
// out of range, and the pointer is good only until ReleaseFonts.
Font* TextService::GetFont(FontHandle handle)
{
    if (handle < 0)
        handle = m_current;
    if (handle < 0 || handle >= (int)m_fonts.size())
        return nullptr;
    return m_fonts[handle];
}

// The font is constructed in memory from coreServices, so it must be given back by an explicit
// destructor call and Free, not by delete.
Font* TextService::NewFont(const String& key)
{
    void* memory = coreServices->Alloc(sizeof(Font));
    if (!memory) {
        LogLine("Font error: cannot create font %s", key.text());
        return nullptr;
    }
    Font* font = new (memory) Font;
    font->key = key;
    font->texture = -1;
    font->size = font->style = font->textureWidth = font->textureHeight = 0;
    memset(font->glyphs, 0, sizeof(font->glyphs));
    return font;
}

FontHandle TextService::LoadFont(FontHandle* out, const String& face, int size, int style, int charset)
{
    if (out)
        *out = -1;
    unsigned clamped = ClampSize(size);
    int side = clamped == 6 ? 128 : 256;
    // Face "Tahoma", size 11, style 1 and charset 0 give "tahoma_11_1_0". The clamped size goes
    // in, so requests for 29 and 40 share one font and one cache file.
    String key = LowerCase(String::format("%s_%u_%u_%u", face.text(), clamped, (unsigned)style, (unsigned)charset));
    FontHandle found = Find(key);
    if (found >= 0) {
        m_current = found;
        if (out)
            *out = found;
        return found;
    }
    Font* font = NewFont(key);
    if (!font)
        return -1;
    font->size = (int)clamped;
    font->style = style;
    font->textureWidth = font->textureHeight = side;
    // A failed cache read leaves the fields set above untouched, and Rasterise relies on them for
    // the size, style and texture dimensions.
    if (!ReadFontCache(key, font)) {
        std::vector<uint8_t> pixels;
        if (!Rasterise(face, charset, font, pixels)) {
            LogLine("cannot create font: %s", key.text());
            font->~Font();
            coreServices->Free(font);
            return -1;
        }
        WriteFontCache(*font, pixels);
    }
    return AddFont(font, out);
}

// Takes over ownership of the font. Because the handle is a position in m_fonts, removing or
// reordering single entries would make handles already given out name the wrong font.
FontHandle TextService::AddFont(Font* font, FontHandle* out)
{
    FontHandle handle = (FontHandle)m_fonts.size();
    m_fonts.push_back(font);
    m_table.Set(FontKeyHash(font->key), handle);
    m_current = handle;
    if (out)
        *out = handle;
    return handle;
}

void TextService::MakeTexture(Font* font, const uint8_t* pixels)
{
    if (!m_device)
        return;
    if (m_device->CreateTexture(&font->texture, font->textureWidth, font->textureHeight, TEXTURE_KIND_INTENSITY))
        m_device->FillTexture(&font->texture, font->textureWidth, font->textureHeight, pixels, TEXTURE_KIND_INTENSITY,
                              0);
}

// A file that is missing, short, damaged or made for another key is not used.
bool TextService::ReadFontCache(const String& key, Font* font)
{
    FileStream stream;
    if (!stream.Open(CacheFileName(key).text(), OPEN_READ))
        return false;
    std::vector<uint8_t> bytes(stream.MemorySize());
    if (!bytes.empty() && stream.Read(bytes.data(), (unsigned)bytes.size()) != bytes.size())
        return false;
    FontCacheImage image;
    if (!ParseFontCache(bytes.data(), bytes.size(), key.text(), &image))
        return false;
    // The image's pointers lead into bytes, so all that the font needs is copied or uploaded
    // before that vector goes out of scope.
    font->key = image.key;
    font->size = image.size;
    font->style = image.style;
    font->textureWidth = image.width;
    font->textureHeight = image.height;
    memcpy(font->glyphs, image.glyphs, sizeof(font->glyphs));
    ClearUndrawnGlyphs(font);
    MakeTexture(font, image.pixels);
    return true;
}

void TextService::WriteFontCache(const Font& font, const std::vector<uint8_t>& pixels)
{
    FileStream stream;
    if (!stream.Open(CacheFileName(font.key).text(), OPEN_WRITE))
        return;
    FontCacheImage image = {font.textureWidth, font.textureHeight, font.size,      font.style,
                            pixels.data(),     font.glyphs,        font.key.text()};
    std::vector<uint8_t> bytes = BuildFontCache(image);
    stream.Write(bytes.data(), (unsigned)bytes.size());
    stream.Close();
}

// Characters 32..126 left to right in rows, 3 texels apart, rows 1 texel
// apart; the blue byte of each texel is its intensity.
bool TextService::Rasterise(const String& face, int charset, Font* font, std::vector<uint8_t>& pixels)
{
    int width = font->textureWidth, height = font->textureHeight;
    GlyphCanvas canvas;
    if (!canvas.Create(width, height))
        return false;
    unsigned dpi = (unsigned)GetDeviceCaps(canvas.dc, LOGPIXELSY);
    // A negative height asks GDI for the character height rather than the cell height. At 96 dpi,
    // size 11 gives 96 * 11 / 72 = 14 after truncation, so -14 is passed.
    int fontHeight = -(int)(dpi * (unsigned)font->size / 72u);
    canvas.font = CreateFontA(fontHeight, 0, 0, 0, (font->style & 1) ? FW_BOLD : FW_NORMAL, (font->style & 2) ? 1 : 0,
                              0, 0, CharsetByte(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              VARIABLE_PITCH, face.text());
    if (!canvas.font)
        return false;
    canvas.oldFont = SelectObject(canvas.dc, canvas.font);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 0));
    int x = 0, y = 0, rowHeight = 0;
    for (int c = FIRST_DRAWN; c <= LAST_DRAWN; ++c) {
        char ch = (char)c;
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(canvas.dc, &ch, 1, &extent);
        if (extent.cy > rowHeight)
            rowHeight = extent.cy;
        // One spare texel is required at the right edge. At width 256 and x = 250, a glyph 7 wide
        // needs 258 and moves to the next row, while one 5 wide needs exactly 256 and stays.
        if (x + extent.cx + 1 > width) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        ExtTextOutA(canvas.dc, x, y, ETO_OPAQUE, nullptr, &ch, 1, nullptr);
        float* g = font->glyphs[c - Font::FIRST_CODE];
        // Left, top, right and bottom are stored as fractions of the texture: x = 64 with a glyph
        // 8 wide in a 256 texture gives 0.25 and 0.28125.
        g[0] = (float)x / (float)width;
        g[1] = (float)y / (float)height;
        g[2] = (float)(x + extent.cx) / (float)width;
        g[3] = (float)(y + extent.cy) / (float)height;
        x += extent.cx + 3;
    }
    // GDI may still hold the text calls in a batch; they must reach the bitmap before its memory
    // is read directly below.
    GdiFlush();
    ClearUndrawnGlyphs(font);
    pixels.resize((size_t)width * (size_t)height);
    int stride = GlyphCanvas::Stride(width);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            pixels[(size_t)row * width + col] = canvas.bits[(size_t)row * stride + (size_t)col * 3];
    MakeTexture(font, pixels.data());
    return true;
}

// Undoes NewFont for each font. Handles given out earlier must not be used afterwards, and
// GetFont(-1) returns null until another font is loaded.
void TextService::ReleaseFonts()
{
    for (Font* font : m_fonts) {
        font->~Font();
        coreServices->Free(font);
    }
    m_fonts.clear();
    m_current = -1;
}

void TextService::BindFontTexture()
{
    if (!m_device)
        return;
    Font* font = GetFont(-1);
    TextureHandle none = -1;
    m_device->SetTexture(0, font ? &font->texture : &none, -1.0f);
    m_device->SetTexture(1, &none, -1.0f);
}
