// The effects' sound player on the BASS stand-in (no-sound device) with its
// call trace: plain and 3-D plays with their defaults and the volume given.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "basstrace.h"
#include "effects.h"
#include "soundmedia.h"

namespace {

// Plays one flat and one positional sample through the effect sound player and reads back what
// reached BASS. Samples are loaded before tracing starts, so the trace holds just the plays.
// Arguments are compared as text, and the positional play is also followed to its channel to see
// where it stands.
class EffectSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BASS_Init(BASS_DEVICE_NOSOUND, 44100, 0, nullptr));
        ASSERT_TRUE(BASS_Start());
        std::vector<uint8_t> wav = basstest::MakeWav(22050, 1, 16, 2205, std::vector<int>{1000});
        flat = BASS_SampleLoad(TRUE, wav.data(), 0, (DWORD)wav.size(), 2, BASS_SAMPLE_VAM);
        // Same data as the flat sample; BASS_SAMPLE_3D is the one difference, and positional plays
        // need it.
        spatial = BASS_SampleLoad(TRUE, wav.data(), 0, (DWORD)wav.size(), 2, BASS_SAMPLE_VAM | BASS_SAMPLE_3D);
        ASSERT_NE(0u, flat);
        ASSERT_NE(0u, spatial);
        // Switched on last to keep the set-up calls out, since the test expects exactly two.
        BassTraceEnable(TRUE);
    }
    void TearDown() override
    {
        BassTraceEnable(FALSE);
        BASS_Free();
    }
    std::vector<std::string> Trace()
    {
        std::vector<std::string> calls;
        char text[512];
        for (DWORD i = 0; i < BassTraceCallCount(); ++i)
            if (BassTraceGetCall(i, text, sizeof(text)) >= 0) {
                std::string call = text;
                // Keeps the call up to its closing bracket and drops the result, which differs
                // from run to run. Without a bracket, npos + 1 wraps to 0 and the entry becomes
                // empty.
                calls.push_back(call.substr(0, call.find(')') + 1));
            }
        return calls;
    }
    static std::string Hex(DWORD v)
    {
        char text[16];
        snprintf(text, sizeof(text), "0x%08x", (unsigned)v);
        return text;
    }
    HSAMPLE flat = 0, spatial = 0;
};

}  // namespace

TEST_F(EffectSoundTest, PlainAndPositionalPlays)
{
    BassEffectSound sound;
    sound.Play(flat, 37);
    sound.Play3D(spatial, Vector3{120, 50, 340}, 80);
    std::vector<std::string> calls = Trace();
    ASSERT_EQ(2u, calls.size());
    // Start 0, then -1 for the sample's own frequency, volume 37, -101 for its own pan and -1 for
    // its own looping.
    EXPECT_EQ("BASS_SamplePlayEx(" + Hex(flat) + ", 0, -1, 37, -101, -1)", calls[0]);
    EXPECT_EQ(0u, calls[1].find("BASS_SamplePlay3DEx(" + Hex(spatial))) << calls[1];
    // The 3-D channel stands where the effect was, at the volume given.
    char text[512];
    // Read again untrimmed, because the channel handle follows the "= " that Trace cuts away.
    // Index 1 is the second call.
    ASSERT_GE(BassTraceGetCall(1, text, sizeof(text)), 0);
    const char* result = strstr(text, "= ");
    ASSERT_NE(nullptr, result);
    DWORD channel = (DWORD)strtoul(result + 2, nullptr, 16);
    BASSTRACE_CHANNEL state;
    ASSERT_TRUE(BassTraceGetChannel(channel, &state));
    EXPECT_EQ(spatial, state.sample);
    EXPECT_TRUE(state.is3d);
    EXPECT_EQ(80u, state.volume);
    EXPECT_FLOAT_EQ(120.0f, state.pos.x);
    EXPECT_FLOAT_EQ(50.0f, state.pos.y);
    EXPECT_FLOAT_EQ(340.0f, state.pos.z);
}
