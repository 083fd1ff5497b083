// Buttons, check buttons, sliders and edit fields.
#include "widgets.h"

#include <math.h>
#include <stdio.h>

#include <new>

#include "coreservices.h"
#include "frametimer.h"
#include "gfxserver.h"
#include "wndstation.h"
#include "xml.h"

namespace {

const int IMAGE_TEXTURE_FLAGS = 2;
const uint32_t TRACK_COLOUR = 0x50FFFFFFu;
const uint32_t KNOB_COLOUR = 0x80FFFFFFu;

// The XML attribute of each image, in the order of ButtonWnd's images.
const char* const IMAGE_ATTRIBUTES[ButtonWnd::IMAGE_COUNT] = {"btnImage", "btnImageIn", "btnImageOut", "btnImageDown"};

// The skin's context is the window's own rectangle on the screen.
Rect Local(const Rect& r) { return Rect(0, 0, r.width, r.height); }

}  // namespace

// The base constructor has already set the class id, style and caption mode of a plain window, so
// the body replaces them. The image handles start at -1, which the rest of the class takes as "no
// texture".
ButtonWnd::ButtonWnd() : m_pressed(0), m_imaged(0)
{
    m_classId = CLASS_BUTTON_WND;
    m_style = BUTTON_STYLE;
    m_captionMode = 0;
    for (TextureHandle& t : m_images)
        t = -1;
}

ButtonWnd::~ButtonWnd() { ReleaseImages(); }

void ButtonWnd::ReleaseImages()
{
    for (TextureHandle& t : m_images) {
        if (t >= 0 && gfxServer.Device())
            gfxServer.Device()->ReleaseTexture(&t);
        t = -1;
    }
}

// The index is not checked: callers must pass 0 to IMAGE_COUNT - 1. On failure the old image is
// already gone, since it is released before the load.
bool ButtonWnd::SetImage(int which, const String& file)
{
    TextureHandle& t = m_images[which];
    // A node read twice (an extern one) must not leak the first image.
    if (t >= 0 && gfxServer.Device())
        gfxServer.Device()->ReleaseTexture(&t);
    t = -1;
    RenderDevice* device = gfxServer.Device();
    return device && device->LoadTexture(&t, file, IMAGE_TEXTURE_FLAGS) && t >= 0;
}

bool ButtonWnd::Create(const String& caption, uint32_t style, const Rect& rect, int id)
{
    return CreateAs(caption, style, rect, id, CLASS_BUTTON_WND);
}

bool ButtonWnd::ReadFromXmlNode(XmlDocument* document, XmlNode* element)
{
    if (!Wnd::ReadFromXmlNode(document, element))
        return false;
    ReadIntAttribute(m_imaged, element, "btnIsImaged");
    // The image attributes are looked at only when the flag is non-zero, and an absent one leaves
    // its slot as it was.
    if (m_imaged) {
        for (int i = 0; i < IMAGE_COUNT; ++i) {
            String file;
            if (ReadStringAttribute(file, element, IMAGE_ATTRIBUTES[i]))
                SetImage(i, file);
        }
    }
    return true;
}

bool ButtonWnd::WriteToXmlNode(XmlDocument* document, XmlNode* element)
{
    if (!Wnd::WriteToXmlNode(document, element))
        return false;
    char text[32];
    snprintf(text, sizeof text, "%d", m_imaged);
    element->SetAttribute("btnIsImaged", text);
    // Texture names come from the device, so without one only the flag is written and the call
    // still succeeds.
    if (!m_imaged || !gfxServer.Device())
        return true;
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        if (m_images[i] < 0)
            continue;
        String name;
        gfxServer.Device()->GetTextureName(&m_images[i], name);
        element->SetAttribute(IMAGE_ATTRIBUTES[i], name.text());
    }
    return true;
}

void ButtonWnd::DrawFrame(const DrawContext& context, int colour)
{
    // Only the down and up images are drawn here, picked by m_pressed; the colour is passed on in
    // both modes.
    if (m_imaged)
        gfxServer.DrawImage(context, Local(m_rect), (uint32_t)colour, m_images[m_pressed ? IMAGE_DOWN : IMAGE_UP]);
    else
        gfxServer.DrawButton(context, Local(m_rect), (uint32_t)colour, m_pressed != 0);
}

bool ButtonWnd::OnMouseLeave()
{
    // Leaving cancels the press: a later release finds m_pressed at 0 and posts no click.
    m_pressed = 0;
    return Wnd::OnMouseLeave();
}

bool ButtonWnd::OnFocusLost()
{
    m_pressed = 0;
    return Wnd::OnFocusLost();
}

bool ButtonWnd::OnLButton(int down, Point2 p)
{
    // A release counts as a click only if this button saw the press, so the old m_pressed must be
    // tested before it is overwritten.
    if (!down && m_pressed)
        NotifyParent(m_id);
    m_pressed = down;
    return Wnd::OnLButton(down, p);
}

bool ButtonWnd::OnKey(intptr_t key, int pressed)
{
    // Only the low 8 bits select the key, so modifier bits above them make no difference.
    switch ((int)key & 0xFF) {
    case KEYCHAR_ENTER:
        // One key stroke is one click: the release is taken silently.
        if (pressed)
            NotifyParent(m_id);
        m_pressed = 0;
        return true;
    case KEYCHAR_SPACE:
        // Space clicks on release, unlike Enter. If the focus is lost in between, OnFocusLost
        // clears m_pressed and the release posts nothing.
        if (!pressed && m_pressed)
            NotifyParent(m_id);
        m_pressed = pressed;
        return true;
    default: return false;
    }
}

CheckButtonWnd::CheckButtonWnd() : m_checked(0) { m_classId = CLASS_CHECK_BUTTON_WND; }

bool CheckButtonWnd::Create(const String& caption, uint32_t style, const Rect& rect, int id)
{
    m_checked = 0;
    return CreateAs(caption, style, rect, id, CLASS_CHECK_BUTTON_WND);
}

void CheckButtonWnd::DrawFrame(const DrawContext& context, int colour)
{
    // The checked state, not m_pressed, decides whether the button looks pushed in, and the images
    // of ButtonWnd are not used.
    gfxServer.DrawButton(context, Local(m_rect), (uint32_t)colour, m_checked != 0);
}

bool CheckButtonWnd::Draw(const DrawContext& context)
{
    // The frame colour follows the check state, 2 or 0, in place of m_frameColour.
    if (!(m_style & WND_NO_FRAME))
        DrawFrame(context, m_checked ? 2 : 0);
    DrawCaption(context);
    return true;
}

SliderWnd::SliderWnd() : m_minimum(0), m_maximum(10), m_value(0), m_lastNotified(0), m_dragging(0)
{
    m_classId = CLASS_SLIDER_WND;
    m_style = WND_VISIBLE;
}

bool SliderWnd::Create(const String& caption, uint32_t style, const Rect& rect, int id)
{
    // Create puts the range back to 0..10 and the value to 0, so SetRange and SetValue have to
    // come after it.
    m_minimum = 0;
    m_maximum = 10;
    m_value = 0;
    m_lastNotified = 0;
    return CreateAs(caption, style, rect, id, CLASS_SLIDER_WND);
}

bool SliderWnd::SetRange(int minimum, int maximum)
{
    // A reversed range is refused and changes nothing. Equal bounds are accepted: the value then
    // can only be 0, and no knob is drawn.
    if (maximum < minimum)
        return false;
    m_minimum = minimum;
    m_maximum = maximum;
    // The value is clamped again to the new range: a value of 10 with a range of 5..8 becomes 3.
    SetValue(m_value);
    return true;
}

// The value is an offset from the minimum, from 0 to maximum - minimum. With a range of 20..30, an
// offset of 5 stands for 25, while passing 25 is clamped to 10. Updating m_lastNotified as well
// means that a value set by the program is not reported to the parent.
void SliderWnd::SetValue(int value)
{
    int range = m_maximum - m_minimum;
    m_value = value < 0 ? 0 : value > range ? range : value;
    m_lastNotified = m_value;
}

bool SliderWnd::KnobX(float* x) const
{
    // An empty range would divide by zero below; Draw leaves the knob out when this returns false.
    // With width 110 and value 5 of 10, x is 5 + 100 * 0.5 - 2 = 53.
    int range = m_maximum - m_minimum;
    if (range <= 0)
        return false;
    // The knob (5 wide) is centred on the value's place along the track.
    *x = 5 + (m_rect.width - 10) * (float)m_value / (float)range - 2;
    return true;
}

bool SliderWnd::Draw(const DrawContext& context)
{
    Wnd::Draw(context);
    float w = m_rect.width, h = m_rect.height;
    gfxServer.DrawBar(context, Rect(5, 9, w - 5, h - 9), TRACK_COLOUR);
    float x;
    if (KnobX(&x)) {
        float y = h / 2 - 7;
        gfxServer.DrawBar(context, Rect(x, y, x + 5, y + 15), KNOB_COLOUR);
    }
    return true;
}

bool SliderWnd::OnMouseLeave()
{
    m_dragging = 0;
    return Wnd::OnMouseLeave();
}

bool SliderWnd::OnMouseMove(Point2 p, Point2 motion)
{
    WndStation* station = GetStation();
    // Dragging lasts only while this slider holds the capture, so losing it to another window
    // stops the drag at the value reached.
    if (!station || station->GetCapture() != this)
        m_dragging = 0;
    if (m_dragging) {
        float x = p.x / m_rect.width;
        // A zero width gives NaN when p.x is also 0, and NaN passes both range comparisons, so it
        // is caught before the conversion to int.
        if (isnan(x) || x < 0)
            x = 0;
        if (x > 1)
            x = 1;
        // The fraction is cut off, not rounded: at width 100 and range 10, x = 59 gives 5, and 10
        // is reached only at x = 100 or beyond.
        m_value = (int)(x * (float)(m_maximum - m_minimum));
        // The parent hears of a change of step, not of each movement within the same step.
        if (m_value != m_lastNotified) {
            NotifyParent(m_id);
            m_lastNotified = m_value;
        }
    }
    return Wnd::OnMouseMove(p, motion);
}

bool SliderWnd::OnLButton(int down, Point2 p)
{
    m_dragging = down ? 1 : 0;
    WndStation* station = GetStation();
    if (station)
        station->SetCapture(down ? this : nullptr);
    // A press moves the value straight to the pointer. The capture must be set first, because
    // OnMouseMove drops the drag without it. On a release m_dragging is already 0, so the value
    // stays.
    OnMouseMove(p, Point2{0, 0});
    return Wnd::OnLButton(down, p);
}

EditWnd::EditWnd() { m_classId = CLASS_EDIT_WND; }

bool EditWnd::Create(const String& caption, uint32_t style, const Rect& rect, int id)
{
    bool ok = CreateAs(caption, style, rect, id, CLASS_EDIT_WND);
    // CreateAs leaves the style alone when given 0; this assignment makes sure the EDIT_STYLE bits
    // are present in that case too.
    m_style = style | EDIT_STYLE;
    return ok;
}

bool EditWnd::OnKey(intptr_t key, int pressed)
{
    // Releases are taken without effect, so each key stroke edits the text once.
    if (!pressed)
        return true;
    int keyChar = (int)key & 0xFFFF;
    int c = keyChar & 0xFF;
    String before = m_caption;
    if (c == KEYCHAR_BACKSPACE) {
        if (m_caption.length() > 0)
            m_caption = m_caption.substr(0, m_caption.length() - 1);
    } else if (c == KEYCHAR_TAB || c == KEYCHAR_ENTER) {
        // Tab and Enter are reported as not handled and leave the text unchanged; Wnd::HandleTab
        // is what moves between tab stops.
        return false;
    } else if (c >= 32 && c <= 127) {
        // The digit test uses 16 bits, not the 8 in c, so a digit key with a modifier bit set is
        // refused in a digits-only field.
        bool digit = keyChar >= '0' && keyChar <= '9';
        if (!(m_style & EDIT_DIGITS_ONLY) || digit) {
            char one[2] = {(char)c, 0};
            m_caption += one;
        }
    }
    // Comparing with the old text keeps a Backspace in an empty field or a refused character from
    // notifying the parent.
    if (CompareText(m_caption.text(), before.text()) != 0)
        NotifyParent(m_id);
    return true;
}

bool EditWnd::Draw(const DrawContext& context)
{
    Wnd::Draw(context);
    FrameTimer* timer = coreServices ? coreServices->m_timer : nullptr;
    uint32_t ms = timer ? timer->NowValue() : 0;
    // The cursor mark shows in the later half of each second: at 1700 ms the remainder 700 shows
    // it, at 1300 ms 300 does not. Without a timer ms stays 0 and the mark is never drawn.
    if (m_focus && ms % 1000 > 500) {
        Point2 size = gfxServer.MeasureText(m_caption, nullptr);
        gfxServer.DrawText(context, Point2{size.x, 0}, "_", 0);
    }
    return true;
}

// The result is null both for a class id not listed here and for a failed allocation, so callers
// must check it. The new widget still needs its Create or ReadFromXmlNode call to get a rectangle
// and caption.
Wnd* CreateWidget(int classId)
{
    switch (classId) {
    case CLASS_EDIT_WND: return new (std::nothrow) EditWnd();
    case CLASS_BUTTON_WND: return new (std::nothrow) ButtonWnd();
    case CLASS_CHECK_BUTTON_WND: return new (std::nothrow) CheckButtonWnd();
    case CLASS_SLIDER_WND: return new (std::nothrow) SliderWnd();
    default: return nullptr;
    }
}
