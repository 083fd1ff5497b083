// Ogg Vorbis files that oggenc wrote and the shapes make_vorbis.py makes
// of them (vorbis_files.sh writes both into the folder named by
// BRINE_VORBIS_FILES) through bass.dll, judged by the reference decoder,
// libvorbis's own oggdec: a file oggdec decodes has its samples beside it
// (NAME.raw, signed 16-bit) and loads with them, within 1 per sample; a
// file oggdec refuses (no NAME.raw) is refused with BASS_ERROR_FORMAT and
// one line. bass.dll's samples are read back from its mix: a sample played
// at the mixing rate, full volume and centre comes out as its own values.
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_files.h"
#include "tempfolder.h"

namespace {

using basstest::kMixRate;

struct Case
{
    const char* name;
    bool decodes;  // by oggdec, and so by bass.dll
    int channels;
};

// vorbis_files.sh encodes 0.5 s at 44,100 Hz, a stereo and a mono file,
// and makes each shape of both.
const uint32_t kFrames = 22050;
const Case kCases[] = {
    {"stereo", true, 2},
    {"mono", true, 1},
    // Every mapping with 16 submaps: legal, and the same sound.
    {"stereo_submaps16", true, 2},
    {"mono_submaps16", true, 1},
    // An unused codebook whose lookup table would hold 2^31 - 8 values.
    {"stereo_codebook_wrap", false, 2},
    {"mono_codebook_wrap", false, 1},
    // Comment headers with a vendor length of -2^30 or 2^30 + 1 comments,
    // behind a "\x03vorbis" run in the identification header.
    {"stereo_vendor_negative", false, 2},
    {"mono_vendor_negative", false, 1},
    {"stereo_count_wrap", false, 2},
    {"mono_count_wrap", false, 1},
};

class VorbisFiles : public basstest::SampleFilesFixture
{
protected:
    VorbisFiles() : SampleFilesFixture("BRINE_VORBIS_FILES", "vorbis_files.sh") {}
    void ExpectOggdecsSamples(const Case& c, const std::string& raw);
    void ExpectRefused(const Case& c);
};

void VorbisFiles::ExpectOggdecsSamples(const Case& c, const std::string& raw)
{
    const std::vector<int16_t> expected = basstest::RawSamples(raw);
    ASSERT_EQ(expected.size(), size_t(kFrames) * size_t(c.channels)) << "oggdec's decoding";
    std::string log;
    HSAMPLE h = Load(std::string(c.name) + ".ogg", &log);
    ASSERT_NE(h, 0u) << log;
    EXPECT_EQ(log, "");
    BASS_SAMPLE info;
    ASSERT_TRUE(BASS_SampleGetInfo(h, &info));
    EXPECT_EQ(info.freq, kMixRate);
    EXPECT_EQ(info.length, DWORD(kFrames * c.channels * 2));
    const std::vector<short> out = PlayBack(h, kFrames);
    ASSERT_GT(out.size(), size_t(kFrames) * 2);
    size_t differing = 0, firstDiffering = 0;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        for (int side = 0; side < 2; ++side) {
            int want = f < kFrames ? expected[f * c.channels + (c.channels == 2 ? side : 0)] : 0;
            if (abs(out[2 * f + side] - want) > 1 && differing++ == 0)
                firstDiffering = f;
        }
    }
    EXPECT_EQ(differing, 0u) << "first at frame " << firstDiffering;
    EXPECT_TRUE(BASS_SampleFree(h));
}

void VorbisFiles::ExpectRefused(const Case& c)
{
    // bass.dll does not repeat the line it wrote just before: a missing
    // file's line first keeps each refusal's line its own.
    EXPECT_EQ(BASS_SampleLoad(FALSE, PathOf("missing.ogg").c_str(), 0, 0, 1, 0), 0u);
    std::string log;
    EXPECT_EQ(Load(std::string(c.name) + ".ogg", &log), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
    EXPECT_EQ(log.rfind("bass: BASS_SampleLoad: Ogg Vorbis", 0), 0u) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
}

class EachFile : public VorbisFiles, public ::testing::WithParamInterface<Case>
{
};

TEST_P(EachFile, LoadedOrRefusedAsTheReferenceDecoderDoes)
{
    const Case& c = GetParam();
    std::string raw;
    const bool decoded = ReadWholeFile(PathOf(std::string(c.name) + ".raw"), raw);
    ASSERT_EQ(decoded, c.decodes) << "oggdec's verdict";
    if (c.decodes)
        ExpectOggdecsSamples(c, raw);
    else
        ExpectRefused(c);
}

INSTANTIATE_TEST_SUITE_P(Vorbis, EachFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
