// Ready-made windows: a push button, a check button, a horizontal slider
// and a one-line edit field. Each tells its parent through NotifyParent
// (EVENT_NOTIFY through the ring, the parameter being the widget's id) and
// draws with the skin server.
//
// Rules:
// - A button notifies on the release of a press made inside it, once on the
//   press of Enter and on the release of Space; leaving it or losing the
//   focus drops a press silently.
// - A slider's value runs from 0 to maximum - minimum and follows the mouse
//   while the left button holds the capture; each change notifies once.
// - An edit field's text is its caption; each key that changes it notifies
//   once. Style EDIT_DIGITS_ONLY takes only the digits (without modifiers).
// - Button images are device textures owned by the button. Main thread only.
#pragma once

#include "renderdevice.h"
#include "wnd.h"

const uint32_t BUTTON_STYLE = WND_VISIBLE | WND_CENTRED_CAPTION | WND_TAKES_FOCUS | WND_TAB_STOP;
const uint32_t EDIT_STYLE = WND_VISIBLE | WND_TAKES_FOCUS | WND_TAB_STOP;
const uint32_t EDIT_DIGITS_ONLY = 0x80;

// Low bytes of the KeyChar the widgets look at.
const int KEYCHAR_BACKSPACE = 2;
const int KEYCHAR_ENTER = 4;
const int KEYCHAR_SPACE = 32;

class ButtonWnd : public Wnd
{
public:
    enum
    {
        IMAGE_UP = 0,
        IMAGE_IN,
        IMAGE_OUT,
        IMAGE_DOWN,
        IMAGE_COUNT
    };

    ButtonWnd();
    // Gives the four images back to the device.
    ~ButtonWnd() override;

    // Then "btnIsImaged" and, when imaged, "btnImage", "btnImageDown",
    // "btnImageIn", "btnImageOut" (texture files).
    bool ReadFromXmlNode(XmlDocument* document, XmlNode* element) override;
    bool WriteToXmlNode(XmlDocument* document, XmlNode* element) override;
    bool Create(const String& caption, uint32_t style, const Rect& rect, int id) override;
    // The down or up image when imaged, else the skin button.
    void DrawFrame(const DrawContext& context, int colour) override;
    bool OnMouseLeave() override;
    bool OnLButton(int down, Point2 p) override;
    bool OnKey(intptr_t key, int pressed) override;
    bool OnFocusLost() override;

    bool IsPressed() const { return m_pressed != 0; }
    bool IsImaged() const { return m_imaged != 0; }
    TextureHandle Image(int which) const { return m_images[which]; }
    // Loads file (flags 2) as image which, giving the earlier one back first;
    // false when it did not load.
    bool SetImage(int which, const String& file);
    void SetImaged(bool imaged) { m_imaged = imaged ? 1 : 0; }

protected:
    void ReleaseImages();

    int m_pressed;
    int m_imaged;
    TextureHandle m_images[IMAGE_COUNT];
};

class CheckButtonWnd : public ButtonWnd
{
public:
    CheckButtonWnd();

    bool Create(const String& caption, uint32_t style, const Rect& rect, int id) override;
    // The skin button, down while checked.
    void DrawFrame(const DrawContext& context, int colour) override;
    // Frame colour 2 (mouse-over) while checked, else 0; then the caption.
    bool Draw(const DrawContext& context) override;

    // Only the owner sets it; nothing in the framework does.
    void SetChecked(bool checked) { m_checked = checked ? 1 : 0; }
    bool IsChecked() const { return m_checked != 0; }

protected:
    int m_checked;
};

class SliderWnd : public Wnd
{
public:
    SliderWnd();

    bool Create(const String& caption, uint32_t style, const Rect& rect, int id) override;
    // The frame and caption, the track and the knob.
    bool Draw(const DrawContext& context) override;
    bool OnMouseLeave() override;
    bool OnMouseMove(Point2 p, Point2 motion) override;
    bool OnLButton(int down, Point2 p) override;

    // A range with maximum below minimum is refused (false, nothing
    // changed); the value is clamped into the new range.
    bool SetRange(int minimum, int maximum);
    // Clamped into 0 .. maximum - minimum; notifies nothing.
    void SetValue(int value);
    int GetValue() const { return m_value; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    bool IsSliding() const { return m_dragging != 0; }
    // The knob's left edge for the current value; false when the range is 0.
    bool KnobX(float* x) const;

protected:
    int m_minimum;
    int m_maximum;
    int m_value;
    int m_lastNotified;
    uint8_t m_dragging;
};

class EditWnd : public Wnd
{
public:
    EditWnd();

    // Class id 3; the style given gains EDIT_STYLE.
    bool Create(const String& caption, uint32_t style, const Rect& rect, int id) override;
    // The frame and text, then a caret that shows half of each second while
    // the field has the focus.
    bool Draw(const DrawContext& context) override;
    // Backspace, printable characters and the space; Tab and Enter are left
    // to the parent (false); a release is taken without effect.
    bool OnKey(intptr_t key, int pressed) override;
};

// Makes a new widget of a class id 3..6; null for other ids.
Wnd* CreateWidget(int classId);
