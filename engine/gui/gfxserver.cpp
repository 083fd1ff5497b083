// The skin server: the schema, the skin pieces and the GUI's quads.
#include "gfxserver.h"

#include <stdlib.h>

#include "logfile.h"
#include "quadbatch.h"
#include "text.h"
#include "xml.h"

// Loads a GUI skin from an XML schema, draws frames, buttons, images and bars as textured quads,
// and passes text on to a text service. The device, batch and text service have to be bound before
// Create, because without a device no skin texture is loaded. The skin drawing methods set the
// device state, bind a texture and send rectangles to DrawQuad, which clips them in virtual
// coordinates, resolves the colour and converts to screen coordinates just before batching.
// BeginSkin and EndSkin push and pop device state, so they must be called in pairs.
GfxServer gfxServer;

namespace {

const int TEXTURE_ADDRESS_U = 3;
const int TEXTURE_ADDRESS_V = 4;
const int ADDRESS_WRAP = 1;
const int ADDRESS_CLAMP = 3;
const int STAGE_PRESET = 3;
const int BLEND_ALPHA = 2;
// Skin pieces drop their texels under half coverage. Glyphs keep every
// texel and rely on blending alone: the strokes of the small font, scaled
// down to the back buffer, fall under half (the edit field's caret would
// vanish).
const int SKIN_ALPHA_REF = 128;
const int TEXT_ALPHA_REF = 0;
const float MEASURE_WRAP_WIDTH = 500.0f;

// Keeps an XML wrapper or document alive for one scope.
template <class T>
struct Held
{
    explicit Held(T* object) : object(object) {}
    ~Held()
    {
        if (object)
            object->Release();
    }
    T* object;
};

}  // namespace

GfxServer::GfxServer()
    : m_colours{}, m_barWidth(0), m_cornerSize(0), m_device(nullptr), m_batch(nullptr), m_text(nullptr), m_charset(0),
      m_bound(-1), m_recorder(nullptr)
{
    // A negative handle means no texture, while 0 counts as a valid one, so clearing the array to
    // zero would not do.
    for (TextureHandle& t : m_textures)
        t = -1;
}

// Only stores the pointers and loads nothing; they are used by later calls, so the objects must
// outlive their use here. The overload with a texture handle does something else: it selects the
// texture for the next quads.
void GfxServer::Bind(RenderDevice* device, QuadBatch* batch, TextService* text, int charset)
{
    m_device = device;
    m_batch = batch;
    m_text = text;
    m_charset = charset;
}

void GfxServer::ReleaseTextures()
{
    for (TextureHandle& t : m_textures) {
        if (t >= 0 && m_device)
            m_device->ReleaseTexture(&t);
        // Reset even without a device, so that no stale handle is drawn or released later.
        t = -1;
    }
}

// Without a device or the attribute the slot keeps its -1 from ReleaseTextures, which DrawFrame
// tests to choose a substitute for a missing piece.
void GfxServer::LoadPiece(int piece, XmlNode* schema, const char* attribute)
{
    String file;
    if (!m_device || !ReadStringAttribute(file, schema, attribute))
        return;
    m_device->LoadTexture(&m_textures[piece], file, 0);
}

bool GfxServer::Create(const char* path)
{
    if (!path || !*path)
        return false;
    String error;
    Held<XmlDocument> document(ReadXmlFile(path, &error));
    if (!document.object) {
        LogLine("SetSchema: %s", error.text());
        return false;
    }
    Held<XmlNode> root(new XmlNode);
    Held<XmlNode> schema(new XmlNode);
    if (!document.object->FirstChild(root.object, "resource")) {
        LogLine("GfxServer:: Create cannot find resources in %s", path);
        return false;
    }
    if (!root.object->FirstChild(schema.object, "schema")) {
        LogLine("GfxServer:: Create cannot find schema in %s", path);
        return false;
    }
    XmlNode* s = schema.object;
    // The old skin is given up only once the new schema has been found, so the failures above
    // leave the previous textures and colours in use.
    ReleaseTextures();
    LoadPiece(SKIN_BACKGROUND, s, "background");
    LoadPiece(SKIN_LEFT, s, "left");
    // A right edge is loaded only beside a left one, because DrawFrame draws the right side as
    // part of the left piece's branch. Top and bottom follow the same rule.
    if (m_textures[SKIN_LEFT] >= 0)
        LoadPiece(SKIN_RIGHT, s, "right");
    LoadPiece(SKIN_TOP, s, "top");
    if (m_textures[SKIN_TOP] >= 0)
        LoadPiece(SKIN_BOTTOM, s, "bottom");
    LoadPiece(SKIN_TOP_LEFT, s, "topleft");
    if (m_textures[SKIN_TOP_LEFT] >= 0) {
        LoadPiece(SKIN_TOP_RIGHT, s, "topright");
        LoadPiece(SKIN_BOTTOM_RIGHT, s, "bottomright");
        LoadPiece(SKIN_BOTTOM_LEFT, s, "bottomleft");
    }
    // The one attribute decides for all six button pieces. Without it they stay at -1 and a
    // message is logged, but the skin still loads.
    if (s->Attribute("btnCenterUp")) {
        LoadPiece(SKIN_BTN_CENTRE_UP, s, "btnCenterUp");
        LoadPiece(SKIN_BTN_RIGHT_UP, s, "btnRightUp");
        LoadPiece(SKIN_BTN_LEFT_UP, s, "btnLeftUp");
        LoadPiece(SKIN_BTN_CENTRE_DOWN, s, "btnCenterDown");
        LoadPiece(SKIN_BTN_RIGHT_DOWN, s, "btnRightDown");
        LoadPiece(SKIN_BTN_LEFT_DOWN, s, "btnLeftDown");
    } else {
        LogLine("Schema: %s cannot find buttons records", path);
    }
    if (m_device) {
        for (TextureHandle& t : m_textures) {
            if (t < 0)
                continue;
            m_device->SetTextureParam(&t, TEXTURE_ADDRESS_U, ADDRESS_WRAP);
            m_device->SetTextureParam(&t, TEXTURE_ADDRESS_V, ADDRESS_WRAP);
        }
        // Backgrounds and button centres repeat through texture coordinates above 1 and need
        // wrapping. The button ends are drawn once over 0..1, where wrapping would let filtering
        // mix in texels from the opposite edge.
        for (int piece : {SKIN_BTN_RIGHT_UP, SKIN_BTN_RIGHT_DOWN, SKIN_BTN_LEFT_UP, SKIN_BTN_LEFT_DOWN}) {
            if (m_textures[piece] < 0)
                continue;
            m_device->SetTextureParam(&m_textures[piece], TEXTURE_ADDRESS_U, ADDRESS_CLAMP);
            m_device->SetTextureParam(&m_textures[piece], TEXTURE_ADDRESS_V, ADDRESS_CLAMP);
        }
    }
    m_colours[0] = SKIN_DEFAULT_COLOUR;
    m_colours[1] = SKIN_SELECTED_COLOUR;
    m_colours[2] = SKIN_MOUSEOVER_COLOUR;
    const char* colourNames[3] = {"clrDefault", "clrSelected", "clrMouseover"};
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        // A value of 0 counts as not given and keeps the default set above.
        if (ReadHexAttribute(value, s, colourNames[i]) && value != 0)
            m_colours[i] = value;
    }
    m_barWidth = 5;
    m_cornerSize = 32;
    // The defaults of 5 and 32 hold only while the attribute is absent; atoi turns text without a
    // leading number into 0.
    if (const char* text = s->Attribute("barWidth"))
        m_barWidth = atoi(text);
    if (const char* text = s->Attribute("cornerSize"))
        m_cornerSize = atoi(text);
    return true;
}

uint32_t GfxServer::ResolveColour(uint32_t colour) const
{
    // A nonzero top byte marks a direct colour, anything lower is a table index. 0xFF0000FF is
    // returned as it is, 1 gives m_colours[1], and 0x00FF0000 is too large an index and gives
    // m_colours[0]. A direct colour with zero alpha can therefore not be expressed.
    if (colour >= 0x01000000u)
        return colour;
    // The table has 255 entries: a larger index takes the default colour.
    return m_colours[colour < (uint32_t)SKIN_COLOUR_COUNT ? colour : 0];
}

bool GfxServer::ClipQuad(const DrawContext& context, const Rect& r, float u0, float v0, float u1, float v1,
                         SkinQuad* out)
{
    // The rectangle is relative to the placement, while the clip area is in the same absolute
    // virtual coordinates as the result.
    float x0 = r.x + context.placement.x, y0 = r.y + context.placement.y;
    float x1 = x0 + r.width, y1 = y0 + r.height;
    // Written as a negated comparison so that a NaN size is rejected too, along with zero and
    // negative ones; the divisions below rely on it.
    if (!(r.width > 0) || !(r.height > 0))
        return false;
    float cx0 = context.clip.x, cy0 = context.clip.y;
    float cx1 = cx0 + context.clip.width, cy1 = cy0 + context.clip.height;
    float ax0 = x0 > cx0 ? x0 : cx0, ax1 = x1 < cx1 ? x1 : cx1;
    float ay0 = y0 > cy0 ? y0 : cy0, ay1 = y1 < cy1 ? y1 : cy1;
    if (!(ax1 > ax0) || !(ay1 > ay0))
        return false;
    float du = u1 - u0, dv = v1 - v0;
    out->x0 = ax0;
    out->y0 = ay0;
    out->x1 = ax1;
    out->y1 = ay1;
    // The texture range shrinks with the visible part: a quad 100 wide at x 0 with u from 0 to 1,
    // clipped to 25..100, starts at u = 0 + 1 * 25 / 100 = 0.25. Mirrored pieces work as well,
    // since du or dv is then negative.
    out->u0 = u0 + du * (ax0 - x0) / r.width;
    out->u1 = u0 + du * (ax1 - x0) / r.width;
    out->v0 = v0 + dv * (ay0 - y0) / r.height;
    out->v1 = v0 + dv * (ay1 - y0) / r.height;
    return true;
}

void GfxServer::DrawQuad(const DrawContext& context, const Rect& r, uint32_t colour, float u0, float v0, float u1,
                         float v1)
{
    SkinQuad q;
    if (!m_batch || !ClipQuad(context, r, u0, v0, u1, v1, &q))
        return;
    q.colour = ResolveColour(colour);
    q.texture = m_bound;
    // The recorder receives the clipped quad in virtual coordinates with its colour resolved;
    // quads clipped away entirely are not recorded.
    if (m_recorder)
        m_recorder->push_back(q);
    float x0 = q.x0, y0 = q.y0, x1 = q.x1, y1 = q.y1;
    if (m_device) {
        m_device->VirtualToScreen(&x0, &y0);
        m_device->VirtualToScreen(&x1, &y1);
    }
    m_batch->AddRectUV(x0, y0, q.u0, q.v0, x1, y1, q.u1, q.v1, q.colour);
}

// Uses the device without a test, so callers check m_device first.
void GfxServer::BeginSkin(int alphaRef)
{
    m_device->SetTextureStageOp(0, 1, STAGE_PRESET);
    m_device->SetTextureStageOp(0, 2, STAGE_PRESET);
    m_device->PushSetBlendMode(BLEND_ALPHA);
    m_device->SetAlphaTest(alphaRef);
    m_device->PushSetDepthMode(0);
}

void GfxServer::EndSkin()
{
    m_device->PopBlendMode();
    m_device->PopDepthMode();
    // Unlike blending and depth, the alpha test has no saved value here: it is set to 0 whatever
    // it was before BeginSkin.
    m_device->SetAlphaTest(0);
}

void GfxServer::Bind(TextureHandle texture)
{
    // Remembered for DrawQuad, which notes the texture in the quad it records.
    m_bound = texture;
    m_device->SetTexture(0, &texture, -1.0f);
}

void GfxServer::VirtualSize(TextureHandle texture, float* width, float* height)
{
    int w = 0, h = 0;
    if (texture >= 0)
        m_device->GetTextureSize(&texture, &w, &h);
    *width = (float)w;
    *height = (float)h;
    // A size of 0 stays 0 and tells the callers to stretch the piece once instead of dividing by
    // it.
    if (w > 0 && h > 0)
        m_device->ScreenToVirtual(width, height);
}

void GfxServer::Piece(const DrawContext& context, TextureHandle texture, const Rect& r, uint32_t colour, float u0,
                      float v0, float u1, float v1)
{
    Bind(texture);
    DrawQuad(context, r, colour, u0, v0, u1, v1);
}

bool GfxServer::DrawFrame(const DrawContext& context, const Rect& R, uint32_t colour)
{
    if (!m_device || !m_batch)
        return false;
    const float B = (float)m_barWidth, C = (float)m_cornerSize;
    const TextureHandle* t = m_textures;
    BeginSkin(SKIN_ALPHA_REF);
    float tw, th;
    VirtualSize(t[SKIN_BACKGROUND], &tw, &th);
    // Without a texture size the background is stretched once (0..1).
    float bu = tw > 0 ? R.width / tw : 1.0f, bv = th > 0 ? R.height / th : 1.0f;
    // A frame 300 wide over a background 100 virtual units wide gets bu = 3, so the wrapped
    // texture repeats three times.
    Piece(context, t[SKIN_BACKGROUND], R, colour, 0, 0, bu, bv);
    if (t[SKIN_LEFT] >= 0) {
        // Rect is built from two corners, not from a corner and a size. In a frame of 200 by 100
        // at the origin with B = 5 and C = 32, the left bar covers x 0..5 and y 32..68. In a frame
        // lower than 2 * C the height turns negative and ClipQuad drops the bar.
        Piece(context, t[SKIN_LEFT], Rect(R.x, R.y + C, R.x + B, R.y + R.height - C), colour, 0, 0, 1, 1);
        Rect right(R.x + R.width - B, R.y + C, R.x + R.width, R.y + R.height - C);
        if (t[SKIN_RIGHT] >= 0)
            Piece(context, t[SKIN_RIGHT], right, colour, 0, 0, 1, 1);
        else
            Piece(context, t[SKIN_LEFT], right, colour, 0, 1, 1, 0);
    }
    if (t[SKIN_TOP] >= 0) {
        Piece(context, t[SKIN_TOP], Rect(R.x + C, R.y, R.x + R.width - C, R.y + B), colour, 0, 0, 1, 1);
        // Without a bottom texture the top one is drawn with v running from 1 to 0, which turns it
        // upside down.
        Rect bottom(R.x + C, R.y + R.height - B, R.x + R.width - C, R.y + R.height);
        if (t[SKIN_BOTTOM] >= 0)
            Piece(context, t[SKIN_BOTTOM], bottom, colour, 0, 0, 1, 1);
        else
            Piece(context, t[SKIN_TOP], bottom, colour, 0, 1, 1, 0);
    }
    Rect topLeft(R.x, R.y, R.x + C, R.y + C);
    Rect bottomLeft(R.x, R.y + R.height - C, R.x + C, R.y + R.height);
    Rect topRight(R.x + R.width - C, R.y, R.x + R.width, R.y + C);
    Rect bottomRight(R.x + R.width - C, R.y + R.height - C, R.x + R.width, R.y + R.height);
    Piece(context, t[SKIN_TOP_LEFT], topLeft, colour, 0, 0, 1, 1);
    // The top right handle decides for all three other corners. Without it the top left texture is
    // mirrored: v swapped for the bottom left, u for the top right, and both for the bottom right.
    if (t[SKIN_TOP_RIGHT] >= 0) {
        Piece(context, t[SKIN_BOTTOM_LEFT], bottomLeft, colour, 0, 0, 1, 1);
        Piece(context, t[SKIN_TOP_RIGHT], topRight, colour, 0, 0, 1, 1);
        Piece(context, t[SKIN_BOTTOM_RIGHT], bottomRight, colour, 0, 0, 1, 1);
    } else {
        Piece(context, t[SKIN_TOP_LEFT], bottomLeft, colour, 0, 1, 1, 0);
        Piece(context, t[SKIN_TOP_LEFT], topRight, colour, 1, 0, 0, 1);
        Piece(context, t[SKIN_TOP_LEFT], bottomRight, colour, 1, 1, 0, 0);
    }
    EndSkin();
    return true;
}

bool GfxServer::DrawButton(const DrawContext& context, const Rect& R, uint32_t colour, bool pressed)
{
    if (!m_device || !m_batch)
        return false;
    TextureHandle left = m_textures[pressed ? SKIN_BTN_LEFT_DOWN : SKIN_BTN_LEFT_UP];
    TextureHandle right = m_textures[pressed ? SKIN_BTN_RIGHT_DOWN : SKIN_BTN_RIGHT_UP];
    TextureHandle centre = m_textures[pressed ? SKIN_BTN_CENTRE_DOWN : SKIN_BTN_CENTRE_UP];
    const float H = R.height;
    BeginSkin(SKIN_ALPHA_REF);
    Piece(context, left, Rect(R.x, R.y, R.x + H, R.y + H), colour, 0, 0, 1, 1);
    Piece(context, right, Rect(R.x + R.width - H, R.y, R.x + R.width, R.y + H), colour, 0, 0, 1, 1);
    float tw, th;
    VirtualSize(centre, &tw, &th);
    // The ends are squares as wide as the button is high, and the centre takes the rest: a button
    // of 120 by 20 leaves 80, which a centre texture 16 units wide fills with 5 repeats. A button
    // no wider than its two ends has no centre, as ClipQuad rejects the empty width.
    float width = R.width - 2 * H;
    Piece(context, centre, Rect(R.x + H, R.y, R.x + H + width, R.y + H), colour, 0, 0, tw > 0 ? width / tw : 1.0f, 1);
    EndSkin();
    return true;
}

bool GfxServer::DrawImage(const DrawContext& context, const Rect& r, uint32_t colour, TextureHandle texture)
{
    if (!m_device || !m_batch)
        return false;
    BeginSkin(SKIN_ALPHA_REF);
    Piece(context, texture, r, colour, 0, 0, 1, 1);
    EndSkin();
    return true;
}

bool GfxServer::DrawBar(const DrawContext& context, const Rect& r, uint32_t colour)
{
    if (!m_device || !m_batch)
        return false;
    // Saves the current mode without choosing a new one; the mode is set further down, once the
    // colour is resolved.
    m_device->PushBlendMode();
    m_device->PushSetDepthMode(0);
    TextureHandle none = -1;
    m_device->SetTexture(0, &none, -1.0f);
    m_device->SetTexture(1, &none, -1.0f);
    // The textures were cleared on the device directly and not through Bind, so the remembered
    // handle is updated by hand.
    m_bound = -1;
    m_device->SetTextureStageOp(0, 1, STAGE_PRESET);
    m_device->SetTextureStageOp(0, 2, STAGE_PRESET);
    // Blending follows the colour drawn: a table entry carries its own alpha.
    m_device->SetBlendMode((ResolveColour(colour) >> 24) != 0 ? BLEND_ALPHA : 0);
    DrawQuad(context, r, colour, 0, 0, 1, 1);
    m_device->PopDepthMode();
    m_device->PopBlendMode();
    return true;
}

// The handle is not kept and the drawing and measuring calls take no font, so this runs before
// each of them.
void GfxServer::FontSelect()
{
    FontHandle font;
    m_text->LoadFont(&font, "Tahoma", 12, 1, m_charset);
}

bool GfxServer::DrawText(const DrawContext& context, Point2 offset, const String& text, int mode)
{
    if (!m_text)
        return false;
    FontSelect();
    // The offset counts from the placement's corner. Text goes to the text service and not through
    // DrawQuad, so the recorder does not see it.
    float position[2] = {context.placement.x + offset.x, context.placement.y + offset.y};
    TextBox box;
    box.box = context.placement;
    box.clip = context.clip;
    // The glyphs carry their coverage in alpha: drawn without the skin's
    // blending, each caption would stand on an opaque black box.
    if (m_device)
        BeginSkin(TEXT_ALPHA_REF);
    m_text->DrawTextBox(position, text.text(), box, mode);
    if (m_device)
        EndSkin();
    return true;
}

Point2 GfxServer::MeasureText(const String& text, const TextBox* box)
{
    Point2 size = {0, 0};
    if (!m_text)
        return size;
    FontSelect();
    float measured[2] = {0, 0};
    // With a box the text is measured against the fixed wrap width, without one it is measured by
    // the plain call. When no text service is bound the size is 0 by 0.
    if (box)
        m_text->MeasureTextBox(text.text(), measured, MEASURE_WRAP_WIDTH, box);
    else
        m_text->MeasureText(text.text(), measured, -1, nullptr, nullptr, nullptr);
    size.x = measured[0];
    size.y = measured[1];
    return size;
}
