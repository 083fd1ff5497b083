// Display enumeration, the mode check and the 640 x 480 fallback on a fake
// Direct3D 8 given adapter and mode tables.
#include <algorithm>

#include "d3d8loader.h"
#include "displaysetup.h"
#include "enginecore.h"
#include "launcher_fixture.h"

namespace {

// The baseline most tests alter by one field or two: one 16-bit mode, two 32-bit modes, one depth
// format of each class and the caps that give behaviour 80. Expected counts elsewhere rest on it.
// Refusing R5G6B5, for example, must leave exactly two modes, so a mode added here changes those
// tests too.
FakeAdapter PlainAdapter()
{
    FakeAdapter a;
    a.modes = {Mode(640, 480, 60, D3DFMT_R5G6B5), Mode(800, 600, 60, D3DFMT_X8R8G8B8),
               Mode(1024, 768, 60, D3DFMT_X8R8G8B8)};
    a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
    a.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    return a;
}

// Leaves vidRefresh and vidBehaviour alone, so a test can put marker values in them and see
// whether the code under test wrote to them. Console variables take text, hence the conversions.
void SetVideo(int adapter, int w, int h, int bk, int ds)
{
    engineCore.vidAdapter.Set(std::to_string(adapter).c_str());
    engineCore.vidWidth.Set(std::to_string(w).c_str());
    engineCore.vidHeight.Set(std::to_string(h).c_str());
    engineCore.vidBkFormat.Set(std::to_string(bk).c_str());
    engineCore.vidDsFormat.Set(std::to_string(ds).c_str());
}

}  // namespace

class EnumerationTest : public LauncherTest
{
};

// Of six table entries two survive. 320 x 240 and 640 x 400 are too small, and the three R5G6B5
// entries at 640 x 480 become one that keeps the highest rate. 85 Hz stands between 60 and 75 in
// the table, so keeping simply the first or the last entry would fail. X8R8G8B8 stays apart
// because the format is part of a mode's identity.
TEST_F(EnumerationTest, MergesRefreshRatesAndDropsSmallModes)
{
    FakeAdapter a;
    a.modes = {Mode(320, 240, 60, D3DFMT_R5G6B5), Mode(640, 400, 70, D3DFMT_R5G6B5),
               Mode(640, 480, 60, D3DFMT_R5G6B5), Mode(640, 480, 85, D3DFMT_R5G6B5),
               Mode(640, 480, 75, D3DFMT_R5G6B5), Mode(640, 480, 60, D3DFMT_X8R8G8B8)};
    setup.adapters = {a};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    ASSERT_EQ(1u, list.size());
    const std::vector<DisplayModeInfo>& kept = list[0].modes;
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ(85u, kept[0].refreshRate);
    EXPECT_EQ(D3DFMT_R5G6B5, kept[0].format);
    EXPECT_EQ(D3DFMT_X8R8G8B8, kept[1].format);
    // The current mode's format joins the set: ascending, no repeats.
    EXPECT_EQ((std::vector<int>{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}), list[0].formats);
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> expected = {
        "Enumeration started",       "Num Adapters 1",      "Adaper # 0", "Driver: fake.dll",
        "Description: Fake adapter", "Driver version info:"};
    // Makes lines[i + 1] valid for the last expected entry before the loop reads it.
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], lines[i + 1]) << i;  // line 0 is "Log start"
    // The numbers in the log count the merged list, not the adapter's table, so nothing may be
    // logged as mode 2 here.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "mode 0 640 x 480 x R5G6B5 x 85 Hz"));
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "mode 1 640 x 480 x X8R8G8B8 x 60 Hz"));
    EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), "mode 2 640 x 480 x X8R8G8B8 x 60 Hz"));
}

// A display format the device refuses is still reported as a combination, with behaviour 0 and an
// empty depth list, but its modes leave the device's list: three adapter modes become two.
TEST_F(EnumerationTest, RefusedFormatHasNoDepthFormatsAndNoModes)
{
    FakeAdapter a = PlainAdapter();
    a.refusedDisplayFormats = {D3DFMT_R5G6B5};
    setup.adapters = {a};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    ASSERT_EQ(1u, list.size());
    const DeviceInfo& hal = list[0].devices.at(0);
    EXPECT_EQ(String("HAL"), hal.name);
    ASSERT_EQ(2u, hal.modes.size());
    for (const DisplayModeInfo& m : hal.modes) {
        EXPECT_EQ(D3DFMT_X8R8G8B8, m.format);
        EXPECT_EQ(BEHAVIOUR_HW_PURE, m.behaviour);
        EXPECT_EQ((std::vector<int>{D3DFMT_D16, D3DFMT_D24S8}), m.depthFormats);
    }
    std::vector<std::string> lines = LogLines();
    auto at = std::find(lines.begin(), lines.end(), "Device supports following combinations of formats");
    ASSERT_LT(at + 8, lines.end());
    // Two groups of four lines: index, target format, behaviour, depth formats. X8R8G8B8 comes
    // first because the formats are kept in ascending numeric order (22 before 23), although the
    // adapter's table starts with R5G6B5.
    std::vector<std::string> formats(at + 1, at + 9);
    std::vector<std::string> expected = {
        "0", "\tTarget format: X8R8G8B8", "\tBehaviour : 80", "\tDepth buffer formats : D16 D24S8 ",
        "1", "\tTarget format: R5G6B5",   "\tBehaviour : 0",  "\tDepth buffer formats : "};
    EXPECT_EQ(expected, formats);
    EXPECT_EQ("Bulding list of device valid video modes", *(at + 9));
}

// No hardware transform gives 32, hardware transform alone 64, and the pure device flag on top of
// it 80, the value compared with BEHAVIOUR_HW_PURE in the test above.
TEST_F(EnumerationTest, BehaviourFollowsTransformAndLightingCaps)
{
    struct Case
    {
        DWORD caps;
        int behaviour;
    } cases[] = {
        {0, 32}, {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 64}, {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 80}};
    for (const Case& c : cases) {
        FakeAdapter a = PlainAdapter();
        a.devCaps = c.caps;
        setup.adapters = {a};
        AdapterList list;
        ASSERT_TRUE(EnumerateAdapters(list));
        // at() throws on an empty list, so an enumeration that finds nothing fails the test
        // instead of reading outside the vector.
        EXPECT_EQ(c.behaviour, list.at(0).devices.at(0).modes.at(0).behaviour) << c.caps;
    }
}

// Without a depth format none of the first adapter's modes is usable, so the adapter is dropped.
// The survivor moves to list position 0 but keeps ordinal 1, the number Direct3D knows it by.
TEST_F(EnumerationTest, AdapterWithoutUsableModesIsLeftOutAndKeepsNumbers)
{
    FakeAdapter dead = PlainAdapter();
    dead.depthFormats = {};
    dead.description = "Dead adapter";
    FakeAdapter good = PlainAdapter();
    good.description = "Good adapter";
    setup.adapters = {dead, good};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    ASSERT_EQ(1u, list.size());
    EXPECT_STREQ("Good adapter", list[0].identifier.Description);
    EXPECT_EQ(1u, list[0].ordinal);
    // vidAdapter names the Direct3D adapter, not the list position.
    SetVideo(1, 800, 600, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    EXPECT_TRUE(IsConfiguredModeSupported(list, engineCore));
    // Position 0 of the list is occupied by the good adapter, so this fails only if the lookup
    // compares ordinals.
    SetVideo(0, 800, 600, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    EXPECT_FALSE(IsConfiguredModeSupported(list, engineCore));
    EXPECT_TRUE(Logged("Invalid adapter, mode is not supported"));
}

TEST_F(EnumerationTest, NoDirect3DFailsWithItsLine)
{
    // The fixture's fake has to go first; then a creation function that returns null stands in for
    // a machine without Direct3D 8.
    InstallFakeD3D8(nullptr);
    SetDirect3DCreate8([](UINT) -> IDirect3D8* { return nullptr; });
    AdapterList list;
    EXPECT_FALSE(EnumerateAdapters(list));
    // The hook outlives the test object, so it is cleared here. The check before it is an EXPECT
    // because a failing ASSERT would return early and leave the null factory to later tests.
    SetDirect3DCreate8(nullptr);
    EXPECT_TRUE(Logged("Cannot create d3d 8.0 object. Check dx installation"));
}

// A supported mode overwrites behaviour and refresh rate, a rejected one must leave both as they
// were. In the third case R5G6B5 exists on the adapter, but only at 640 x 480, so size and format
// have to match in the same mode.
TEST_F(EnumerationTest, ConfiguredModeCheck)
{
    struct Case
    {
        int adapter, w, h, bk, ds;
        bool supported;
        const char* line;
    } cases[] = {
        {0, 800, 600, D3DFMT_X8R8G8B8, D3DFMT_D24S8, true, "mode 800 x 600 x X8R8G8B8 x D24S8 is supported"},
        {0, 800, 600, D3DFMT_X8R8G8B8, 0, false, "mode 800 x 600 x X8R8G8B8 x UNKNOWN is not supported"},
        {0, 800, 600, D3DFMT_R5G6B5, D3DFMT_D16, false, "mode 800 x 600 x R5G6B5 x D16 is not supported"},
        {1, 800, 600, D3DFMT_X8R8G8B8, D3DFMT_D24S8, false, "Invalid adapter, mode is not supported"},
        {-1, 800, 600, D3DFMT_X8R8G8B8, D3DFMT_D24S8, false, "Invalid adapter, mode is not supported"},
    };
    setup.adapters = {PlainAdapter()};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    for (const Case& c : cases) {
        // Markers that no accepted case produces: success turns 99 into 80 and 75 into 0, while a
        // rejection keeps them.
        engineCore.vidBehaviour.Set("99");
        engineCore.vidRefresh.Set("75");
        SetVideo(c.adapter, c.w, c.h, c.bk, c.ds);
        EXPECT_EQ(c.supported, IsConfiguredModeSupported(list, engineCore)) << c.line;
        EXPECT_EQ(c.supported ? 80 : 99, engineCore.vidBehaviour.GetInt()) << c.line;
        EXPECT_EQ(c.supported ? 0 : 75, engineCore.vidRefresh.GetInt()) << c.line;
        std::vector<std::string> lines = LogLines();
        // The verdict is the last entry before the closing line. Counting from the end matters in
        // the first case, whose log still holds the enumeration's output. With fewer than two
        // lines the unsigned index wraps round and at() throws.
        EXPECT_EQ(c.line, lines.at(lines.size() - 2)) << c.line;  // then "Log end"
        // LogLines has closed the log, so the next case needs a new one; it then sees only its own
        // lines.
        RestartLog();
    }
}

// 640 x 480 is present but only with 32 bits, which the fallback does not accept. On failure the
// configured width stays at 1280.
TEST_F(EnumerationTest, FallbackTakesOnlySixteenBitModes)
{
    FakeAdapter wide;
    wide.modes = {Mode(640, 480, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 60, D3DFMT_X8R8G8B8)};
    setup.adapters = {wide};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    SetVideo(0, 1280, 1024, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    EXPECT_FALSE(ForceFallbackMode(list, engineCore));
    EXPECT_EQ(1280, engineCore.vidWidth.GetInt());
    EXPECT_TRUE(Logged("Cannot find any suitable 640x480 videomode!"));
}

TEST_F(EnumerationTest, FallbackWritesTheModeOfTheAdapterFound)
{
    // Has no 640 x 480 mode, so the search must go on to the second adapter and write that
    // adapter's number.
    FakeAdapter first = PlainAdapter();
    first.modes = {Mode(800, 600, 60, D3DFMT_X8R8G8B8)};
    FakeAdapter second = PlainAdapter();
    // The 32-bit mode of the right size comes first and has to be passed over for the X1R5G5B5
    // one.
    second.modes = {Mode(640, 480, 60, D3DFMT_X8R8G8B8), Mode(640, 480, 72, D3DFMT_X1R5G5B5)};
    // Listed in the reverse of the order tried, so a result of D16 cannot come from the adapter's
    // own order.
    second.depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    // Without the pure device flag the expected behaviour is 64 rather than 80, which shows that
    // it is taken from the mode found.
    second.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    setup.adapters = {first, second};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    SetVideo(0, 1280, 1024, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    engineCore.vidRefresh.Set("85");
    ASSERT_TRUE(ForceFallbackMode(list, engineCore));
    EXPECT_EQ(1, engineCore.vidAdapter.GetInt());
    EXPECT_EQ(640, engineCore.vidWidth.GetInt());
    EXPECT_EQ(480, engineCore.vidHeight.GetInt());
    EXPECT_EQ(D3DFMT_X1R5G5B5, engineCore.vidBkFormat.GetInt());
    EXPECT_EQ(64, engineCore.vidBehaviour.GetInt());
    // The first depth format in the order tried (D16 before D24S8).
    EXPECT_EQ(D3DFMT_D16, engineCore.vidDsFormat.GetInt());
    // A rate of another mode could fail the full-screen device.
    EXPECT_EQ(0, engineCore.vidRefresh.GetInt());
    EXPECT_TRUE(Logged("640x480x16 mode is forced"));
}

TEST_F(EnumerationTest, ListReportLayout)
{
    FakeAdapter a = PlainAdapter();
    a.modes = {Mode(640, 480, 0, D3DFMT_R5G6B5)};
    // The current mode's format joins the adapter's formats, so it is set to that of the only mode
    // to keep a single format in play.
    a.current = Mode(640, 480, 0, D3DFMT_R5G6B5);
    setup.adapters = {a};
    AdapterList list;
    ASSERT_TRUE(EnumerateAdapters(list));
    // Closes the log that holds the enumeration's lines; the result is not needed. After the
    // restart the log holds the report alone and can be compared as a whole.
    LogLines();
    RestartLog();
    LogAdapterList(list);
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> expected = {"Log start",
                                         "",
                                         "AEEnumeration returned following data",
                                         "\tAdapter # 0",
                                         "\t\tDevice # 0",
                                         "\t\t\tMode # 0",
                                         "\t\t\t\t640 x 480 x R5G6B5 x 0 Hz",
                                         "\t\t\t\tbehaviour = 80 depth formats : D16 D24S8 ",
                                         "Log end"};
    EXPECT_EQ(expected, lines);
}

// The depth buffer follows the bit class of the display format. R5G6B5 skips D24S8 for D15S1
// although D24S8 is listed first, and R8G8B8 counts with the 32-bit formats. When the class has no
// match, another format is taken (X8R8G8B8 with D16 alone gives D16); an empty list gives 0.
TEST(LauncherTextTest, DepthChoiceByBitClass)
{
    struct Case
    {
        int format;
        std::vector<int> depths;
        int chosen;
    } cases[] = {
        {D3DFMT_R5G6B5, {D3DFMT_D16, D3DFMT_D24S8}, D3DFMT_D16},
        {D3DFMT_R5G6B5, {D3DFMT_D24S8, D3DFMT_D15S1}, D3DFMT_D15S1},
        {D3DFMT_X8R8G8B8, {D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D24X8},
        {D3DFMT_X8R8G8B8, {D3DFMT_D16}, D3DFMT_D16},
        {D3DFMT_A8R8G8B8, {D3DFMT_D16, D3DFMT_D32}, D3DFMT_D32},
        {D3DFMT_R8G8B8, {D3DFMT_D15S1, D3DFMT_D24X4S4}, D3DFMT_D24X4S4},
        {D3DFMT_X1R5G5B5, {}, 0},
    };
    for (const Case& c : cases) {
        DisplayModeInfo m;
        m.format = c.format;
        m.depthFormats = c.depths;
        EXPECT_EQ(c.chosen, ChooseDepthFormat(m)) << c.format;
    }
}

// The log text carries the refresh rate, 0 included, while the list text replaces it with the bit
// class and puts the format in brackets. R8G8B8 shows as 32, the same class as in the depth
// choice.
TEST(LauncherTextTest, ModeTexts)
{
    struct Case
    {
        unsigned w, h, hz;
        int format;
        const char* display;
        const char* list;
    } cases[] = {
        {1024, 768, 85, D3DFMT_R5G6B5, "1024 x 768 x R5G6B5 x 85 Hz", "1024 x 768 x 16 [R5G6B5]"},
        {800, 600, 0, D3DFMT_X8R8G8B8, "800 x 600 x X8R8G8B8 x 0 Hz", "800 x 600 x 32 [X8R8G8B8]"},
        {640, 480, 60, D3DFMT_A8R8G8B8, "640 x 480 x A8R8G8B8 x 60 Hz", "640 x 480 x 32 [A8R8G8B8]"},
        {640, 480, 60, D3DFMT_R8G8B8, "640 x 480 x R8G8B8 x 60 Hz", "640 x 480 x 32 [R8G8B8]"},
        {640, 480, 60, D3DFMT_A1R5G5B5, "640 x 480 x A1R5G5B5 x 60 Hz", "640 x 480 x 16 [A1R5G5B5]"},
    };
    for (const Case& c : cases) {
        DisplayModeInfo m;
        m.width = c.w;
        m.height = c.h;
        m.refreshRate = c.hz;
        m.format = c.format;
        EXPECT_STREQ(c.display, DisplayModeToText(m).c_str());
        EXPECT_STREQ(c.list, ModeListText(m).c_str());
    }
}
