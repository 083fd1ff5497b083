// The FSOUND channel API on the silent output, in real time.
#include "fsound.h"

#include "stderrcapture.h"
#include "tempfolder.h"
#include "wavwriter.h"

#include <gtest/gtest.h>
#include <windows.h>

using namespace wavtest;

namespace {

// Runs the FSOUND calls against the silent output, with WAV images built in memory or written to a
// temporary folder. The FsoundTest fixture opens the system with four channels before a test and
// closes it afterwards, so channel numbers run from 0 to 3. The FsoundClosed tests go without the
// fixture and call Init and Close themselves. Sounds end in real time, so WaitIdle polls for the
// end, and sounds of 60 seconds serve where a channel must stay busy.
FSOUND_SAMPLE* LoadImage(const std::vector<uint8_t>& bytes)
{
    // With FSOUND_LOADMEMORY the pointer is the image itself, so its length must be given; loads
    // by file name pass 0. Callers hand in temporaries, so the sample must not need the bytes
    // after the call.
    return FSOUND_Sample_Load(FSOUND_FREE, reinterpret_cast<const char*>(bytes.data()),
                              FSOUND_LOADMEMORY | FSOUND_LOOP_OFF, int(bytes.size()));
}

// Waits (at most `limitMs`) for the channel to stop playing.
bool WaitIdle(int channel, DWORD limitMs)
{
    DWORD start = GetTickCount();
    while (FSOUND_IsPlaying(channel)) {
        // Unsigned subtraction gives the right span even when GetTickCount wraps to 0 between the
        // two readings.
        if (GetTickCount() - start > limitMs)
            return false;
        Sleep(5);
    }
    return true;
}

class FsoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The output has to be chosen before Init, since an open system refuses to change it. A
        // failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
        ASSERT_TRUE(FSOUND_Init(44100, 4, FSOUND_INIT_GLOBALFOCUS));
        ASSERT_TRUE(m_temp.Create("fsound_test"));
    }
    void TearDown() override
    {
        FSOUND_Close();
        m_temp.Remove();
    }
    // Adds no separator, so it relies on Path() ending in one.
    std::string TempPath(const char* name) const { return m_temp.Path() + name; }

    TempFolder m_temp;
};

}  // namespace

TEST(FsoundClosed, RefusesWorkAndBadArguments)
{
    std::vector<uint8_t> wav = SilentWav(10);
    EXPECT_EQ(LoadImage(wav), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
    EXPECT_FALSE(FSOUND_SetVolume(0, 10));
    EXPECT_FALSE(FSOUND_Init(0, 32, 0));
    EXPECT_FALSE(FSOUND_Init(44100, 0, 0));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_FALSE(FSOUND_SetOutput(7));
    FSOUND_Close();  // closing a closed system is harmless
}

TEST(FsoundClosed, AutomaticOutputFallsBackToSilence)
{
    // No machine that runs these tests has a sound card; on one that has,
    // the wave-out output is taken instead.
    ASSERT_TRUE(FSOUND_SetOutput(-1));
    ASSERT_TRUE(FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS));
    int output = FSOUND_GetOutput();
    EXPECT_TRUE(output == FSOUND_OUTPUT_NOSOUND || output == FSOUND_OUTPUT_WINMM);
    // A second Init is refused while the system is open, and so is a change of output; both need
    // Close first.
    EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
    EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
    FSOUND_Close();
}

TEST_F(FsoundTest, NonWavFilesFailToLoad)
{
    std::string text = TempPath("notes.wav");
    // These 13 bytes are enough to hold the 12 of a RIFF/WAVE header, so the content decides and
    // not the length.
    ASSERT_TRUE(WriteFileBytes(text, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n', '1', '2', '3'}));
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, text.c_str(), FSOUND_LOOP_OFF, 0), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_FILE_FORMAT);
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_FREE, TempPath("missing.wav").c_str(), FSOUND_LOOP_OFF, 0), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_FILE_NOTFOUND);

    std::string good = TempPath("good.wav");
    ASSERT_TRUE(WriteFileBytes(good, SilentWav(250)));
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_FREE, good.c_str(), 0x2031, 0);
    ASSERT_NE(sample, nullptr);
    // 250 ms at 8000 Hz is 2000 mono frames.
    EXPECT_EQ(FSOUND_Sample_GetLength(sample), 2000u);
    EXPECT_EQ(FSOUND_Sample_GetDefaultFrequency(sample), 8000);
    DeleteFileA(text.c_str());
    DeleteFileA(good.c_str());
}

TEST_F(FsoundTest, ASoundEndingFreesItsChannel)
{
    FSOUND_SAMPLE* shortSound = LoadImage(SilentWav(100));
    FSOUND_SAMPLE* longSound = LoadImage(SilentWav(60000));
    ASSERT_NE(shortSound, nullptr);
    ASSERT_NE(longSound, nullptr);
    // Read before the first play, so the measured time includes the whole sound. The bound of 80
    // instead of 100 ms below allows for the coarse steps of GetTickCount.
    DWORD start = GetTickCount();
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, shortSound), 0);
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, longSound), 1);
    // Not exactly 2, because on a slow machine the 100 ms sound may already be over.
    EXPECT_GE(FSOUND_GetChannelsPlaying(), 1);
    ASSERT_TRUE(WaitIdle(0, 5000));
    EXPECT_GE(GetTickCount() - start, 80u);  // not before its length has played
    EXPECT_TRUE(FSOUND_IsPlaying(1));
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, longSound), 0);  // the freed number comes back first
}

TEST_F(FsoundTest, ChannelsRunOutAndStopFreesThem)
{
    FSOUND_SAMPLE* sound = LoadImage(SilentWav(60000));
    ASSERT_NE(sound, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sound), i);
    // Channels 0 to 3 are taken by 60-second sounds, so none frees itself during the test.
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sound), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_PLAY);
    EXPECT_TRUE(FSOUND_StopSound(2));
    EXPECT_TRUE(FSOUND_StopSound(2));  // an idle channel stops again quietly
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sound), 2);
    EXPECT_TRUE(FSOUND_StopSound(FSOUND_ALL));
    EXPECT_EQ(FSOUND_GetChannelsPlaying(), 0);
    EXPECT_FALSE(FSOUND_StopSound(4));
}

TEST_F(FsoundTest, VolumesAreClampedPerChannel)
{
    FSOUND_SAMPLE* sound = LoadImage(SilentWav(60000));
    ASSERT_EQ(FSOUND_PlaySound(FSOUND_FREE, sound), 0);
    EXPECT_EQ(FSOUND_GetVolume(0), 255);
    struct Case
    {
        int set, read;
    } cases[] = {{0, 0}, {127, 127}, {300, 255}, {-5, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(FSOUND_SetVolume(0, c.set));
        EXPECT_EQ(FSOUND_GetVolume(0), c.read) << c.set;
    }
    EXPECT_FALSE(FSOUND_SetVolume(9, 10));
}

TEST_F(FsoundTest, CloseFreesEverySample)
{
    FSOUND_SAMPLE* sound = LoadImage(SilentWav(60000));
    ASSERT_NE(sound, nullptr);
    FSOUND_Close();
    // Opens the system again so that the refusals below come from the old handle and not from a
    // closed system.
    ASSERT_TRUE(FSOUND_Init(44100, 4, 0));
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sound), -1);  // a stale handle is refused, not used
    EXPECT_EQ(FSOUND_Sample_GetLength(sound), 0u);
}

// A file that ends inside its data chunk loads what it holds, with one line
// on standard error; the sizes that writers which stream leave open, and a
// whole file, load without one.
TEST_F(FsoundTest, DataCutShortLoadsWithOneLine)
{
    // Stereo 16-bit frames of 4 bytes: 6 frames, 24 bytes of data; its size
    // is at byte 40.
    WavSpec stereo;
    stereo.channels = 2;
    const std::vector<uint8_t> good = MakeWav(stereo, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    struct Case
    {
        const char* name;
        uint32_t dataSize;
        // The image is 44 + 24 = 68 bytes. Cutting 5 leaves 19 bytes of data, which hold 4 whole
        // frames or 16 bytes; cutting 20 leaves 4 bytes, one frame.
        size_t cut;  // bytes taken off the end
        unsigned frames;
        const char* log;
    } cases[] = {
        {"cut inside a frame", 24, 5, 4,
         "fmod3: FSOUND_Sample_Load: WAV data chunk cut short: 16 of its 24 bytes kept\n"},
        {"cut after one frame", 24, 20, 1,
         "fmod3: FSOUND_Sample_Load: WAV data chunk cut short: 4 of its 24 bytes kept\n"},
        {"whole", 24, 0, 6, ""},
        {"size left open by sox on a pipe", 0x7ffff000u, 0, 6, ""},
        {"size left open as 0xFFFFFFFF", 0xFFFFFFFFu, 0, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(good.begin(), good.end() - long(c.cut));
        Set32(bytes, 40, c.dataSize);
        const std::string file = TempPath("cut.wav");
        ASSERT_TRUE(WriteFileBytes(file, bytes));
        std::string log;
        FSOUND_SAMPLE* sample;
        {
            // The inner block limits the capture to this one load; the text is copied to log
            // because capture is gone after the brace.
            StderrCapture capture(TempPath("log.txt"));
            sample = FSOUND_Sample_Load(FSOUND_FREE, file.c_str(), FSOUND_LOOP_OFF, 0);
            log = capture.Text();
        }
        ASSERT_NE(sample, nullptr) << log;
        EXPECT_EQ(FSOUND_Sample_GetLength(sample), c.frames);
        EXPECT_EQ(log, c.log);
        FSOUND_Sample_Free(sample);
        DeleteFileA(file.c_str());
    }
}
