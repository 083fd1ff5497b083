// Tracker music from a module made here: it loads from memory, renders
// non-silent output, loops or ends, follows its volume; damaged modules are
// refused.
#include "bass_fixture.h"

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

}  // namespace
