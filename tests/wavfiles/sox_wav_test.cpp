// WAV files that sox wrote (sox_wavs.sh makes them in the folder named by
// BRINE_SOX_WAVS) through the FSOUND layer's decoder and through bass.dll,
// compared sample by sample with sox's own decoding of each file (NAME.raw,
// signed 16-bit samples). bass.dll's samples are read back from its mix: a
// sample played at the mixing rate, full volume and centre comes out as
// its own values.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fsoundpcm.h"
#include "sample_files.h"
#include "tempfolder.h"

namespace {

using basstest::kMixRate;

class SoxWavs : public basstest::SampleFilesFixture
{
protected:
    SoxWavs() : SampleFilesFixture("BRINE_SOX_WAVS", "sox_wavs.sh") {}
};

struct Loadable
{
    const char* name;
    uint32_t rate;
    uint16_t channels;
    uint32_t frames;
    const char* bassLog;  // bass.dll's one line about the file, or ""
    fsound::WavCut cut;   // what the FSOUND decoder tells of a cut data chunk
};

// sox_wavs.sh writes each of them; the frame counts are what sox wrote
// (sines of 2205 or 1000 frames) or what a cut leaves of it.
const Loadable kLoadable[] = {
    {"s16_stereo", 22050, 2, 2205, "", {}},
    {"s16_mono", 44100, 1, 2205, "", {}},
    {"u8_mono", 11025, 1, 2205, "", {}},
    {"u8_stereo", 8000, 2, 1000, "", {}},
    // Written to a pipe: sox leaves the RIFF and data sizes at 0x7ffff000
    // and more. The data runs to the end of the file, which for 2205 8-bit
    // frames holds the pad byte sox writes after odd-length data: no reader
    // can tell it from a frame (sox's own reader takes it too).
    {"pipe_s16_stereo", 22050, 2, 2205, "", {}},
    {"pipe_u8_mono", 11025, 1, 2206, "", {}},
    // The sizes at 0xFFFFFFFF, as other streaming writers leave them.
    {"open_s16_mono", 44100, 1, 2205, "", {}},
    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, as sox writes it for
    // wider samples or more channels.
    {"s16_stereo_extensible_pcm", 22050, 2, 2205, "", {}},
    // Cut with head -c: 5003 of 8864 bytes (8 bytes into the data's frame
    // 1239), 1000 of 2249, and 3001 bytes of a pipe file.
    {"short_s16_stereo", 22050, 2, 1239,
     "bass: BASS_SampleLoad: WAV data chunk cut short: 4956 of its 8820 bytes kept\n", {8820, 4956}},
    {"short_u8_mono", 11025, 1, 956,
     "bass: BASS_SampleLoad: WAV data chunk cut short: 956 of its 2205 bytes kept\n", {2205, 956}},
    {"short_pipe_s16_stereo", 22050, 2, 739, "", {}},
};

TEST_F(SoxWavs, FsoundDecoderGivesSoxsSamples)
{
    for (const Loadable& c : kLoadable) {
        SCOPED_TRACE(c.name);
        std::string wav, raw;
        ASSERT_TRUE(ReadWholeFile(PathOf(std::string(c.name) + ".wav"), wav));
        ASSERT_TRUE(ReadWholeFile(PathOf(std::string(c.name) + ".raw"), raw));
        const std::vector<int16_t> expected = basstest::RawSamples(raw);
        ASSERT_EQ(expected.size(), size_t(c.frames) * c.channels) << "sox's own decoding";
        fsound::PcmSound sound;
        const char* why = "";
        fsound::WavCut cut;
        const fsound::WavResult r =
            fsound::DecodeWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &sound, &why, &cut);
        EXPECT_EQ(r, fsound::WavResult::Ok) << why;
        if (r != fsound::WavResult::Ok)
            continue;
        EXPECT_EQ(cut.declared, c.cut.declared);
        EXPECT_EQ(cut.kept, c.cut.kept);
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.frames, c.frames);
        EXPECT_TRUE(sound.samples == expected) << "the decoded samples differ from sox's";
    }
}

TEST_F(SoxWavs, BassSampleGivesSoxsSamples)
{
    for (const Loadable& c : kLoadable) {
        SCOPED_TRACE(c.name);
        std::string raw;
        ASSERT_TRUE(ReadWholeFile(PathOf(std::string(c.name) + ".raw"), raw));
        const std::vector<int16_t> expected = basstest::RawSamples(raw);
        std::string log;
        HSAMPLE h = Load(std::string(c.name) + ".wav", &log);
        EXPECT_NE(h, 0u) << log;
        if (!h)
            continue;
        EXPECT_EQ(log, c.bassLog);
        BASS_SAMPLE info;
        ASSERT_TRUE(BASS_SampleGetInfo(h, &info));
        EXPECT_EQ(info.freq, c.rate);
        EXPECT_EQ(info.length, DWORD(c.frames * c.channels * 2));
        const std::vector<short> out = PlayBack(h, c.frames);
        ASSERT_GT(out.size(), size_t(c.frames) * 2);
        size_t differing = 0, firstDiffering = 0;
        for (size_t f = 0; f < out.size() / 2; ++f) {
            for (int side = 0; side < 2; ++side) {
                int want = f < c.frames ? expected[f * c.channels + (c.channels == 2 ? side : 0)] : 0;
                if (out[2 * f + side] != want && differing++ == 0)
                    firstDiffering = f;
            }
        }
        EXPECT_EQ(differing, 0u) << "first at frame " << firstDiffering;
        EXPECT_TRUE(BASS_SampleFree(h));
    }
}

struct Refused
{
    const char* name;
    fsound::WavResult fsound;
};

// bass.dll does not repeat the line it wrote just before: neighbours here
// differ in their causes.
const Refused kRefused[] = {
    // Extensible, 16-bit stereo, but IEEE float as the sub-format.
    {"s16_stereo_extensible_float", fsound::WavResult::Unsupported},
    // sox's own extensible header with PCM, but 24 bits.
    {"s24_stereo_extensible", fsound::WavResult::Unsupported},
    // Ambisonic B-format, whose sub-format GUID begins like PCM's.
    {"s16_stereo_extensible_bformat", fsound::WavResult::Unsupported},
    // Cut inside the format chunk.
    {"cut_format", fsound::WavResult::Bad},
};

TEST_F(SoxWavs, BothRefuseWhatTheyCannotPlay)
{
    for (const Refused& c : kRefused) {
        SCOPED_TRACE(c.name);
        std::string wav;
        ASSERT_TRUE(ReadWholeFile(PathOf(std::string(c.name) + ".wav"), wav));
        fsound::PcmSound sound;
        const char* why = "";
        EXPECT_EQ(fsound::DecodeWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &sound, &why), c.fsound);
        EXPECT_EQ(sound.frames, 0u);
        std::string log;
        EXPECT_EQ(Load(std::string(c.name) + ".wav", &log), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
        EXPECT_EQ(log.rfind("bass: BASS_SampleLoad: ", 0), 0u) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
    }
}

}  // namespace
