// Playback on the test clock: channels advance, end and are freed, loop,
// are replaced at max playbacks; levels, pan and 3-D attenuation measured
// on the mixed output.
#include "bass_fixture.h"

using namespace basstest;

namespace {

// Plays waves of one constant level and compares channel positions and mixed levels with values
// worked out by hand. With a constant wave the measured level is kLevel times the gain, wherever
// in the wave the measurement falls. Advance and Render both move the same clock, so time rendered
// earlier in a test counts towards later positions, at 44.1 frames a millisecond.
// BassTraceGetChannel shows a channel's state and fails once the channel is gone. The Bass3D tests
// add helpers that load a 3-D sample and measure it at a point.
class BassMix : public BassFixture
{
};

// 8000 halves and quarters without a remainder, and the loudest mix here, 1.25 times this level,
// stays well inside the 16-bit range.
const int kLevel = 8000;

TEST_F(BassMix, OneShotEndsAndFreesItsChannel)
{
    // 100 ms at 44.1 kHz.
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 4410, {kLevel}), 2, 64);
    ASSERT_NE(s, 0u);
    HCHANNEL c = BASS_SamplePlay(s);
    ASSERT_NE(c, 0u);
    Advance(50);
    BASSTRACE_CHANNEL state;
    ASSERT_TRUE(BassTraceGetChannel(c, &state));
    EXPECT_TRUE(state.playing);
    EXPECT_EQ(state.sample, s);
    // 50 ms at 44.1 frames a millisecond is 2205 frames.
    EXPECT_EQ(state.position, 2205u);
    // After 99 ms the channel is at about frame 4366 of 4410 and must still exist. Two more
    // milliseconds take it past the end, which frees it.
    Advance(49);
    EXPECT_TRUE(BassTraceGetChannel(c, &state));
    Advance(2);
    EXPECT_FALSE(BassTraceGetChannel(c, &state));
    EXPECT_EQ(BassTraceChannelCount(), 0u);
    EXPECT_FALSE(BASS_ChannelStop(c));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// The sample loops so that it cannot end by itself: a channel count of 0 after Stop is then the
// work of Stop. The same sample handle is played after the restart, so Stop ends channels but
// keeps samples.
TEST_F(BassMix, NothingAdvancesBeforeStartOrAfterStop)
{
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 4410, {kLevel}), 1, BASS_SAMPLE_LOOP);
    ASSERT_NE(s, 0u);
    HCHANNEL c = BASS_SamplePlay(s);
    ASSERT_NE(c, 0u);
    EXPECT_TRUE(BASS_Stop());
    EXPECT_EQ(BassTraceChannelCount(), 0u);  // Stop ends every channel
    EXPECT_EQ(BASS_SamplePlay(s), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_START);
    EXPECT_TRUE(Render(100).empty());
    ASSERT_TRUE(BASS_Start());
    c = BASS_SamplePlay(s);
    ASSERT_NE(c, 0u);
    BASSTRACE_CHANNEL state;
    Advance(10);
    ASSERT_TRUE(BassTraceGetChannel(c, &state));
    EXPECT_EQ(state.position, 441u);
}

TEST_F(BassMix, LoopedSampleLoops)
{
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 4410, {kLevel}), 1, 64 | BASS_SAMPLE_LOOP);
    ASSERT_NE(s, 0u);
    HCHANNEL c = BASS_SamplePlay(s);
    ASSERT_NE(c, 0u);
    std::vector<short> out = Render(250);
    // 250 ms are 11025 frames, each with a left and a right value.
    ASSERT_EQ(out.size(), 2u * 11025);
    Level l = Measure(out);
    EXPECT_NEAR(l.left, kLevel, 1);
    EXPECT_NEAR(l.right, kLevel, 1);
    BASSTRACE_CHANNEL state;
    ASSERT_TRUE(BassTraceGetChannel(c, &state));
    // Two full passes of 4410 frames are behind it, which leaves 2205.
    EXPECT_EQ(state.position, 11025u - 2 * 4410);
    // Looping off for this playback: it ends at the sample's end.
    HCHANNEL once = BASS_SamplePlayEx(s, 0, -1, -1, -101, 0);
    // The sample allows one playback at a time, so this one takes the place of c. The final 0
    // overrides the loop flag of the sample, while -1, -1 and -101 keep its own frequency, volume
    // and pan.
    ASSERT_NE(once, 0u);
    Advance(120);
    EXPECT_FALSE(BassTraceGetChannel(once, &state));
}

TEST_F(BassMix, VolumePanAndFrequencyReachTheMix)
{
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 4410, {kLevel}), 4, BASS_SAMPLE_LOOP);
    ASSERT_NE(s, 0u);
    struct Playback
    {
        int volume, pan;
    };
    // Volume scales both sides, then pan lowers the side it points away from. Volume 50 with pan
    // 50 gives 4000 on the right and half of that, 2000, on the left. In the two-playback row the
    // second adds 2000 on the right alone, so 8000 becomes 10000.
    struct Case
    {
        std::vector<Playback> playbacks;
        double left, right;
    } cases[] = {
        {{{100, 0}}, kLevel, kLevel},
        {{{50, -100}}, kLevel / 2, 0},
        {{{50, 50}}, kLevel / 4, kLevel / 2},
        {{{100, 0}, {25, 100}}, kLevel, kLevel * 1.25},
        {{{0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        // The playbacks loop and would sound on into the next case and add to its level.
        BASS_SampleStop(s);
        for (const Playback& p : c.playbacks)
            ASSERT_NE(BASS_SamplePlayEx(s, 0, -1, p.volume, p.pan, -1), 0u);
        Level l = Measure(Render(50));
        EXPECT_NEAR(l.left, c.left, 1) << c.playbacks.size() << " " << c.playbacks[0].volume;
        EXPECT_NEAR(l.right, c.right, 1) << c.playbacks.size() << " " << c.playbacks[0].volume;
    }
    // Attributes change a playing channel; -1 leaves the rest.
    BASS_SampleStop(s);
    HCHANNEL c = BASS_SamplePlayEx(s, 0, -1, 100, 0, -1);
    ASSERT_TRUE(BASS_ChannelSetAttributes(c, 22050, 50, -1));
    Level l = Measure(Render(100));
    EXPECT_NEAR(l.left, kLevel / 2, 1);
    EXPECT_NEAR(l.right, kLevel / 2, 1);
    BASSTRACE_CHANNEL state;
    ASSERT_TRUE(BassTraceGetChannel(c, &state));
    EXPECT_EQ(state.freq, 22050u);
    // 100 ms at 22050 Hz advance 2205 source frames, although 4410 frames were rendered.
    EXPECT_EQ(state.position, 2205u);  // half speed
    EXPECT_FALSE(BASS_ChannelSetAttributes(c, -1, 101, -1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_FALSE(BASS_SamplePlayEx(s, 0, -1, 100, 120, -1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // The start position is in bytes: 4410 frames of 2 bytes make 8820, the first position past
    // the end.
    EXPECT_FALSE(BASS_SamplePlayEx(s, 8820, -1, 100, 0, -1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
}

TEST_F(BassMix, StereoSampleKeepsItsSides)
{
    HSAMPLE s = Load(MakeWav(44100, 2, 16, 4410, {kLevel, -kLevel / 2}), 1, BASS_SAMPLE_LOOP);
    ASSERT_NE(s, 0u);
    ASSERT_NE(BASS_SamplePlay(s), 0u);
    std::vector<short> out = Render(20);
    ASSERT_FALSE(out.empty());
    // The output interleaves left and right, so index 0 is left and 1 is right. Full volume and
    // centre pan change nothing, hence the exact comparison.
    EXPECT_EQ(out[0], kLevel);
    EXPECT_EQ(out[1], -kLevel / 2);
}

// The waves last a second, far longer than the test runs, so a channel that disappears was
// replaced and did not end.
TEST_F(BassMix, MaxPlaybacksReplaceTheOldest)
{
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 44100, {kLevel}), 2, 64);
    ASSERT_NE(s, 0u);
    HCHANNEL a = BASS_SamplePlay(s);
    // These 10 ms make a further along than b, so a is the one that has to give way to c.
    Advance(10);
    HCHANNEL b = BASS_SamplePlay(s);
    HCHANNEL c = BASS_SamplePlay(s);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    BASSTRACE_CHANNEL state;
    EXPECT_FALSE(BassTraceGetChannel(a, &state));
    EXPECT_TRUE(BassTraceGetChannel(b, &state));
    EXPECT_TRUE(BassTraceGetChannel(c, &state));
    EXPECT_EQ(BassTraceChannelCount(), 2u);

    // With the volume rule the quietest goes.
    HSAMPLE v = Load(MakeWav(44100, 1, 16, 44100, {kLevel}), 2, BASS_SAMPLE_OVER_VOL);
    // No time passes between these three calls, so age cannot decide which one goes. Volume 10 is
    // the lowest of the two playing when the third arrives.
    HCHANNEL loud = BASS_SamplePlayEx(v, 0, -1, 90, -101, -1);
    HCHANNEL quiet = BASS_SamplePlayEx(v, 0, -1, 10, -101, -1);
    HCHANNEL next = BASS_SamplePlayEx(v, 0, -1, 50, -101, -1);
    EXPECT_TRUE(BassTraceGetChannel(loud, &state));
    EXPECT_FALSE(BassTraceGetChannel(quiet, &state));
    EXPECT_TRUE(BassTraceGetChannel(next, &state));
}

class Bass3D : public BassFixture
{
protected:
    // The distances are not arguments of loading, so they are set afterwards. The record is read
    // first so that its other fields go back unchanged. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    HSAMPLE Load3D(float minDist, float maxDist, bool muteMax)
    {
        HSAMPLE s = Load(MakeWav(44100, 1, 16, 4410, {kLevel}), 8, 64 | 8 | BASS_SAMPLE_LOOP);
        BASS_SAMPLE info;
        EXPECT_TRUE(BASS_SampleGetInfo(s, &info));
        info.mode3d = BASS_3DMODE_NORMAL;
        info.mindist = minDist;
        info.maxdist = maxDist;
        if (muteMax)
            info.flags |= BASS_SAMPLE_MUTEMAX;
        EXPECT_TRUE(BASS_SampleSetInfo(s, &info));
        return s;
    }
    // Earlier playbacks of the sample are stopped first, or their level would add to this one.
    // BASS_Apply3D is not called here, so the result depends on the listener settings last applied
    // by the test.
    Level PlayAt(HSAMPLE s, float x, float y, float z)
    {
        BASS_SampleStop(s);
        BASS_3DVECTOR at = {x, y, z};
        EXPECT_NE(BASS_SamplePlay3DEx(s, &at, nullptr, nullptr, 0, -1, 100, -1), 0u);
        return Measure(Render(20));
    }
};

TEST_F(Bass3D, DistanceAndDirectionFromTheListener)
{
    ASSERT_TRUE(BASS_Set3DFactors(0.1f, 1.0f, 1.0f));
    BASS_Apply3D();
    HSAMPLE s = Load3D(100, 1000, true);
    // Distance gives the gain and direction splits it. At (200, 0, 0) the gain is 100 / 200, and
    // all of it lies on the right. At z = -400 it is 100 / (100 + 300), a quarter, equal on both
    // sides because the source is on the listener's axis.
    struct Case
    {
        float x, y, z;
        double left, right;
    } cases[] = {
        {0, 0, 50, kLevel, kLevel},            // inside the minimum distance: full
        {0, 0, 100, kLevel, kLevel},           // at the minimum distance: full
        {0, 0, 200, kLevel / 2, kLevel / 2},   // 100 / (100 + 1 x 100)
        {0, 0, -400, kLevel / 4, kLevel / 4},  // behind: same distance law
        {200, 0, 0, 0, kLevel / 2},            // to the right
        {-200, 0, 0, kLevel / 2, 0},           // to the left
        {0, 0, 1000, 0, 0},                    // at the maximum distance: muted
        {0, 0, 5000, 0, 0},
    };
    for (const Case& c : cases) {
        Level l = PlayAt(s, c.x, c.y, c.z);
        EXPECT_NEAR(l.left, c.left, 2) << c.x << " " << c.z;
        EXPECT_NEAR(l.right, c.right, 2) << c.x << " " << c.z;
    }
    // Without mute-at-maximum the level stays at the maximum distance's.
    HSAMPLE open = Load3D(100, 1000, false);
    Level l = PlayAt(open, 0, 0, 5000);
    // At the maximum distance of 1000 the gain is 100 / (100 + 900), a tenth, and it stays there
    // out to 5000.
    EXPECT_NEAR(l.left, kLevel * 0.1, 2);
}

TEST_F(Bass3D, ListenerMovesAndTurnsAtApply)
{
    HSAMPLE s = Load3D(100, 1000, true);
    BASS_3DVECTOR pos = {1000, 0, 1000}, front = {1, 0, 0}, top = {0, 1, 0};
    ASSERT_TRUE(BASS_Set3DPosition(&pos, nullptr, &front, &top));
    // Not yet applied: the source near the origin is still heard.
    Level before = PlayAt(s, 0, 0, 50);
    // Had the new position already counted, the source would be about 1379 away, beyond the
    // maximum of 1000, and therefore silent. Full level proves that the old listener is still in
    // force.
    EXPECT_NEAR(before.left, kLevel, 2);
    BASS_Apply3D();
    // Facing +x from (1000, 0, 1000): a source at (1000, 0, 800) lies to
    // the right at distance 200.
    Level after = PlayAt(s, 1000, 0, 800);
    EXPECT_NEAR(after.left, 0, 2);
    EXPECT_NEAR(after.right, kLevel / 2, 2);
    // The roll-off factor scales the attenuation: 100 / (100 + 2 x 100).
    ASSERT_TRUE(BASS_Set3DFactors(-1, 2.0f, -1));
    BASS_Apply3D();
    Level steeper = PlayAt(s, 1000, 0, 800);
    EXPECT_NEAR(steeper.right, kLevel / 3.0, 2);
}

}  // namespace
