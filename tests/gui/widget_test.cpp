// The widgets through the window station and its ring: button clicks by
// mouse and keys, the slider's value and notifications, the edit field's
// keys, and the XML round trip of each widget class.
#include <string>
#include <vector>

#include "gfxserver.h"
#include "gui_fixture.h"
#include "image_fixtures.h"
#include "widgets.h"
#include "xml.h"

namespace {

// Bit that the tests add to a key character for a held Shift. The button is expected to ignore it,
// the digits-only edit field to refuse '7' because of it.
const int KEYCHAR_LSHIFT_FLAG = 0x2000;

}  // namespace

// Puts a 1024 x 768 probe window under the application and hangs the widget under test beneath it.
// Widgets report to their parent, so the tests read the outcome from the probe's notification
// count and last parameter.
class WidgetTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        gfxServer.Bind(device, nullptr, nullptr, 0);
        parent = static_cast<ProbeWnd*>(MakeWnd(app, "parent", Rect(0, 0, 1024, 768)));
    }
    void TearDown() override
    {
        // The order mirrors SetUp: the windows go while the graphics server is still bound to the
        // device, because a button gives its textures back when it is destroyed.
        app->Destroy();
        gfxServer.Bind(nullptr, nullptr, nullptr, 0);
        GuiTest::TearDown();
    }
    // The widget is created before it joins the parent. The style given here need not be the whole
    // style, as a class can add bits of its own: a button created with 0 reports 0x1E00.
    template <class W>
    W* Add(Rect rect, int id, uint32_t style = 0)
    {
        W* w = new W;
        w->Create("w", style, rect, id);
        parent->AddChild(w);
        return w;
    }
    void Focus(Wnd* w)
    {
        app->SetActive(w);
        app->Deliver();
        // Cleared only after the focus events have been delivered, so that a test counts from 0
        // whatever the change of focus sent.
        parent->notifies = 0;
    }

    ProbeWnd* parent = nullptr;
};

TEST_F(WidgetTest, ButtonClicksOnReleaseOnly)
{
    // 128 x 128 virtual at (128, 128): pixels 100..200 across, 100..200 down.
    ButtonWnd* b = Add<ButtonWnd>(Rect(128, 128, 256, 256), 42);
    EXPECT_EQ(CLASS_BUTTON_WND, b->GetClassId());
    EXPECT_EQ(0x1E00u, b->GetStyle());
    Mouse(EVENT_MOUSE_MOVE, 150, 150);
    Mouse(EVENT_MOUSE_BUTTON0, 150, 150, 1);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(0, parent->notifies);
    Mouse(EVENT_MOUSE_BUTTON0, 150, 150, 0);
    EXPECT_EQ(1, parent->notifies);
    EXPECT_EQ(42, parent->lastParameter);

    // Press, leave, release elsewhere: nothing.
    Mouse(EVENT_MOUSE_BUTTON0, 150, 150, 1);
    Mouse(EVENT_MOUSE_MOVE, 400, 400);
    EXPECT_FALSE(b->IsPressed());
    Mouse(EVENT_MOUSE_BUTTON0, 400, 400, 0);
    // Coming back and releasing without a new press must not click either, so the total stays at
    // 1.
    Mouse(EVENT_MOUSE_MOVE, 150, 150);
    Mouse(EVENT_MOUSE_BUTTON0, 150, 150, 0);
    EXPECT_EQ(1, parent->notifies);
}

TEST_F(WidgetTest, ButtonKeys)
{
    ButtonWnd* b = Add<ButtonWnd>(Rect(128, 128, 256, 256), 7);
    Focus(b);
    ASSERT_EQ(b, app->GetFocus());
    struct Step
    {
        int keyChar;
        bool down;
        int notifies;  // running total
        bool pressed;
    } steps[] = {
        {KEYCHAR_ENTER, true, 1, false},
        {KEYCHAR_ENTER, false, 1, false},  // once, on the press
        {KEYCHAR_SPACE, true, 1, true},
        {KEYCHAR_SPACE, false, 2, false},  // on the release
        {KEYCHAR_SPACE | KEYCHAR_LSHIFT_FLAG, true, 2, true},
        {KEYCHAR_SPACE | KEYCHAR_LSHIFT_FLAG, false, 3, false},  // modifiers ignored
        {'a', true, 3, false},
        {KEYCHAR_SPACE, false, 3, false},  // release without press
    };
    // The steps share one button and build on each other: a Space release counts only if an
    // earlier step pressed it. Reordering them changes the expected totals.
    for (const Step& s : steps) {
        Key(s.keyChar, s.down);
        EXPECT_EQ(s.notifies, parent->notifies) << s.keyChar << " " << s.down;
        EXPECT_EQ(s.pressed, b->IsPressed()) << s.keyChar << " " << s.down;
    }
    EXPECT_FALSE(b->OnKey('a', 1));
    // Losing the focus drops a press silently.
    Key(KEYCHAR_SPACE, true);
    // The focus moves between press and release. Delivering the events clears the pressed state,
    // so the later release has nothing to complete and the total stays at 3.
    app->SetActive(parent);
    app->Deliver();
    EXPECT_FALSE(b->IsPressed());
    Key(KEYCHAR_SPACE, false);
    EXPECT_EQ(3, parent->notifies);
}

TEST_F(WidgetTest, CheckButtonStartsUncheckedAndCreateClearsIt)
{
    CheckButtonWnd* c = Add<CheckButtonWnd>(Rect(0, 0, 100, 20), 3);
    EXPECT_EQ(CLASS_CHECK_BUTTON_WND, c->GetClassId());
    EXPECT_FALSE(c->IsChecked());
    c->SetChecked(true);
    EXPECT_TRUE(c->IsChecked());
    c->Create("again", 0, Rect(0, 0, 100, 20), 3);
    EXPECT_FALSE(c->IsChecked());
}

TEST_F(WidgetTest, SliderValueAndNotifications)
{
    SliderWnd* s = Add<SliderWnd>(Rect(128, 128, 228, 148), 9);  // 100 wide
    EXPECT_EQ(CLASS_SLIDER_WND, s->GetClassId());
    EXPECT_EQ(0, s->GetMinimum());
    EXPECT_EQ(10, s->GetMaximum());
    // The point is relative to the slider, whose left edge is at 128. Pressing at x 0 keeps the
    // value at 0, so it adds nothing to the notification count.
    s->OnLButton(1, Point2{0, 5});
    EXPECT_EQ(s, app->GetCapture());
    EXPECT_TRUE(s->IsSliding());
    // The value is x * 10 / 100, cut down to a whole number and held within 0..10: 55 gives 5.5,
    // so 5, and 99.9 gives 9, not 10. Moving from 55 to 58 keeps the 5 and sends no second
    // notification.
    struct Step
    {
        float x;
        int value, notifies;
    } steps[] = {{55, 5, 1}, {58, 5, 1}, {-30, 0, 2}, {250, 10, 3}, {99.9f, 9, 4}};
    for (const Step& st : steps) {
        s->OnMouseMove(Point2{st.x, 5}, Point2{0, 0});
        // Notifications wait in the ring until delivered, so the parent's count is only current
        // after this call.
        app->Deliver();
        EXPECT_EQ(st.value, s->GetValue()) << st.x;
        EXPECT_EQ(st.notifies, parent->notifies) << st.x;
    }
    s->OnLButton(0, Point2{99.9f, 5});
    EXPECT_EQ(nullptr, app->GetCapture());
    s->OnMouseMove(Point2{10, 5}, Point2{0, 0});  // not dragging: no change
    EXPECT_EQ(9, s->GetValue());

    // Capture taken away: the drag stops.
    s->OnLButton(1, Point2{50, 5});
    // The press at 50 set the value to 5. With the capture gone, a move to 10, which would have
    // given 1, must end the drag and leave the value alone.
    app->SetCapture(nullptr);
    s->OnMouseMove(Point2{10, 5}, Point2{0, 0});
    EXPECT_FALSE(s->IsSliding());
    EXPECT_EQ(5, s->GetValue());
}

TEST_F(WidgetTest, SliderRangeAndKnob)
{
    SliderWnd* s = Add<SliderWnd>(Rect(0, 0, 110, 30), 1);
    float x;
    // The slider is 110 wide and the knob travels 100 from x 3, so its place is 3 + 100 * value /
    // (maximum - minimum). The value counts from the minimum: in 5..6 the value 1 gives 3 + 100 *
    // 1 / 1 = 103.
    struct Case
    {
        int minimum, maximum;
        bool accepted;
        int value;
        bool knob;
        float knobX;
    } cases[] = {
        {0, 10, true, 0, true, 3},     // left end of the track
        {0, 10, true, 10, true, 103},  // right end, not beyond it
        {5, 6, true, 1, true, 103},    // a range of 1 divides by 1
        {3, 3, true, 0, false, 0},     // no range, no knob
        {4, 2, false, 0, false, 0},    // refused: the range stays 3..3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, s->SetRange(c.minimum, c.maximum)) << c.minimum << ".." << c.maximum;
        s->SetValue(c.value);
        EXPECT_EQ(c.knob, s->KnobX(&x));
        // x has no initial value, so it is only compared when KnobX reports a knob.
        if (c.knob) {
            EXPECT_FLOAT_EQ(c.knobX, x);
        }
    }
    EXPECT_EQ(3, s->GetMinimum());
    s->SetRange(0, 4);
    s->SetValue(9);
    EXPECT_EQ(4, s->GetValue());
}

TEST_F(WidgetTest, EditFieldKeys)
{
    EditWnd* e = Add<EditWnd>(Rect(0, 0, 200, 20), 5);
    EXPECT_EQ(CLASS_EDIT_WND, e->GetClassId());
    EXPECT_EQ(0x1A00u, e->GetStyle() & 0x1A00u);
    // Created again because Add gave it the caption "w" and no digits-only style; the first step
    // needs an empty field.
    e->Create("", EDIT_DIGITS_ONLY, Rect(0, 0, 200, 20), 5);
    Focus(e);
    ASSERT_EQ(e, app->GetFocus());
    struct Step
    {
        int keyChar;
        bool down;
        const char* text;
        int notifies;
    } steps[] = {
        {KEYCHAR_BACKSPACE, true, "", 0},  // empty: nothing
        {'7', true, "7", 1},
        {'7', false, "7", 1},                       // releases do nothing
        {'7' | KEYCHAR_LSHIFT_FLAG, true, "7", 1},  // Shift+7 refused
        {'a', true, "7", 1},
        {'3', true, "73", 2},
        {KEYCHAR_BACKSPACE, true, "7", 3},
    };
    // Refused keys leave both text and count as they were: the count follows changes of the text,
    // not key presses.
    for (const Step& s : steps) {
        Key(s.keyChar, s.down);
        EXPECT_STREQ(s.text, e->GetCaption().text()) << s.keyChar;
        EXPECT_EQ(s.notifies, parent->notifies) << s.keyChar;
    }
    // Tab and Enter presses are declined by returning false, while the release of Enter is
    // reported as handled.
    EXPECT_FALSE(e->OnKey(KEYCHAR_TAB, 1));
    EXPECT_FALSE(e->OnKey(KEYCHAR_ENTER, 1));
    EXPECT_TRUE(e->OnKey(KEYCHAR_ENTER, 0));

    EditWnd* field = Add<EditWnd>(Rect(0, 30, 200, 50), 6, WND_VISIBLE);
    field->Create("", WND_VISIBLE, Rect(0, 30, 200, 50), 6);
    Focus(field);
    // Without the digits-only style the field takes all five, the space and 0x7F included, and
    // notifies once for each.
    for (int c : {(int)'H', (int)'i', (int)' ', (int)'!', 0x7F})
        Key(c);
    EXPECT_EQ(5, parent->notifies);
    EXPECT_EQ(5, field->GetCaption().length());
}

TEST_F(WidgetTest, XmlRoundTripOfEachWidget)
{
    // Two different files, so that the button holds two textures that can be counted.
    WriteFileBytes(Path("up.tga"), MakeTga(8, 8, 32, false, [](int, int) { return 0xFF0000FFu; }));
    WriteFileBytes(Path("down.tga"), MakeTga(8, 8, 32, false, [](int, int) { return 0xFF00FF00u; }));
    std::string tree = "<Node name=\"root\" class=\"Wnd\" org=\"0 0 500 500\">"
                       "<Node name=\"b\" class=\"ButtonWnd\" org=\"1 2 3 4\" id=\"11\" btnIsImaged=\"1\" btnImage=\"" +
                       Path("up.tga") + "\" btnImageDown=\"" + Path("down.tga") +
                       "\" btnImageIn=\"\" />"
                       "<Node name=\"c\" class=\"CheckButtonWnd\" org=\"5 6 7 8\" id=\"12\" />"
                       "<Node name=\"s\" class=\"SliderWnd\" org=\"0 0 100 20\" id=\"13\" />"
                       "<Node name=\"e\" class=\"EditWnd\" org=\"0 0 100 20\" id=\"14\" style=\"640\" />"
                       "</Node>";
    Write("tree.xml", tree);
    String error;
    XmlDocument* doc = ReadXmlFile(Path("tree.xml").c_str(), &error);
    ASSERT_NE(nullptr, doc) << error.text();
    XmlNode* element = new XmlNode;
    ASSERT_TRUE(doc->FirstChild(element, "Node"));
    Object* root = ChildNodeFromXmlNode(parent, doc, element);
    ASSERT_NE(nullptr, root);
    auto* b = dynamic_cast<ButtonWnd*>(root->FindChild("b"));
    auto* c = dynamic_cast<CheckButtonWnd*>(root->FindChild("c"));
    auto* s = dynamic_cast<SliderWnd*>(root->FindChild("s"));
    auto* e = dynamic_cast<EditWnd*>(root->FindChild("e"));
    ASSERT_TRUE(b && c && s && e);
    EXPECT_TRUE(b->IsImaged());
    EXPECT_LE(0, b->Image(ButtonWnd::IMAGE_UP));
    EXPECT_LE(0, b->Image(ButtonWnd::IMAGE_DOWN));
    EXPECT_EQ(-1, b->Image(ButtonWnd::IMAGE_IN));
    EXPECT_EQ(11, b->GetId());
    EXPECT_EQ(CLASS_CHECK_BUTTON_WND, c->GetClassId());
    // The style in the file is added to the class's own bits and does not replace them.
    EXPECT_EQ(640u | EDIT_STYLE, e->GetStyle());
    EXPECT_TRUE(e->GetStyle() & EDIT_DIGITS_ONLY);

    // Reading the button again (an extern node is read twice) keeps one
    // reference per image.
    int live = fakeLiveTextures;
    XmlNode* be = new XmlNode;
    ASSERT_TRUE(element->FirstChild(be, "Node"));
    ASSERT_TRUE(b->ReadFromXmlNode(doc, be));
    EXPECT_EQ(live, fakeLiveTextures);
    be->Release();

    XmlDocument* out = NewXmlDocument();
    XmlNode* node = out->CreateNode(XML_ELEMENT, "Node");
    ASSERT_TRUE(root->WriteToXmlNode(out, node));
    XmlNode* written = new XmlNode;
    ASSERT_TRUE(node->FirstChild(written, "Node"));
    EXPECT_STREQ("ButtonWnd", written->Attribute("class"));
    EXPECT_STREQ("1", written->Attribute("btnIsImaged"));
    EXPECT_STREQ(Path("up.tga").c_str(), written->Attribute("btnImage"));
    EXPECT_STREQ(Path("down.tga").c_str(), written->Attribute("btnImageDown"));
    // An image that was empty is left out of the written XML, not written as an empty string.
    EXPECT_EQ(nullptr, written->Attribute("btnImageIn"));
    // One node object walks the siblings: NextSibling gets it both as the starting point and as
    // the place for the result.
    ASSERT_TRUE(written->NextSibling(written, "Node"));
    EXPECT_STREQ("CheckButtonWnd", written->Attribute("class"));
    // Written out even though the source XML had no such attribute for this button.
    EXPECT_STREQ("0", written->Attribute("btnIsImaged"));
    ASSERT_TRUE(written->NextSibling(written, "Node"));
    EXPECT_STREQ("SliderWnd", written->Attribute("class"));
    ASSERT_TRUE(written->NextSibling(written, "Node"));
    EXPECT_STREQ("EditWnd", written->Attribute("class"));

    // The written tree reads back into the same classes.
    ASSERT_TRUE(out->AppendChild(node));
    XmlNode* again = new XmlNode;
    ASSERT_TRUE(out->FirstChild(again, "Node"));
    // Renamed so that the copy has a name of its own beside root under the same parent.
    ASSERT_TRUE(again->SetAttribute("name", "copy"));
    Object* copy = ChildNodeFromXmlNode(parent, out, again);
    ASSERT_NE(nullptr, copy);
    auto* b2 = dynamic_cast<ButtonWnd*>(copy->FindChild("b"));
    ASSERT_NE(nullptr, b2);
    EXPECT_TRUE(b2->IsImaged());
    TextureHandle up = b2->Image(ButtonWnd::IMAGE_UP);
    String name;
    device->GetTextureName(&up, name);
    EXPECT_STREQ(Path("up.tga").c_str(), name.text());
    EXPECT_EQ(live, fakeLiveTextures);  // the same two textures, shared by name
    EXPECT_NE(nullptr, dynamic_cast<EditWnd*>(copy->FindChild("e")));
    again->Release();
    written->Release();
    element->Release();
    out->Release();
    doc->Release();

    // Destroying the buttons gives their images back.
    delete root;
    delete copy;
    // Root and copy share the two textures, so the count drops by 2 only once both trees are gone.
    EXPECT_EQ(live - 2, fakeLiveTextures);
}
