// Text drawing and measuring with the current font.
#include "text.h"

#include <stdio.h>
#include <string.h>

#include "quadbatch.h"

namespace {
// The width at which PrintText leaves the scale unchanged; a viewport 2048 wide doubles it.
const float SCREEN_WIDTH = 1024.0f;

// A glyph is stored as the texture coordinates u0, v0, u1, v1, so its size in texels comes from
// the texture size: u from 0.25 to 0.3125 in a texture 256 wide gives 16.
float GlyphWidth(const Font& font, const float* g) { return (g[2] - g[0]) * (float)font.textureWidth; }

float GlyphHeight(const Font& font, const float* g) { return (g[3] - g[1]) * (float)font.textureHeight; }

void PutQuad(ScreenVertex* v, float x0, float y0, float x1, float y1, float z, float rhw, uint32_t colour,
             const float* uv)
{
    // The vertices go around the outline, as the batch's index buffer requires.
    v[0] = ScreenVertex{x0, y0, z, rhw, colour, uv[0], uv[1]};
    v[1] = ScreenVertex{x1, y0, z, rhw, colour, uv[2], uv[1]};
    v[2] = ScreenVertex{x1, y1, z, rhw, colour, uv[2], uv[3]};
    v[3] = ScreenVertex{x0, y1, z, rhw, colour, uv[0], uv[3]};
}

// The text without its "^" codes (a trailing "^" is dropped).
String WithoutCaretCodes(const char* text)
{
    size_t n = strlen(text);
    std::vector<char> out;
    out.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '^') {
            // Together with the loop's own step this passes both bytes of the code, so "a^1b"
            // becomes "ab".
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    out.push_back(0);
    return String(out.data());
}

int CaretColourIndex(char d)
{
    // Bytes from 128 up turn negative as signed char and give 0, while '9' is held at 7, so the
    // result stays within 0 to 7.
    int index = (signed char)d - '0';
    return index < 0 ? 0 : (index > 7 ? 7 : index);
}
}  // namespace

const float* TextService::Glyph(const Font& font, unsigned char c) const
{
    // The callers here use the result without testing for null, having skipped codes below 32
    // first.
    return c < Font::FIRST_CODE ? nullptr : font.glyphs[c - Font::FIRST_CODE];
}

int TextService::PrintText(float x, float y, uint32_t colour, const char* text, int flags, float scale,
                           const float* heightFactors, uint32_t shadow)
{
    if (!m_device)
        return 0;
    // Position and scale are both turned into pixels here, since PrintTextPixels applies no
    // conversion of its own.
    m_device->VirtualToScreen(&x, &y);
    Viewport viewport;
    m_device->GetViewport(&viewport);
    scale *= (float)viewport.width / SCREEN_WIDTH;
    return PrintTextPixels(x, y, colour, text, flags, scale, heightFactors, shadow);
}

int TextService::PrintTextPixels(float x, float y, uint32_t colour, const char* text, int flags, float scale,
                                 const float* heightFactors, uint32_t shadow)
{
    Font* font = GetFont(-1);
    if (!text || !text[0] || !font || !m_batch || !m_device)
        return 0;
    m_batch->Begin(QuadBatch::SCREEN_FORMAT);
    // Bit 0 centres the text on the position. MeasureText would count "^" codes as glyphs, so they
    // are removed first. A text measuring 100 by 20, printed at (300, 200) with scale 2, starts at
    // (200, 180).
    if (flags & 1) {
        float size[2];
        MeasureText(WithoutCaretCodes(text).text(), size, -1, nullptr, nullptr, nullptr);
        x -= size[0] * scale * 0.5f;
        y -= size[1] * scale * 0.5f;
    }
    TextureHandle none = -1;
    m_device->SetTexture(0, &font->texture, -1.0f);
    m_device->SetTexture(1, &none, -1.0f);
    // Taken after centring, so that a new line returns to the shifted start.
    float lineStart = x;
    uint32_t glyphColour = colour;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p == '\n') {
            x = lineStart;
            const float* space = Glyph(*font, ' ');
            y -= (space[3] - space[1]) * (float)font->textureWidth;
            continue;
        }
        if (*p < 32)
            continue;
        if (*p == '^') {
            // Stopping here keeps the increment below from landing on the terminator, which the
            // loop's own step would then run past.
            if (!p[1])
                break;
            // The colour holds until the next code and leaves the shadow colour alone.
            glyphColour = CARET_COLOURS[CaretColourIndex((char)*++p)];
            continue;
        }
        const float* g = Glyph(*font, *p);
        float w = GlyphWidth(*font, g) * scale;
        float h = GlyphHeight(*font, g) * scale;
        // One factor is used up per drawn glyph, spaces included, but none for line breaks, other
        // control characters or "^" codes. The array needs as many entries as there are drawn
        // glyphs.
        if (heightFactors)
            h *= *heightFactors++;
        // The shadow is offset by a tenth of the glyph's size. With x = 100 and w = 20 the glyph
        // spans 99.5 to 119.5 and its shadow 101.5 to 121.5. The shadow is queued first so that
        // the glyph covers it.
        float sx = x - 0.5f + 0.1f * w, sy = y - 0.5f + 0.1f * h;
        PutQuad(m_batch->ReserveQuad(), sx, sy, sx + w, sy + h, 0.1f, 0.1f, shadow, g);
        PutQuad(m_batch->ReserveQuad(), x - 0.5f, y - 0.5f, x - 0.5f + w, y - 0.5f + h, 0.1f, 0.1f, glyphColour, g);
        x += w;
    }
    m_batch->Flush();
    return 1;
}

void TextService::PrintCellsPixels(float x, float y, float cellWidth, const char* text, int count, uint32_t colour,
                                   uint32_t shadow)
{
    Font* font = GetFont(-1);
    if (!text || !font || !m_batch || !m_device)
        return;
    m_batch->Begin(QuadBatch::SCREEN_FORMAT);
    TextureHandle none = -1;
    m_device->SetTexture(0, &font->texture, -1.0f);
    m_device->SetTexture(1, &none, -1.0f);
    // Drawing ends at count or at the terminator, whichever comes first. "^", "@" and "|" have no
    // special meaning here and are drawn as glyphs.
    for (int k = 0; k < count && text[k]; ++k) {
        unsigned char c = (unsigned char)text[k];
        // A blank or control character still uses up its cell, because positions come from k and
        // not from a running pen.
        if (c <= 32)
            continue;
        const float* g = Glyph(*font, c);
        float w = GlyphWidth(*font, g), h = GlyphHeight(*font, g);
        // The glyph is centred in its cell: with x = 100, cellWidth = 20, w = 12 and k = 3, gx is
        // 100 + 60 + 4 - 0.5 = 163.5. A glyph wider than the cell hangs over both sides equally.
        float gx = x + cellWidth * (float)k + (cellWidth - w) * 0.5f - 0.5f, gy = y - 0.5f;
        float sx = gx + 0.1f * w, sy = gy + 0.1f * h;
        PutQuad(m_batch->ReserveQuad(), sx, sy, sx + w, sy + h, 0.1f, 0.1f, shadow, g);
        PutQuad(m_batch->ReserveQuad(), gx, gy, gx + w, gy + h, 0.1f, 0.1f, colour, g);
    }
    m_batch->Flush();
}

// Sums the glyph widths and takes the tallest height, treating the text as a single row, line
// breaks included. The result is the byte length of the text, not the number of glyphs. first and
// end are written only when the clip cuts something off, so callers must preset them.
int TextService::MeasureText(const char* text, float* size, FontHandle handle, const Rect* clip, int* first, int* end)
{
    float width = 0.0f, height = 0.0f;
    if (!text || !text[0]) {
        if (size)
            size[0] = size[1] = 0.0f;
        return 0;
    }
    int length = (int)strlen(text);
    Font* font = GetFont(handle);
    int count = 0;
    for (int i = 0; font && i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c == '|')
            continue;
        if (c == '@') {
            // The code and its eight digits; a short code ends the text.
            i += 8;
            continue;
        }
        // width is still the left edge of the coming glyph here, measured from the start of the
        // text, so clip must be relative to that start too. end becomes the number of the first
        // glyph beyond the right edge.
        if (clip && end && width > clip->x + clip->width) {
            *end = count;
            break;
        }
        // A space takes the width and height of 'A'; DrawGlyphRange does the same, which keeps
        // drawing and measuring aligned.
        const float* g = Glyph(*font, c == ' ' ? 'A' : c);
        width += GlyphWidth(*font, g);
        float h = GlyphHeight(*font, g);
        if (h > height)
            height = h;
        // width is now the glyph's right edge, so first ends up as the last glyph wholly left of
        // the clip. With glyphs 10 wide and a clip from 25 to 55, first is 1 and end is 6, so
        // glyphs 2 to 5 are drawn.
        if (clip && first && width < clip->x)
            *first = count;
        ++count;
    }
    if (size) {
        size[0] = width;
        size[1] = height;
    }
    return length;
}

// MeasureText's first and end count measured glyphs (colour codes and "|"
// are not glyphs there); the walk below counts the same way, so a colour
// code anywhere before a drawn glyph sets its colour.
int TextService::DrawTextClipped(const float* position, const char* text, const TextBox& box)
{
    Font* font = GetFont(-1);
    if (!font || !m_batch || !m_device || !text)
        return 0;
    float size[2];
    int length = MeasureText(text, size, -1, nullptr, nullptr, nullptr);
    // The last two arguments are the right and bottom edges, not a size.
    Rect textRect(position[0], position[1], position[0] + size[0], position[1] + size[1]);
    const Rect& clip = box.clip;
    Rect visible;
    bool apart = textRect.x + textRect.width < clip.x || clip.x + clip.width < textRect.x ||
                 textRect.y + textRect.height < clip.y || clip.y + clip.height < textRect.y;
    if (!apart) {
        float left = textRect.x > clip.x ? textRect.x : clip.x;
        float top = textRect.y > clip.y ? textRect.y : clip.y;
        float right =
            textRect.x + textRect.width < clip.x + clip.width ? textRect.x + textRect.width : clip.x + clip.width;
        float bottom =
            textRect.y + textRect.height < clip.y + clip.height ? textRect.y + textRect.height : clip.y + clip.height;
        visible = Rect(left, top, right, bottom);
    }
    if (visible.width == 0.0f && visible.height == 0.0f)
        return 0;
    bool clipped = visible.x != textRect.x || visible.y != textRect.y || visible.width != textRect.width ||
                   visible.height != textRect.height;
    // These defaults let everything through: no glyph number is as low as -1, and there are no
    // more glyphs than bytes.
    int first = -1, end = length;
    if (clipped) {
        // MeasureText counts from 0, so the visible part is moved to the text's origin: text at x
        // = 100 that is visible from 120 to 160 gives 20 to 60.
        Rect range(visible.x - position[0], visible.y - position[1], visible.x - position[0] + visible.width,
                   visible.y - position[1] + visible.height);
        float ignored[2];
        // This measurement may stop at the right edge, so its size is not that of the whole text
        // and is thrown away.
        MeasureText(text, ignored, -1, &range, &first, &end);
    }
    DrawGlyphRange(position, text, length, first, end, clipped ? &visible : nullptr);
    return 1;
}

void TextService::DrawGlyphRange(const float* position, const char* text, int length, int first, int end,
                                 const Rect* visible)
{
    Font* font = GetFont(-1);
    float pen = 0.0f;
    // Each call starts in white, so a colour code in one wrapped line does not carry over to the
    // next.
    uint32_t colour = 0xFFFFFFFFu;
    int glyph = 0;  // the number MeasureText gives the next measured glyph
    for (int i = 0; i < length && glyph < end; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32)
            continue;
        if (c == '@') {
            // A code without its eight digits ends the text, as measured.
            if (length - i <= 8)
                break;
            char digits[9];
            memcpy(digits, text + i + 1, 8);
            digits[8] = 0;
            unsigned value = colour;
            // If the digits do not begin with a hexadecimal number, the current colour stays.
            if (sscanf(digits, "%x", &value) == 1)
                colour = value;
            i += 8;
            continue;
        }
        const bool measured = c != '|';
        const float* spaced = Glyph(*font, c == ' ' ? 'A' : c);
        float w = GlyphWidth(*font, spaced), h = GlyphHeight(*font, spaced);
        // first is itself hidden, hence <=. Colour codes in the hidden part have already been
        // handled above and still apply to the visible glyphs.
        if (glyph <= first) {
            // Left of the visible part: only the pen moves.
            if (measured) {
                pen += w;
                ++glyph;
            }
            continue;
        }
        // Counted before the cut below, so the numbering stays in step with MeasureText even when
        // CutToRect rejects the glyph.
        if (measured)
            ++glyph;
        const float* g = Glyph(*font, c);
        float x0 = position[0] + pen, y0 = position[1], x1 = x0 + w, y1 = y0 + h;
        float uv[4] = {g[0], g[1], g[2], g[3]};
        pen += w;
        // The cut is made before VirtualToScreen because visible is in the same units as position.
        if (visible && !CutToRect(*visible, &x0, &y0, &x1, &y1, uv))
            continue;
        m_device->VirtualToScreen(&x0, &y0);
        m_device->VirtualToScreen(&x1, &y1);
        PutQuad(m_batch->ReserveQuad(), x0, y0, x1, y1, 0.0f, 0.5f, colour, uv);
    }
}

// Cuts a glyph rectangle at r, moving its texture coordinates in
// proportion; false when nothing of it is left.
bool TextService::CutToRect(const Rect& r, float* x0, float* y0, float* x1, float* y1, float* uv)
{
    float w = *x1 - *x0, h = *y1 - *y0;
    if (w <= 0.0f || h <= 0.0f)
        return false;
    // Taken from the uncut size, so opposite sides can be cut independently. A glyph from x = 10
    // to 30 with u from 0.2 to 0.4 has du = 0.01; cut at 15, its u starts at 0.25.
    float du = (uv[2] - uv[0]) / w, dv = (uv[3] - uv[1]) / h;
    if (*x0 < r.x) {
        uv[0] += (r.x - *x0) * du;
        *x0 = r.x;
    }
    if (*x1 > r.x + r.width) {
        uv[2] -= (*x1 - (r.x + r.width)) * du;
        *x1 = r.x + r.width;
    }
    if (*y0 < r.y) {
        uv[1] += (r.y - *y0) * dv;
        *y0 = r.y;
    }
    if (*y1 > r.y + r.height) {
        uv[3] -= (*y1 - (r.y + r.height)) * dv;
        *y1 = r.y + r.height;
    }
    // A rectangle wholly outside r has its edges meeting or crossed by now, which gives false.
    return *x1 > *x0 && *y1 > *y0;
}

// Fills lines greedily, word by word, and appends them to lines without clearing it. Only
// box.box.width matters here; the clip is applied when the lines are drawn.
int TextService::WrapText(std::vector<TextLine>& lines, const float* position, const char* text, const TextBox& box)
{
    static const char DELIMITERS[] = " \n\t\r|";
    float x = position[0], y = position[1];
    String line;
    float lineWidth = 0.0f, lineHeight = 0.0f;
    String all(text);
    int length = all.length();
    int read = 0;
    while (read < length) {
        int start = read;
        int stop = start + (int)strcspn(all.text() + start, DELIMITERS);
        // Steps over a single delimiter, so two blanks in a row yield an empty word, whose piece "
        // " keeps the second blank in the line.
        read = stop < length ? stop + 1 : stop;
        // Only "|" forces a break; "\n" separates words just as a space does. A "|" at the very
        // start of the text forces nothing, since start is then 1.
        bool forced = start > 1 && text[start - 1] == '|';
        String word = all.substr(start, stop - start);
        String piece = (line.empty() ? String() : String(" ")) + word;
        float measured[2];
        MeasureText(piece.text(), measured, -1, nullptr, nullptr, nullptr);
        if (measured[0] + lineWidth > box.box.width || forced) {
            lines.push_back(TextLine{line, x, y});
            // An empty line has no height of its own and takes that of the next piece: in "a||b"
            // the middle line becomes as tall as "b".
            if (lineHeight == 0.0f)
                lineHeight = measured[1];
            y += lineHeight;
            line = word;
            lineWidth = measured[0];
            lineHeight = measured[1];
        } else {
            line += piece;
            float whole[2];
            MeasureText(line.text(), whole, -1, nullptr, nullptr, nullptr);
            lineWidth = whole[0];
            if (whole[1] > lineHeight)
                lineHeight = whole[1];
        }
    }
    if (!line.empty())
        lines.push_back(TextLine{line, x, y});
    return 1;
}

int TextService::DrawTextBox(const float* position, const char* text, const TextBox& box, int mode)
{
    if (!m_batch)
        return 1;
    BindFontTexture();
    m_batch->Begin(QuadBatch::SCREEN_FORMAT);
    // Mode 0 draws the text as one row and mode 2 wraps it first; any other mode queues nothing.
    // The batch is begun once here because DrawTextClipped only reserves quads.
    if (mode == 0) {
        DrawTextClipped(position, text, box);
    } else if (mode == 2) {
        std::vector<TextLine> lines;
        WrapText(lines, position, text, box);
        for (const TextLine& line : lines) {
            const float at[2] = {line.x, line.y};
            DrawTextClipped(at, line.text.text(), box);
        }
    }
    m_batch->Flush();
    return 1;
}

float TextService::WidestLine(const char* text, float wrapWidth, float* totalHeight)
{
    TextBox box;
    box.box.width = wrapWidth;
    std::vector<TextLine> lines;
    const float origin[2] = {0.0f, 0.0f};
    WrapText(lines, origin, text, box);
    float widest = 0.0f, total = 0.0f;
    float empty[2];
    MeasureText("A", empty, -1, nullptr, nullptr, nullptr);
    for (const TextLine& line : lines) {
        float size[2];
        MeasureText(line.text.text(), size, -1, nullptr, nullptr, nullptr);
        // An empty line measures 0 high, so it is counted with the height of "A".
        if (line.text.empty())
            size[1] = empty[1];
        if (size[0] > widest)
            widest = size[0];
        total += size[1];
    }
    if (totalHeight)
        *totalHeight = total;
    return widest;
}

int TextService::MeasureTextBox(const char* text, float* size, float wrapWidth, const void* wrap)
{
    // wrap is only tested for null and its contents are not read. Without it the text is measured
    // as a single row and wrapWidth is ignored.
    if (!wrap) {
        MeasureText(text, size, -1, nullptr, nullptr, nullptr);
        return 1;
    }
    // The first pass finds the widest line under the limit, and the second wraps again at that
    // width to get the final size. With a limit of 200 and a widest line of 170, the height is
    // that of the text wrapped at 170. size must not be null on this path.
    float widest = WidestLine(text, wrapWidth, nullptr);
    size[0] = WidestLine(text, widest, &size[1]);
    return 1;
}
