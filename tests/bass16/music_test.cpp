// Tracker music from modules made here: they load from memory, render
// non-silent output, loop or end, follow their volume; damaged modules and
// formats the library does not play are refused; modules of shapes that
// made libxmp read outside its arrays load and play.
#include <stdio.h>

#include "bass_fixture.h"
#include "tempfolder.h"
#include "trackermedia.h"

using namespace basstest;

namespace {

class BassMusic : public BassFixture
{
protected:
    HMUSIC LoadMod(const std::vector<uint8_t>& mod, DWORD flags)
    {
        return BASS_MusicLoad(TRUE, mod.data(), 0, DWORD(mod.size()), flags);
    }
};

TEST_F(BassMusic, ModPlaysAndLoops)
{
    HMUSIC m = LoadMod(MakeMod(), BASS_MUSIC_LOOP);
    ASSERT_NE(m, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(Render(100).size() > 0);
    EXPECT_EQ(Measure(Render(100)).left, 0.0);  // loaded, not playing
    ASSERT_TRUE(BASS_MusicPlay(m));
    Level first = Measure(Render(200));
    EXPECT_GT(first.left, 100);
    EXPECT_GT(first.right, 100);
    // The song lasts 0.24 s: far beyond it a looping music still sounds.
    Render(1000);
    Level later = Measure(Render(200));
    EXPECT_GT(later.left, 100);
    BASSTRACE_CHANNEL state;
    ASSERT_TRUE(BassTraceGetChannel(m, &state));
    EXPECT_TRUE(state.playing);

    // Volume 0 through the channel attributes silences it; -1 leaves the
    // frequency and the pan.
    ASSERT_TRUE(BASS_ChannelSetAttributes(m, -1, 0, -1));
    EXPECT_EQ(Measure(Render(100)).left, 0.0);
    ASSERT_TRUE(BASS_ChannelSetAttributes(m, -1, 100, -1));
    EXPECT_GT(Measure(Render(100)).left, 100);

    ASSERT_TRUE(BASS_ChannelStop(m));
    EXPECT_EQ(Measure(Render(100)).left, 0.0);
    ASSERT_TRUE(BASS_MusicPlay(m));
    EXPECT_GT(Measure(Render(100)).left, 100);
    EXPECT_TRUE(BASS_MusicFree(m));
    EXPECT_FALSE(BASS_MusicPlay(m));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(BassMusic, WithoutLoopItEnds)
{
    HMUSIC m = LoadMod(MakeMod(), 0);
    ASSERT_NE(m, 0u);
    ASSERT_TRUE(BASS_MusicPlay(m));
    EXPECT_GT(Measure(Render(100)).left, 100);
    Render(1000);
    BASSTRACE_CHANNEL state;
    ASSERT_TRUE(BassTraceGetChannel(m, &state));
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(Measure(Render(200)).left, 0.0);
    // Played again, it starts from the beginning.
    ASSERT_TRUE(BASS_MusicPlay(m));
    EXPECT_GT(Measure(Render(100)).left, 100);
}

TEST_F(BassMusic, MixesWithSamples)
{
    HMUSIC m = LoadMod(MakeMod(), BASS_MUSIC_LOOP);
    ASSERT_NE(m, 0u);
    ASSERT_TRUE(BASS_MusicPlay(m));
    Level music = Measure(Render(200));
    EXPECT_NEAR(music.meanLeft, 0, 300);
    // A constant level on the left shifts the left side's mean by itself.
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 4410, {2000}), 1, BASS_SAMPLE_LOOP);
    ASSERT_NE(BASS_SamplePlayEx(s, 0, -1, 100, -100, -1), 0u);
    Level both = Measure(Render(200));
    EXPECT_NEAR(both.meanLeft, music.meanLeft + 2000, 300);
    EXPECT_GT(both.left, 1000);
}

TEST_F(BassMusic, DamagedModulesAreRefused)
{
    std::vector<uint8_t> mod = MakeMod();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"garbage", std::vector<uint8_t>(3000, 0x33)});
    cases.push_back({"cut in the pattern", std::vector<uint8_t>(mod.begin(), mod.begin() + 1084 + 100)});
    cases.push_back({"cut in the header", std::vector<uint8_t>(mod.begin(), mod.begin() + 600)});
    // A format libxmp knows but the library does not play.
    std::vector<uint8_t> other = mod;
    memcpy(other.data() + 1080, "ABCD", 4);
    cases.push_back({"unknown tag", other});
    for (const Case& c : cases) {
        EXPECT_EQ(LoadMod(c.bytes, BASS_MUSIC_LOOP), 0u) << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT) << c.what;
    }
    EXPECT_EQ(LoadMod(mod, 0x200), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(BassMusic, EachFormatPlays)
{
    for (const ModuleCase& c : PlainModules()) {
        HMUSIC m = LoadMod(c.bytes, BASS_MUSIC_LOOP);
        ASSERT_NE(m, 0u) << c.what << ": error " << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_MusicPlay(m)) << c.what;
        Level level = Measure(Render(200));
        EXPECT_GT(level.left, 100) << c.what;
        EXPECT_GT(level.right, 100) << c.what;
        EXPECT_TRUE(BASS_MusicFree(m)) << c.what;
    }
}

// Lxx on a channel without an instrument looked up instrument -1 (in a
// module without instruments: near address 0); an IT envelope's sustain
// loop end past its points was read past the instrument array. Each loads
// and plays a second.
TEST_F(BassMusic, HostileModulesPlay)
{
    for (const ModuleCase& c : HostileModules()) {
        HMUSIC m = LoadMod(c.bytes, BASS_MUSIC_LOOP);
        ASSERT_NE(m, 0u) << c.what << ": error " << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_MusicPlay(m)) << c.what;
        for (int i = 0; i < 10; ++i)
            Render(100);
        BASSTRACE_CHANNEL state;
        ASSERT_TRUE(BassTraceGetChannel(m, &state)) << c.what;
        EXPECT_TRUE(state.playing) << c.what;
        EXPECT_TRUE(BASS_MusicFree(m)) << c.what;
    }
}

// A UNIC Tracker module has "M.K." at byte 1080, so it passes the layer's
// tag check; libxmp's MOD loader refuses it, and libxmp's converter of
// such formats would have played it. Only the loaders of the five formats
// are built in: it is refused.
TEST_F(BassMusic, OtherFormatsWithAModTagAreRefused)
{
    EXPECT_EQ(LoadMod(MakeUnic(), BASS_MUSIC_LOOP), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
}

// libxmp's Startrekker loader looked for the module's synth file "beside"
// a module loaded from memory, which has no name: "(null)(null).NT" in the
// working directory, and a short file of that name made the module fail.
TEST_F(BassMusic, StartrekkerModuleReadsNoOtherFile)
{
    TempFolder folder;
    ASSERT_TRUE(folder.Create("bass_flt"));
    FILE* f = fopen((folder.Path() + "(null)(null).NT").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("ST1", f);
    fclose(f);
    ASSERT_TRUE(folder.Enter());
    HMUSIC m = LoadMod(MakeMod("FLT4"), 0);
    const int error = BASS_ErrorGetCode();
    folder.Leave();
    ASSERT_NE(m, 0u) << "error " << error;
    EXPECT_TRUE(BASS_MusicFree(m));
}

}  // namespace
