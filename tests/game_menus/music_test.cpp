// Level music: loading once, failures, fades and the music volume, against
// a recording sound library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelog.h"
#include "music.h"
#include "music_fakes.h"
#include "tempfolder.h"

namespace {

// Runs GameMusic on small files in a temporary folder, with FakeBass in place of the sound
// library; the tests drive the music object and then read back the recorded calls. Log lines reach
// the fixture through this pointer, because the hook is a plain function that cannot see the test
// object. The tests move fades on by passing milliseconds to FadeStep, so they need not wait.
std::vector<std::string>* logLines = nullptr;
void KeepLine(const char* line)
{
    if (logLines) {
        logLines->push_back(line);
    }
}

class MusicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Create("music"));
        ASSERT_TRUE(folder.Enter());
        ASSERT_TRUE(WriteWholeFile("tune1.mod", "MOD!first"));
        ASSERT_TRUE(WriteWholeFile("tune2.mod", "MOD!second"));
        // Opens like the tunes but lacks the "MOD!" start the fake demands, so it fails in the
        // backend and not at the file.
        ASSERT_TRUE(WriteWholeFile("broken.mod", "not music"));
        logLines = &lines;
        SetGameLogHook(KeepLine);
    }
    void TearDown() override
    {
        // The hook goes before the pointer and the fixture's list, so no later log line is written
        // to a destroyed vector.
        SetGameLogHook(nullptr);
        logLines = nullptr;
        folder.Leave();
    }
    // "tune1.mod" loaded and played with the ambient sample 0x55 beside it;
    // the tune's handle.
    uint32_t PlayTuneWithAmbient()
    {
        music.LoadMusic("tune1.mod");
        uint32_t handle = music.Music();
        music.SetAmbientSample(0x55);
        music.PlayMusic();
        return handle;
    }
    TempFolder folder;
    std::vector<std::string> lines;
    FakeBass bass;
    MusicStateStore store;
    // Declared last: members are built in this order and destroyed in reverse, so the backend and
    // the state exist before the music object and outlive it.
    GameMusic music{bass, store.State()};
};

TEST_F(MusicTest, TheSameFileLoadsOnce)
{
    music.LoadMusic("tune1.mod");
    uint32_t first = music.Music();
    ASSERT_NE(0u, first);
    EXPECT_EQ(MUSIC_LOOP_FLAG, bass.calls[0].value);
    music.LoadMusic("tune1.mod");
    EXPECT_EQ(1, bass.Count("MusicLoad"));
    EXPECT_EQ(first, music.Music());
    music.PlayMusic();
    // With no ambient sample set, the play call is the last one recorded.
    EXPECT_EQ(first, bass.calls.back().handle);
    music.LoadMusic("tune2.mod");
    EXPECT_EQ(1, bass.Count("MusicFree"));
    EXPECT_EQ("MOD!second", bass.loadedBytes.back());
    EXPECT_STREQ("tune2.mod", music.CurrentName().text());
    EXPECT_TRUE(lines.empty());
}

TEST_F(MusicTest, AFailedLoadLogsOnceAndLeavesNoName)
{
    struct Case
    {
        const char* file;
        const char* line;
    } cases[] = {{"missing.mod", "Cannot open file missing.mod"}, {"broken.mod", "Cannot load music: broken.mod"}};
    for (const Case& c : cases) {
        lines.clear();
        music.LoadMusic("tune1.mod");
        ASSERT_NE(0u, music.Music());
        music.LoadMusic(c.file);
        // Comparing the whole list also proves that loading tune1.mod logged nothing.
        EXPECT_EQ(std::vector<std::string>{c.line}, lines);
        EXPECT_EQ(0u, music.Music());
        EXPECT_STREQ("", music.CurrentName().text());
        // Play goes on without music; the old file loads again later.
        music.PlayMusic();
        music.FadeInMusic(100);
        music.FadeStep(100);
        // Counted after the failure, because the fake records refused loads too.
        int loads = bass.Count("MusicLoad");
        music.LoadMusic("tune1.mod");
        EXPECT_EQ(loads + 1, bass.Count("MusicLoad"));
        EXPECT_NE(0u, music.Music());
    }
}

TEST_F(MusicTest, FadeInStepsAndEnds)
{
    uint32_t handle = PlayTuneWithAmbient();
    uint32_t ambient = music.AmbientChannel();
    ASSERT_NE(0u, ambient);
    // Drops the calls made while starting to play, so the counts below cover the fade alone.
    bass.calls.clear();
    music.FadeInMusic(2000);
    music.FadeStep(100);
    EXPECT_EQ(std::vector<int>{4}, bass.Volumes(handle));  // 5 % of 80
    EXPECT_EQ(std::vector<int>{4}, bass.Volumes(ambient));
    // One step is already taken; 19 more of 100 ms complete the 2000 ms.
    for (int i = 1; i < 20; ++i) {
        music.FadeStep(100);
    }
    std::vector<int> volumes = bass.Volumes(handle);
    ASSERT_EQ(20u, volumes.size());
    EXPECT_EQ(80, volumes.back());
    EXPECT_FALSE(music.Fading());
    // Without a fade the step sets nothing: a menu change stays.
    music.SetMusicVolume(40);
    EXPECT_EQ(40, bass.Volumes(handle).back());
    music.FadeStep(100);
    music.FadeStep(100);
    EXPECT_EQ(21u, bass.Volumes(handle).size());

    // A fade of 0 ms ends in its first step without dividing by zero.
    music.FadeOutMusic(0);
    music.FadeStep(16);
    // Still 21 volumes: the zero-length fade ends without setting one.
    EXPECT_EQ(21u, bass.Volumes(handle).size());
    music.FadeOutMusic(10);
    // 16 ms overshoots the 10 ms fade, and the volume must land on 0, not below.
    music.FadeStep(16);
    EXPECT_EQ(0, bass.Volumes(handle).back());
}

TEST_F(MusicTest, LoweringTheVolumeDuringAFadeEndsItThere)
{
    music.LoadMusic("tune1.mod");
    uint32_t handle = music.Music();
    music.PlayMusic();
    music.FadeInMusic(2000);
    music.FadeStep(1000);
    // Half of the 2000 ms gives half of 80.
    EXPECT_EQ(40, bass.Volumes(handle).back());
    music.SetMusicVolume(30);
    EXPECT_EQ(30, bass.volume);
    // 30 lies below the 40 already reached, so the fade's end moves down to it and the next step
    // sets 30, not 80.
    EXPECT_EQ(30, music.FadeEnd());
    music.FadeStep(1000);
    EXPECT_EQ(30, bass.Volumes(handle).back());
    music.SetMusicVolume(0);
    EXPECT_EQ(0, bass.Volumes(handle).back());
}

TEST_F(MusicTest, OneAmbientChannelAndSilenceAtZero)
{
    uint32_t handle = PlayTuneWithAmbient();
    uint32_t first = music.AmbientChannel();
    music.PlayMusic();
    uint32_t second = music.AmbientChannel();
    EXPECT_NE(first, second);
    bool stopped = false;
    for (const BassCall& c : bass.calls) {
        // The first channel must be stopped when its replacement starts, or two ambient sounds
        // would play at once.
        stopped |= c.call == "ChannelStop" && c.handle == first;
    }
    EXPECT_TRUE(stopped);
    music.SetMusicVolume(0);
    EXPECT_EQ(0, bass.Volumes(handle).back());
    EXPECT_EQ(0, bass.Volumes(second).back());
    // The replaced channel gets no volume, neither while it played nor after.
    EXPECT_TRUE(bass.Volumes(first).empty());
    bass.calls.clear();
    music.StopMusic();
    // The list was cleared, so the earlier stop of the first channel is not among these two.
    EXPECT_EQ(2, bass.Count("ChannelStop"));
    EXPECT_EQ(0u, music.AmbientChannel());
}

}  // namespace
