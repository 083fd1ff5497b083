// The GUI on Wine's Direct3D 8 under the test display, with the project's
// own skin from the pack the build makes: a window with a caption holding a
// button, a check button, a slider and an edit field, drawn through the
// skin server and the text service of an initialised Application. Each part
// is found at its place by colour statistics of the device's screenshots,
// and a click, a toggle, a drag and typed text, all sent through the
// Application's event ring, each change what is drawn. All cases share one
// process (one device).
#include <gtest/gtest.h>
#include <windows.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "application.h"
#include "gfxserver.h"
#include "image_fixtures.h"
#include "screenshot_image.h"
#include "tempfolder.h"
#include "test_window.h"
#include "vfs.h"
#include "widgets.h"

namespace {

const int WIDTH = 640, HEIGHT = 480;
const uint32_t CLEAR_COLOUR = 0xFF000000u;

// The test's clock, in milliseconds; it moves only when a case moves it.
// At 200 past a whole second the edit field's caret is hidden, at 700 shown.
uint32_t clockNow = 100200;
uint32_t TestClock() { return clockNow; }

// A rectangle of the virtual screen by its origin and size.
Rect Box(float x, float y, float width, float height) { return Rect(x, y, x + width, y + height); }

int PixelX(float x) { return (int)floorf(x * WIDTH / 1024); }
int PixelY(float y) { return (int)floorf(y * HEIGHT / 768); }

int Luminance(uint32_t c) { return (int)(((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000; }

// Glyph pixels: the text is white, the skin nowhere near as bright.
const int TEXT_LUMINANCE = 150;
// Black pixels: the skin is nowhere as dark inside the window (its darkest
// texel, 0x183048 at the default colour, has a luminance of about 12).
const int BLACK_LUMINANCE = 4;

// Colour statistics of a virtual-screen rectangle: mean channels and
// luminance over its pixels, and how many of them are text-bright or black.
struct Region
{
    double r = 0, g = 0, b = 0, lum = 0;
    int pixels = 0, bright = 0, black = 0;
    // The right-most text-bright column, -1 without one.
    int brightRight = -1;
};

Region Measure(const ScreenImage& image, const Rect& v)
{
    Region s;
    int x0 = std::max(0, PixelX(v.x)), x1 = std::min(WIDTH, PixelX(v.x + v.width));
    int y0 = std::max(0, PixelY(v.y)), y1 = std::min(HEIGHT, PixelY(v.y + v.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t c = image.At(x, y);
            int lum = Luminance(c);
            s.r += (c >> 16) & 0xFF;
            s.g += (c >> 8) & 0xFF;
            s.b += c & 0xFF;
            s.lum += lum;
            ++s.pixels;
            s.black += lum < BLACK_LUMINANCE;
            if (lum >= TEXT_LUMINANCE) {
                ++s.bright;
                s.brightRight = std::max(s.brightRight, x);
            }
        }
    if (s.pixels) {
        s.r /= s.pixels;
        s.g /= s.pixels;
        s.b /= s.pixels;
        s.lum /= s.pixels;
    }
    return s;
}

// The pixels of a virtual-screen rectangle whose luminance differs by more
// than threshold between two pictures, and the first and last column
// holding one. The same draws give the same pixels, so threshold 0 finds
// every change.
struct Change
{
    int pixels = 0, left = -1, right = -1;
};

Change Changes(const ScreenImage& a, const ScreenImage& b, const Rect& v, int threshold)
{
    Change c;
    for (int y = std::max(0, PixelY(v.y)); y < std::min(HEIGHT, PixelY(v.y + v.height)); ++y)
        for (int x = std::max(0, PixelX(v.x)); x < std::min(WIDTH, PixelX(v.x + v.width)); ++x) {
            if (abs(Luminance(a.At(x, y)) - Luminance(b.At(x, y))) <= threshold)
                continue;
            ++c.pixels;
            c.left = c.left < 0 ? x : std::min(c.left, x);
            c.right = std::max(c.right, x);
        }
    return c;
}

// The pixel column whose mean luminance over the virtual rows y0..y1 is the
// highest between the virtual columns x0..x1.
int BrightestColumn(const ScreenImage& image, float x0, float x1, float y0, float y1)
{
    int best = -1, bestSum = -1;
    for (int x = PixelX(x0); x < PixelX(x1); ++x) {
        int sum = 0;
        for (int y = PixelY(y0); y < PixelY(y1); ++y)
            sum += Luminance(image.At(x, y));
        if (sum > bestSum) {
            bestSum = sum;
            best = x;
        }
    }
    return best;
}

// The owner of the widgets: it keeps the ids of the notifications it gets
// and toggles its check button on each of the check button's.
class OwnerWnd : public Wnd
{
public:
    CheckButtonWnd* check = nullptr;
    std::vector<int> notified;

    bool OnNotify(Wnd* sender, int senderId, intptr_t parameter) override
    {
        notified.push_back(senderId);
        if (sender == check)
            check->SetChecked(!check->IsChecked());
        return true;
    }
};

// Draws the visible children of parent back to front (the front of a child
// list is the top of the screen), each with its placement on the virtual
// screen and clipped to its parent, and their children after them.
void DrawChildren(Wnd* parent, float originX, float originY, const Rect& clip)
{
    std::vector<Wnd*> children;
    for (Object* o = parent->GetFirstChild(); o; o = o->GetNextSibling()) {
        Wnd* w = dynamic_cast<Wnd*>(o);
        if (w && w->IsVisible())
            children.push_back(w);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Rect r = (*it)->GetRect();
        DrawContext context = {};
        context.placement = Box(originX + r.x, originY + r.y, r.width, r.height);
        float x0 = std::max(clip.x, context.placement.x), y0 = std::max(clip.y, context.placement.y);
        float x1 = std::min(clip.x + clip.width, context.placement.x + r.width);
        float y1 = std::min(clip.y + clip.height, context.placement.y + r.height);
        context.clip = Rect(x0, y0, std::max(x0, x1), std::max(y0, y1));
        (*it)->Draw(context);
        DrawChildren(*it, context.placement.x, context.placement.y, context.clip);
    }
}

// An Application that draws its window tree over a black screen.
class GuiScreenApp : public Application
{
public:
    bool OnInit() override { return true; }
    void OnShutdown() override {}
    void Update() override {}
    void OnPollInput() override {}
    int OnMessage(const Event*) override { return 0; }
    void Render() override
    {
        m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, CLEAR_COLOUR);
        DrawChildren(this, 0, 0, Rect(0, 0, 1024, 768));
    }

    // One pass of the main loop: the window messages and queued events,
    // then a frame.
    void Step()
    {
        PumpMessages();
        Event e;
        while (TakeEvent(&e))
            OnEvent(&e);
        Frame();
    }
    // A frame to settle (the first draw of a state compiles shaders), then
    // the one that is saved.
    bool Shoot(ScreenImage* image)
    {
        Step();
        m_screenshotPending = 1;
        Step();
        return TakeScreenImage(image) && image->width == WIDTH && image->height == HEIGHT;
    }
};

// Where the parts lie, virtual screen: the window, and each widget in the
// window's coordinates.
const Rect DIALOG = Box(80, 80, 640, 480);
const Rect BUTTON = Box(48, 64, 224, 48);
const Rect CHECK = Box(48, 144, 224, 48);
const Rect SLIDER = Box(48, 224, 400, 48);
const Rect EDIT = Box(48, 304, 400, 48);
const Rect PICTURE = Box(320, 64, 128, 48);
enum
{
    BUTTON_ID = 11,
    CHECK_ID = 12,
    SLIDER_ID = 13,
    EDIT_ID = 14,
    PICTURE_ID = 15,
};
// The images of the imaged button: flat green up, flat red down.
const char* const PICTURE_UP = "data\\pictures\\up.tga";
const char* const PICTURE_DOWN = "data\\pictures\\down.tga";

bool WriteFlat(const std::string& name, uint32_t argb)
{
    Bytes b = MakeTga(16, 16, 32, false, [argb](int, int) { return argb; });
    return WriteWholeFile(name, std::string(b.begin(), b.end()));
}

// A rectangle of the window's coordinates on the virtual screen.
Rect OnScreen(const Rect& local) { return Box(DIALOG.x + local.x, DIALOG.y + local.y, local.width, local.height); }
// A part of a widget, in the widget's coordinates, on the virtual screen.
Rect Inside(const Rect& widget, float x, float y, float width, float height)
{
    return OnScreen(Box(widget.x + x, widget.y + y, width, height));
}

class GuiDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        temp = new TempFolder;
        if (!temp->Create("gui_display") || !temp->Enter())
            return;
        CreateDirectoryA("data", nullptr);
        CreateDirectoryA("data\\fonts", nullptr);
        if (!WriteWholeFile("data\\config.cfg", "<config vidWidth=\"640\" vidHeight=\"480\" vidBkFormat=\"22\" "
                                                "vidDsFormat=\"75\" vidFullScreen=\"0\" />") ||
            !WriteFlat(PICTURE_UP, 0xFF00FF00u) || !WriteFlat(PICTURE_DOWN, 0xFFFF0000u))
            return;
        // The skin, the strings and the cursor come from the build's pack.
        std::string pack = std::string("Z:") + BRINE_PACK_FILE;
        std::replace(pack.begin(), pack.end(), '/', '\\');
        if (!VfsAddSource(pack.c_str(), "", VFS_PACK))
            return;
        window = MakeTestWindow("GuiDisplayTest", "GUI test", WIDTH, HEIGHT);
        app = new GuiScreenApp;
        app->GetTimer()->SetClock(TestClock);
        started = window && app->Init(GetModuleHandleA(nullptr), nullptr, "data\\config.cfg", (HWND__*)window,
                                      "log.txt");
        if (started)
            BuildWindows();
    }
    static void TearDownTestSuite()
    {
        if (started)
            app->Shutdown();
        delete app;
        app = nullptr;
        started = false;
        if (window)
            DestroyWindow(window);
        window = nullptr;
        VfsRemoveAllSources();
        delete temp;
        temp = nullptr;
    }
    static void BuildWindows()
    {
        owner = new OwnerWnd;
        owner->Create("Settings", WND_VISIBLE, DIALOG, 1);
        app->AddChild(owner);
        button = static_cast<ButtonWnd*>(Add(new ButtonWnd, "Apply", BUTTON, BUTTON_ID));
        owner->check = check = static_cast<CheckButtonWnd*>(Add(new CheckButtonWnd, "Sound", CHECK, CHECK_ID));
        slider = static_cast<SliderWnd*>(Add(new SliderWnd, "", SLIDER, SLIDER_ID));
        edit = static_cast<EditWnd*>(Add(new EditWnd, "", EDIT, EDIT_ID));
        picture = static_cast<ButtonWnd*>(Add(new ButtonWnd, "", PICTURE, PICTURE_ID));
        picture->SetImaged(true);
        picturesLoaded = picture->SetImage(ButtonWnd::IMAGE_UP, PICTURE_UP) &&
                         picture->SetImage(ButtonWnd::IMAGE_DOWN, PICTURE_DOWN);
    }
    static Wnd* Add(Wnd* w, const char* caption, const Rect& rect, int id)
    {
        w->Create(caption, 0, rect, id);
        owner->AddChild(w);
        return w;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "the Application did not start (log.txt in " << (temp ? temp->Path() : "") << ")";
        Viewport viewport = {};
        app->Device()->GetViewport(&viewport);
        ASSERT_EQ((unsigned)WIDTH, viewport.width);
        ASSERT_EQ((unsigned)HEIGHT, viewport.height);
        for (int piece = 0; piece < SKIN_PIECE_COUNT; ++piece)
            ASSERT_LE(0, gfxServer.Texture(piece)) << "skin piece " << piece << " did not load";
        ASSERT_TRUE(picturesLoaded);
        // Every case starts from the same state: nothing pressed, checked,
        // typed or focused, the slider at 3, the clock hiding the caret.
        app->SetActive(owner);
        check->SetChecked(false);
        slider->SetValue(3);
        edit->Create("", 0, EDIT, EDIT_ID);
        clockNow = 100200;
        Release(Point2{DIALOG.x + DIALOG.width + 100, 40});
        app->Step();
        owner->notified.clear();
    }

    // Mouse events at a virtual-screen point, sent as back-buffer pixels.
    static void Mouse(int type, Point2 p, intptr_t p2)
    {
        app->PostEvent(type, PackPair(PixelX(p.x), PixelY(p.y)), p2);
    }
    static void Press(Point2 p)
    {
        Mouse(EVENT_MOUSE_MOVE, p, 0);
        Mouse(EVENT_MOUSE_BUTTON0, p, 1);
    }
    static void Release(Point2 p)
    {
        Mouse(EVENT_MOUSE_MOVE, p, 0);
        Mouse(EVENT_MOUSE_BUTTON0, p, 0);
    }
    static void Click(Point2 p)
    {
        Press(p);
        Release(p);
    }
    static Point2 Centre(const Rect& widget)
    {
        Rect r = OnScreen(widget);
        return Point2{r.x + r.width / 2, r.y + r.height / 2};
    }
    static void Type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            app->PostEvent(EVENT_KEY_DOWN, PackKey((unsigned char)*c, 0));
            app->PostEvent(EVENT_KEY_UP, PackKey((unsigned char)*c, 0));
        }
    }
    static std::string Shown(const Region& s)
    {
        char text[96];
        snprintf(text, sizeof text, "rgb %.1f %.1f %.1f lum %.1f bright %d black %d", s.r, s.g, s.b, s.lum, s.bright,
                 s.black);
        return text;
    }

    // The mean luminance of a band at the top and one at the bottom of a
    // skin button (inside its 2-pixel edges, clear of the caption): the up
    // look runs light to dark, the down look dark to light.
    struct Bands
    {
        Region top, bottom;
    };
    static Bands ButtonBands(const ScreenImage& image, const Rect& widget)
    {
        return Bands{Measure(image, Inside(widget, 56, 5, widget.width - 112, 8)),
                     Measure(image, Inside(widget, 56, widget.height - 13, widget.width - 112, 8))};
    }
    static bool LooksUp(const Bands& b) { return b.top.lum > b.bottom.lum + 6; }
    static bool LooksDown(const Bands& b) { return b.bottom.lum > b.top.lum + 6; }

    // The pixel column of the slider's knob: the brightest one along the
    // middle of the track.
    static int KnobColumn(const ScreenImage& image)
    {
        Rect track = Inside(SLIDER, 5, 20, SLIDER.width - 10, 8);
        return BrightestColumn(image, track.x, track.x + track.width, track.y, track.y + track.height);
    }
    // The knob's middle for a value of 0..10 across the 390-unit track.
    static int KnobPlace(int value)
    {
        Rect r = OnScreen(SLIDER);
        return PixelX(r.x + 5 + 390.0f * value / 10 + 0.5f);
    }

    static TempFolder* temp;
    static HWND window;
    static GuiScreenApp* app;
    static bool started;
    static OwnerWnd* owner;
    static ButtonWnd* button;
    static CheckButtonWnd* check;
    static SliderWnd* slider;
    static EditWnd* edit;
    static ButtonWnd* picture;
    static bool picturesLoaded;
};

TempFolder* GuiDisplayTest::temp = nullptr;
HWND GuiDisplayTest::window = nullptr;
GuiScreenApp* GuiDisplayTest::app = nullptr;
bool GuiDisplayTest::started = false;
OwnerWnd* GuiDisplayTest::owner = nullptr;
ButtonWnd* GuiDisplayTest::button = nullptr;
CheckButtonWnd* GuiDisplayTest::check = nullptr;
SliderWnd* GuiDisplayTest::slider = nullptr;
EditWnd* GuiDisplayTest::edit = nullptr;
ButtonWnd* GuiDisplayTest::picture = nullptr;
bool GuiDisplayTest::picturesLoaded = false;

TEST_F(GuiDisplayTest, WindowFrameCaptionAndWidgetsAtTheirPlaces)
{
    ScreenImage image;
    ASSERT_TRUE(app->Shoot(&image));
    // Around the window the screen stays as it was cleared.
    for (const Rect& outside : {Box(0, 0, 1024, 72), Box(0, 568, 1024, 200), Box(0, 0, 72, 768), Box(728, 0, 296, 768)}) {
        Region s = Measure(image, outside);
        EXPECT_EQ(0.0, s.lum) << Shown(s);
    }
    // The window's background: the skin's dark blue, tiled over the inside
    // where no widget lies.
    Region background = Measure(image, OnScreen(Box(480, 64, 120, 400)));
    EXPECT_GT(background.b, background.r + 5) << Shown(background);
    EXPECT_GT(background.lum, 4) << Shown(background);
    EXPECT_EQ(0, background.bright) << Shown(background);
    // The frame: lighter edges and corners than the background.
    struct
    {
        const char* what;
        Rect local;
    } frame[] = {
        {"top edge", Box(200, 0, 400, 4)},
        {"left edge", Box(0, 200, 4, 200)},
        {"top-left corner", Box(4, 20, 24, 10)},
        {"bottom-right corner", Box(612, 452, 24, 24)},
    };
    for (auto& f : frame) {
        Region s = Measure(image, OnScreen(f.local));
        EXPECT_GT(s.lum, background.lum + 6) << f.what << ": " << Shown(s) << " against " << Shown(background);
    }
    // The caption at the window's top-left corner, white, its glyphs
    // blended over the frame (no black box around them).
    Region caption = Measure(image, OnScreen(Box(2, 2, 120, 20)));
    EXPECT_GE(caption.bright, 20) << Shown(caption);
    EXPECT_EQ(0, caption.black) << Shown(caption);
    // The button and the check button up, each with its caption in the middle.
    for (const Rect& w : {BUTTON, CHECK}) {
        Bands bands = ButtonBands(image, w);
        EXPECT_TRUE(LooksUp(bands)) << Shown(bands.top) << " over " << Shown(bands.bottom);
        Region middle = Measure(image, Inside(w, 56, 12, w.width - 112, 24));
        EXPECT_GE(middle.bright, 15) << Shown(middle);
        EXPECT_EQ(0, middle.black) << Shown(middle);
        Region left = Measure(image, Inside(w, 4, 12, 40, 24));
        EXPECT_EQ(0, left.bright) << "the caption is centred: " << Shown(left);
    }
    // The slider's track, brighter than the window under it, and the knob
    // at the value 3.
    Region track = Measure(image, Inside(SLIDER, 40, 12, 60, 4));
    EXPECT_GT(track.lum, background.lum + 30) << Shown(track);
    EXPECT_NEAR(KnobPlace(3), KnobColumn(image), 2);
    // The empty edit field: its frame, no text.
    Region field = Measure(image, Inside(EDIT, 4, 4, 300, 40));
    EXPECT_EQ(0, field.bright) << Shown(field);
    EXPECT_GT(field.lum, 2) << Shown(field);
}

TEST_F(GuiDisplayTest, ButtonLooksDownWhileHeldAndNotifiesOnRelease)
{
    ScreenImage held, released;
    Press(Centre(BUTTON));
    ASSERT_TRUE(app->Shoot(&held));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(owner->notified.empty());
    Release(Centre(BUTTON));
    ASSERT_TRUE(app->Shoot(&released));
    EXPECT_EQ(std::vector<int>{BUTTON_ID}, owner->notified);

    Bands down = ButtonBands(held, BUTTON), up = ButtonBands(released, BUTTON);
    EXPECT_TRUE(LooksDown(down)) << Shown(down.top) << " over " << Shown(down.bottom);
    EXPECT_TRUE(LooksUp(up)) << Shown(up.top) << " over " << Shown(up.bottom);
    // Only the button changed: the check button beside it looks the same.
    Bands other = ButtonBands(held, CHECK);
    EXPECT_TRUE(LooksUp(other)) << Shown(other.top) << " over " << Shown(other.bottom);
    EXPECT_GE(Measure(held, Inside(BUTTON, 56, 12, BUTTON.width - 112, 24)).bright, 15) << "caption while held";
}

// Green over red (or red over green) by a clear margin in a region's means.
bool Leads(double lead, double other, double third) { return lead > other + 20 && lead > third + 20; }

TEST_F(GuiDisplayTest, ImagedButtonShowsItsDownImageWhileHeld)
{
    ScreenImage up, held, released;
    ASSERT_TRUE(app->Shoot(&up));
    Press(Centre(PICTURE));
    ASSERT_TRUE(app->Shoot(&held));
    Release(Centre(PICTURE));
    ASSERT_TRUE(app->Shoot(&released));
    EXPECT_EQ(std::vector<int>{PICTURE_ID}, owner->notified);

    // The whole rectangle is the image, in the skin's default colour.
    Rect inside = Inside(PICTURE, 4, 4, PICTURE.width - 8, PICTURE.height - 8);
    Region a = Measure(up, inside), b = Measure(held, inside), c = Measure(released, inside);
    EXPECT_TRUE(Leads(a.g, a.r, a.b)) << Shown(a);
    EXPECT_TRUE(Leads(b.r, b.g, b.b)) << Shown(b);
    EXPECT_TRUE(Leads(c.g, c.r, c.b)) << Shown(c);
    // Modulated by the default colour (0x80 of 255 at 0x90 alpha): about
    // 0x48 over the dark window, far from the image's full 0xFF.
    EXPECT_NEAR(80, a.g, 12) << Shown(a);
}

TEST_F(GuiDisplayTest, CheckButtonLooksDownWhileChecked)
{
    ScreenImage checked, unchecked;
    Click(Centre(CHECK));
    // The button held down beside it: the same down pieces of the skin.
    Press(Centre(BUTTON));
    ASSERT_TRUE(app->Shoot(&checked));
    ASSERT_TRUE(check->IsChecked()) << "the owner toggles it on the notification";
    Release(Point2{DIALOG.x + DIALOG.width + 100, 40});
    Click(Centre(CHECK));
    ASSERT_TRUE(app->Shoot(&unchecked));
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ((std::vector<int>{CHECK_ID, CHECK_ID}), owner->notified);

    Bands on = ButtonBands(checked, CHECK), off = ButtonBands(unchecked, CHECK);
    EXPECT_TRUE(LooksDown(on)) << Shown(on.top) << " over " << Shown(on.bottom);
    EXPECT_TRUE(LooksUp(off)) << Shown(off.top) << " over " << Shown(off.bottom);
    EXPECT_GE(Measure(checked, Inside(CHECK, 56, 12, CHECK.width - 112, 24)).bright, 15) << "caption while checked";
    // Checked, it takes the skin's mouse-over colour, brighter than the
    // default colour of the pressed button.
    Bands pressed = ButtonBands(checked, BUTTON);
    ASSERT_TRUE(LooksDown(pressed)) << Shown(pressed.top) << " over " << Shown(pressed.bottom);
    EXPECT_GT(on.bottom.lum, pressed.bottom.lum + 3) << Shown(on.bottom) << " against " << Shown(pressed.bottom);
}

TEST_F(GuiDisplayTest, DraggedSliderMovesItsKnob)
{
    ScreenImage before, dragging, after;
    ASSERT_TRUE(app->Shoot(&before));
    ASSERT_NEAR(KnobPlace(3), KnobColumn(before), 2);
    // Grab the knob, drag it to 0.55 of the width, then to 0.825, let go.
    Rect r = OnScreen(SLIDER);
    float y = r.y + r.height / 2;
    Press(Point2{(float)KnobPlace(3) * 1024 / WIDTH + 1, y});
    Mouse(EVENT_MOUSE_MOVE, Point2{r.x + 0.55f * r.width, y}, 0);
    ASSERT_TRUE(app->Shoot(&dragging));
    EXPECT_EQ(5, slider->GetValue());
    Mouse(EVENT_MOUSE_MOVE, Point2{r.x + 0.825f * r.width, y}, 0);
    Release(Point2{r.x + 0.825f * r.width, y});
    ASSERT_TRUE(app->Shoot(&after));
    EXPECT_EQ(8, slider->GetValue());
    EXPECT_FALSE(slider->IsSliding());
    EXPECT_EQ((std::vector<int>{SLIDER_ID, SLIDER_ID}), owner->notified) << "one notification per value";

    EXPECT_NEAR(KnobPlace(5), KnobColumn(dragging), 2);
    EXPECT_NEAR(KnobPlace(8), KnobColumn(after), 2);
    // Where the knob was, only the track is left.
    Rect old = Box((float)KnobPlace(3) * 1024 / WIDTH - 2, r.y + 20, 4, 8);
    EXPECT_LT(Measure(after, old).lum + 20, Measure(before, old).lum);
}

TEST_F(GuiDisplayTest, TypedTextAndCaretShowInTheEditField)
{
    ScreenImage empty, typed, caret, erased;
    Click(Centre(EDIT));
    ASSERT_TRUE(app->Shoot(&empty));
    ASSERT_EQ(edit, app->GetFocus());
    Type("kelp 7");
    ASSERT_TRUE(app->Shoot(&typed));
    EXPECT_STREQ("kelp 7", edit->GetCaption().text());
    EXPECT_EQ(6u, owner->notified.size());
    clockNow += 500;  // 700 past the second: the caret shows
    ASSERT_TRUE(app->Shoot(&caret));
    clockNow -= 500;
    app->PostEvent(EVENT_KEY_DOWN, PackKey(KEYCHAR_BACKSPACE, 0));
    app->PostEvent(EVENT_KEY_DOWN, PackKey(KEYCHAR_BACKSPACE, 0));
    ASSERT_TRUE(app->Shoot(&erased));
    EXPECT_STREQ("kelp", edit->GetCaption().text());

    Rect text = Inside(EDIT, 0, 0, 300, 30);
    Region none = Measure(empty, text), some = Measure(typed, text), shorter = Measure(erased, text);
    EXPECT_EQ(0, none.bright) << Shown(none);
    EXPECT_GE(some.bright, 25) << Shown(some);
    // The text starts at the field's left edge.
    EXPECT_GE(Measure(typed, Inside(EDIT, 0, 0, 24, 30)).bright, 3);
    EXPECT_EQ(0, some.black) << Shown(some);
    // The caret: pixels change right of the text, and only there (the
    // one-texel stroke of "_", scaled down to 640 x 480, is faint).
    Change blink = Changes(typed, caret, Inside(EDIT, 0, 0, EDIT.width, EDIT.height), 0);
    EXPECT_GE(blink.pixels, 3);
    EXPECT_GT(blink.left, some.brightRight);
    EXPECT_LT(blink.right, some.brightRight + 16);
    // Two characters fewer: the text ends further left.
    EXPECT_LT(shorter.bright, some.bright) << Shown(shorter);
    EXPECT_LT(shorter.brightRight, some.brightRight - 4);
}

}  // namespace
