// The FSOUND layer's PCM core: WAV decoding and channel mixing.
#include "fsoundpcm.h"

#include "wavwriter.h"

#include <gtest/gtest.h>

using namespace fsound;
using namespace wavtest;

namespace {

// Checks the PCM core on byte images and hand-made sounds, with no output device. DecodeWav turns
// a WAV image into interleaved signed 16-bit samples or reports why it cannot; Decode is the short
// form for tests that want no reason text. The mixer tests skip decoding: they build a PcmSound,
// point a MixChannel at it, and let MixChannels write stereo frames or AdvanceChannel move the
// position without output. A channel holds a pointer to its sound, so the sound must outlive it.
WavResult Decode(const std::vector<uint8_t>& bytes, PcmSound* out)
{
    return DecodeWav(bytes.data(), bytes.size(), out, nullptr);
}

// A 16-bit stereo WAVE_FORMAT_EXTENSIBLE image of the samples 1, 2, 3, 4
// whose sub-format GUID is {0000000N-0000-0010-8000-00AA00389BLL} (N = 1,
// LL = 0x71 is PCM).
std::vector<uint8_t> Extensible(uint16_t subFormat, uint8_t lastGuidByte)
{
    WavSpec spec;
    spec.channels = 2;
    std::vector<uint8_t> plain = MakeWav(spec, {1, 2, 3, 4});
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    // The format chunk grows from 16 to 40 bytes, so the file is 24 longer than the plain one; the
    // RIFF size leaves out its own 8-byte header. With 8 bytes of samples that is 52 - 8 + 24 =
    // 68.
    Put32(b, uint32_t(plain.size() - 8 + 24));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 40);
    Put16(b, 0xFFFE);
    b.insert(b.end(), plain.begin() + 22, plain.begin() + 36);  // channels .. bits
    Put16(b, 22);                                              // extension size
    Put16(b, 16);                                              // valid bits
    Put32(b, 3);                                               // front left and right
    Put16(b, subFormat);
    // The last 14 bytes of the GUID as stored, after the two of subFormat: its first three fields
    // are little-endian, the rest is in written order.
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, lastGuidByte};
    b.insert(b.end(), tail, tail + sizeof(tail));
    b.insert(b.end(), plain.begin() + 36, plain.end());
    return b;
}

// The extensible tag in a format chunk of the plain 18 bytes.
std::vector<uint8_t> ExtensibleShort()
{
    std::vector<uint8_t> plain = MakeWav(WavSpec(), {1, 2});
    std::vector<uint8_t> b(plain.begin(), plain.begin() + 36);
    // Changing the low bytes of the little-endian sizes is enough: the RIFF size goes from 40 to
    // 42 without a carry, the chunk size from 16 to 18. The tag becomes 0xFFFE, and the extension
    // size of 0 added below says that no sub-format follows.
    b[4] += 2;
    b[16] = 18;
    b[20] = 0xFE;
    b[21] = 0xFF;
    Put16(b, 0);
    b.insert(b.end(), plain.begin() + 36, plain.end());
    return b;
}

}  // namespace

TEST(WavDecode, ConvertsEachSupportedFormatToSigned16)
{
    struct Case
    {
        uint16_t channels, bits;
        std::vector<int> raw;
        // 8-bit samples are unsigned around 128 and scale by 256: 0 gives -32768, 255 gives 127 *
        // 256 = 32512. 16-bit values pass through unchanged.
        std::vector<int16_t> expected;
        uint32_t frames;
    } cases[] = {
        {1, 8, {0, 128, 255}, {-32768, 0, 32512}, 3},
        {2, 8, {128, 0, 255, 128}, {0, -32768, 32512, 0}, 2},
        {1, 16, {-32768, 0, 32767}, {-32768, 0, 32767}, 3},
        {2, 16, {1, -1, 1000, -1000}, {1, -1, 1000, -1000}, 2},
    };
    for (const Case& c : cases) {
        WavSpec spec;
        spec.rate = 22050;
        spec.channels = c.channels;
        spec.bits = c.bits;
        PcmSound sound;
        ASSERT_EQ(Decode(MakeWav(spec, c.raw), &sound), WavResult::Ok) << c.channels << "x" << c.bits;
        EXPECT_EQ(sound.rate, 22050u);
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.frames, c.frames);
        EXPECT_EQ(sound.samples, c.expected);
    }
}

TEST(WavDecode, RefusesWhatItCannotPlay)
{
    std::vector<uint8_t> good = MakeWav(WavSpec(), {1, 2, 3, 4});
    WavSpec adpcm;
    adpcm.formatTag = 2;
    WavSpec bits24;
    bits24.bits = 24;
    WavSpec surround;
    surround.channels = 6;
    std::vector<uint8_t> pastEnd = good;
    pastEnd[16] = 0xFF;  // the format chunk claims more bytes than the file holds
    // Byte 30 lies inside the body of the format chunk, which runs from 20 to 36; the 36 bytes of
    // noData end right after it.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    std::vector<uint8_t> empty = MakeWav(WavSpec(), {});
    std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'};
    std::vector<uint8_t> badAlign = good;
    badAlign[32] = 3;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // NotWav is for bytes without the RIFF/WAVE header, Unsupported for a readable format that
        // cannot be played, Bad for a broken structure.
        WavResult expected;
    } cases[] = {
        {"text", text, WavResult::NotWav},
        {"nothing", {}, WavResult::NotWav},
        {"adpcm", MakeWav(adpcm, {1, 2}), WavResult::Unsupported},
        {"24-bit", MakeWav(bits24, {1, 2}), WavResult::Unsupported},
        {"6 channels", MakeWav(surround, {1, 2, 3, 4, 5, 6}), WavResult::Unsupported},
        {"format chunk past end", pastEnd, WavResult::Bad},
        {"extensible, float", Extensible(3, 0x71), WavResult::Unsupported},
        {"extensible, GUID unlike PCM's past its tag", Extensible(1, 0x72), WavResult::Unsupported},
        {"extensible, format chunk of 18 bytes", ExtensibleShort(), WavResult::Bad},
        {"cut inside format", truncated, WavResult::Bad},
        {"no data chunk", noData, WavResult::Bad},
        {"no frames", empty, WavResult::Bad},
        {"block align", badAlign, WavResult::Bad},
    };
    for (const Case& c : cases) {
        PcmSound sound;
        const char* why = nullptr;
        // A refused image must give a reason and leave frames at 0. A new PcmSound and a null why
        // per case keep an earlier result from hiding a miss.
        EXPECT_EQ(DecodeWav(c.bytes.data(), c.bytes.size(), &sound, &why), c.expected) << c.name;
        EXPECT_NE(why, nullptr) << c.name;
        EXPECT_EQ(sound.frames, 0u) << c.name;
    }
}

TEST(WavDecode, ExtensiblePcmDecodesLikePlainPcm)
{
    PcmSound sound;
    ASSERT_EQ(Decode(Extensible(1, 0x71), &sound), WavResult::Ok);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.frames, 2u);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavDecode, DataRunsToTheEndOfTheFile)
{
    // Stereo 16-bit frames (1, 2), (3, 4), (5, 6); the data size is at 40.
    WavSpec stereo;
    stereo.channels = 2;
    const std::vector<uint8_t> good = MakeWav(stereo, {1, 2, 3, 4, 5, 6});
    struct Case
    {
        const char* name;
        uint32_t dataSize;
        size_t cut;  // bytes taken off the end
        std::vector<int16_t> expected;
        // Both are 0 when nothing is missing or the size was left open. With 1 byte cut, 11 of 12
        // remain, and the 2 whole frames of 4 bytes make 8 kept.
        uint32_t declared, kept;  // what the decoder tells of a cut data chunk
    } cases[] = {
        {"size left open by sox on a pipe", 0x7ffff000u, 0, {1, 2, 3, 4, 5, 6}, 0, 0},
        {"size left open as 0xFFFFFFFF", 0xFFFFFFFFu, 0, {1, 2, 3, 4, 5, 6}, 0, 0},
        {"size larger than the data", 100, 0, {1, 2, 3, 4, 5, 6}, 100, 12},
        {"file cut inside a frame", 12, 1, {1, 2, 3, 4}, 12, 8},
        {"file cut after one frame", 12, 8, {1, 2}, 12, 4},
        {"whole file", 12, 0, {1, 2, 3, 4, 5, 6}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.end() - long(c.cut));
        Set32(bytes, 40, c.dataSize);
        PcmSound sound;
        WavCut cut;
        ASSERT_EQ(DecodeWav(bytes.data(), bytes.size(), &sound, nullptr, &cut), WavResult::Ok) << c.name;
        EXPECT_EQ(sound.samples, c.expected) << c.name;
        EXPECT_EQ(cut.declared, c.declared) << c.name;
        EXPECT_EQ(cut.kept, c.kept) << c.name;
    }
}

TEST(WavDecode, SkipsOtherChunksWithTheirPadding)
{
    std::vector<uint8_t> plain = MakeWav(WavSpec(), {7, -7});
    // A 3-byte "LIST" chunk (padded to 4) between the format and the data.
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 36);
    PutTag(bytes, "LIST");
    // The size of 3 does not count the padding byte, so a reader that moves on by 3 would look for
    // the next tag one byte too early.
    Put32(bytes, 3);
    bytes.insert(bytes.end(), {'a', 'b', 'c', 0});
    bytes.insert(bytes.end(), plain.begin() + 36, plain.end());
    PcmSound sound;
    ASSERT_EQ(Decode(bytes, &sound), WavResult::Ok);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{7, -7}));
}

namespace {

PcmSound MonoSound(uint32_t rate, std::vector<int16_t> samples)
{
    PcmSound s;
    s.rate = rate;
    s.channels = 1;
    s.sourceBits = 16;
    // Must come before the move below, which may leave samples empty.
    s.frames = uint32_t(samples.size());
    s.samples = std::move(samples);
    return s;
}

MixChannel Playing(const PcmSound* sound, int volume, bool loop = false)
{
    MixChannel c;
    c.sound = sound;
    c.volume = volume;
    c.loop = loop;
    c.playing = true;
    return c;
}

}  // namespace

// Volume 255 is full strength. In the third case 1000 * 51 / 255 = 200, plus 510 makes 710; in the
// fourth 20000 * 128 / 255 = 10039.2 is cut to 10039. Two samples of 25500 at full volume reach
// 51000 and clip to 32767. A mono sample goes to both sides.
TEST(Mixer, AddsTwoChannelsScaledByTheirVolumes)
{
    PcmSound a = MonoSound(100, {1000, -1000, 25500, 0});
    PcmSound b = MonoSound(100, {510, 510, 25500, 20000});
    struct Case
    {
        int volumeA, volumeB;
        std::vector<int16_t> expected;  // left and right of each frame
    } cases[] = {
        {255, 0, {1000, 1000, -1000, -1000, 25500, 25500, 0, 0}},
        {255, 255, {1510, 1510, -490, -490, 32767, 32767, 20000, 20000}},
        {51, 255, {710, 710, 310, 310, 30600, 30600, 20000, 20000}},
        {0, 128, {256, 256, 256, 256, 12800, 12800, 10039, 10039}},
    };
    for (const Case& c : cases) {
        MixChannel channels[2] = {Playing(&a, c.volumeA), Playing(&b, c.volumeB)};
        // Filled with 99 so that a frame left unwritten, or added to instead of set, shows up.
        std::vector<int16_t> out(8, 99);
        MixChannels(channels, 2, 100, out.data(), 4);
        EXPECT_EQ(out, c.expected) << c.volumeA << "/" << c.volumeB;
    }
}

TEST(Mixer, ClipsBothWaysAndKeepsStereoSides)
{
    PcmSound loud = MonoSound(100, {30000, -30000});
    PcmSound stereo;
    stereo.rate = 100;
    stereo.channels = 2;
    stereo.frames = 1;
    stereo.samples = {100, -200};
    // Two channels share one sound but keep separate positions. Frame 0 sums to 60100 left and
    // 59800 right, frame 1 to -60000 on both sides, as the stereo sound of one frame has ended.
    MixChannel channels[3] = {Playing(&loud, 255), Playing(&loud, 255), Playing(&stereo, 255)};
    int16_t out[4];
    MixChannels(channels, 3, 100, out, 2);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[3], -32768);

    MixChannel side = Playing(&stereo, 255);
    MixChannels(&side, 1, 100, out, 1);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], -200);
}

TEST(Mixer, ResamplesToTheMixingRateAndStopsAtTheEnd)
{
    PcmSound half = MonoSound(50, {10, 20});  // half the mixing rate: each frame twice
    MixChannel c = Playing(&half, 255);
    // Room for six stereo frames: the two source frames cover four, and the last two must be
    // silence, or the start again when looping.
    std::vector<int16_t> out(12, 99);
    MixChannels(&c, 1, 100, out.data(), 6);
    EXPECT_EQ(out, (std::vector<int16_t>{10, 10, 10, 10, 20, 20, 20, 20, 0, 0, 0, 0}));
    EXPECT_FALSE(c.playing);

    MixChannel looped = Playing(&half, 255, true);
    MixChannels(&looped, 1, 100, out.data(), 6);
    EXPECT_EQ(out, (std::vector<int16_t>{10, 10, 10, 10, 20, 20, 20, 20, 10, 10, 10, 10}));
    EXPECT_TRUE(looped.playing);
}

TEST(Mixer, AdvancingWithoutSoundEndsOrWrapsLikeMixing)
{
    PcmSound second = MonoSound(8000, std::vector<int16_t>(8000, 1));  // one second
    struct Case
    {
        uint64_t frames;
        bool loop, playing;
        // The position counts source frames times the mixing rate, so dividing by 44100 gives the
        // frame. 44099 output frames are 7999.8 source frames, still inside; 44100 are 8000, the
        // end. Three seconds and 441 frames wrap to frame 80.
        uint32_t frame;  // position afterwards
    } cases[] = {
        {44099, false, true, 7999},
        {44100, false, false, 0},
        {44100 * 3 + 441, true, true, 80},
        {uint64_t(44100) * 4000000000u, true, true, 0},  // far past any 32-bit span
        {uint64_t(44100) * 4000000000u, false, false, 0},
    };
    for (const Case& c : cases) {
        MixChannel ch = Playing(&second, 255, c.loop);
        AdvanceChannel(&ch, 44100, c.frames);
        EXPECT_EQ(ch.playing, c.playing) << c.frames;
        if (ch.playing) {
            EXPECT_EQ(uint32_t(ch.position / 44100), c.frame) << c.frames;
        }
    }
}
