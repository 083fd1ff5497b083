// The GUI skin server: the look of the GUI (fifteen skin textures for frames
// and buttons, a colour table, the frame bar width and corner size) read
// from a schema file, and the drawing of the pieces windows are made of: a
// nine-piece frame over a tiled background, a three-piece button, an image,
// a plain bar and caption text.
//
// Rules:
// - One global instance, gfxServer, built at static initialisation with no
//   textures. Bind gives it the render device, the quad batch and the text
//   service; without a device Create loads nothing, without a batch nothing
//   is drawn (the draw operations return false).
// - Rectangles are relative to the draw context's origin, on the 1024 x 768
//   virtual screen, and every quad is clipped to the context's clip
//   rectangle before it is mapped to back-buffer pixels.
// - A colour whose top byte is not 0 is ARGB as it stands; a smaller value
//   is an index into the 255-entry table, where 255 and above take entry 0.
// - A skin texture of size 0 (none loaded) gives texture coordinates 0..1.
// - The textures belong to the render device; a second Create releases the
//   previous ones first. Main thread only.
#pragma once

#include <stdint.h>

#include <vector>

#include "renderdevice.h"
#include "wnd.h"

class QuadBatch;
class TextService;
struct TextBox;

enum SkinPiece
{
    SKIN_BACKGROUND = 0,
    SKIN_TOP,
    SKIN_BOTTOM,
    SKIN_LEFT,
    SKIN_RIGHT,
    SKIN_TOP_LEFT,
    SKIN_TOP_RIGHT,
    SKIN_BOTTOM_LEFT,
    SKIN_BOTTOM_RIGHT,
    SKIN_BTN_CENTRE_UP,
    SKIN_BTN_CENTRE_DOWN,
    SKIN_BTN_RIGHT_UP,
    SKIN_BTN_RIGHT_DOWN,
    SKIN_BTN_LEFT_UP,
    SKIN_BTN_LEFT_DOWN,
    SKIN_PIECE_COUNT
};

const int SKIN_COLOUR_COUNT = 255;
const uint32_t SKIN_DEFAULT_COLOUR = 0x90808080u;
const uint32_t SKIN_SELECTED_COLOUR = 0x90F0F0F0u;
const uint32_t SKIN_MOUSEOVER_COLOUR = 0x90A0A0A0u;

// One quad as it goes to the batch, before the screen mapping: virtual-screen
// corners after the clip, texture coordinates, the resolved colour and the
// texture bound for it.
struct SkinQuad
{
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    uint32_t colour;
    TextureHandle texture;
};

class GfxServer
{
public:
    GfxServer();
    GfxServer(const GfxServer&) = delete;
    GfxServer& operator=(const GfxServer&) = delete;

    // The device the textures live on, the batch the quads go to and the
    // text service of the captions; charset is the fonts' character set or
    // code page. Any may be null.
    void Bind(RenderDevice* device, QuadBatch* batch, TextService* text, int charset);
    RenderDevice* Device() const { return m_device; }

    // Loads the schema; false (one log line, nothing loaded) when the file,
    // its "resource" root or its "schema" element is missing; an empty path
    // is false without a line.
    bool Create(const char* path);
    // Releases every skin texture (every handle -1).
    void ReleaseTextures();

    bool DrawFrame(const DrawContext& context, const Rect& r, uint32_t colour);
    bool DrawButton(const DrawContext& context, const Rect& r, uint32_t colour, bool pressed);
    bool DrawImage(const DrawContext& context, const Rect& r, uint32_t colour, TextureHandle texture);
    bool DrawBar(const DrawContext& context, const Rect& r, uint32_t colour);
    // The primitive under all of them; binds no texture and sets no state.
    void DrawQuad(const DrawContext& context, const Rect& r, uint32_t colour, float u0, float v0, float u1, float v1);
    // Tahoma 12 bold at the context's origin + offset in the context's text
    // box, blended like the skin pieces; mode 0 one line, 2 wrapped.
    bool DrawText(const DrawContext& context, Point2 offset, const String& text, int mode);
    // The text's size in that font; with a box, wrapped at 500 units.
    Point2 MeasureText(const String& text, const TextBox* box);

    // The quad of r moved by the context's origin and cut at its clip, the
    // texture coordinates moved in proportion; false when nothing is left.
    static bool ClipQuad(const DrawContext& context, const Rect& r, float u0, float v0, float u1, float v1,
                         SkinQuad* out);
    // An ARGB colour as it stands, else the table entry (entry 0 from 255).
    uint32_t ResolveColour(uint32_t colour) const;

    TextureHandle Texture(int piece) const { return m_textures[piece]; }
    uint32_t Colour(int index) const { return m_colours[index]; }
    int BarWidth() const { return m_barWidth; }
    int CornerSize() const { return m_cornerSize; }
    // Each emitted quad is also appended to quads (null stops); for tests.
    void SetRecorder(std::vector<SkinQuad>* quads) { m_recorder = quads; }

private:
    void LoadPiece(int piece, XmlNode* schema, const char* attribute);
    // The skin's states; alphaRef 0 switches the alpha test off.
    void BeginSkin(int alphaRef);
    void EndSkin();
    void Bind(TextureHandle texture);
    // The texture's size in virtual units; 0 x 0 without one.
    void VirtualSize(TextureHandle texture, float* width, float* height);
    void Piece(const DrawContext& context, TextureHandle texture, const Rect& r, uint32_t colour, float u0, float v0,
               float u1, float v1);
    void FontSelect();

    uint32_t m_colours[SKIN_COLOUR_COUNT];
    TextureHandle m_textures[SKIN_PIECE_COUNT];
    int m_barWidth;
    int m_cornerSize;
    RenderDevice* m_device;
    QuadBatch* m_batch;
    TextService* m_text;
    int m_charset;
    TextureHandle m_bound;
    std::vector<SkinQuad>* m_recorder;
};

extern GfxServer gfxServer;
