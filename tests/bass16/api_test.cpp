// The calls' results and error codes: start-up, shutdown, sample loading
// from memory and the sample record.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bass_fixture.h"

using namespace basstest;

namespace {

// Each test makes a call and then reads BASS_ErrorGetCode before the next library call, because
// the code describes the latest call. The BassStartup tests open and close the device themselves,
// since they check what happens with none open, with one open and with refused arguments. The
// BassSamples tests get a running device from their fixture and feed it waves built in memory,
// damaged copies of them and one file on disk. Sample settings make a round trip through
// BASS_SampleSetInfo and BASS_SampleGetInfo, and a handle is checked again after it is freed.
TEST(BassStartup, VersionAndCallsWithoutInit)
{
    // The value has 1 in its low word and 6 in its high word. DWORD() gives both sides the same
    // unsigned type.
    EXPECT_EQ(BASS_GetVersion(), DWORD(0x60001));
    // Stop, Free and Update are safe without Init, and twice.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FALSE(BASS_Stop());
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
        EXPECT_FALSE(BASS_Free());
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
        EXPECT_FALSE(BASS_Update());
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    }
    // Four zero bytes are no valid wave or module, so getting BASS_ERROR_INIT rather than a format
    // error shows that the missing device is noticed before the data is judged.
    uint8_t bytes[4] = {};
    EXPECT_EQ(BASS_SampleLoad(TRUE, bytes, 0, 4, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_MusicLoad(TRUE, bytes, 0, 4, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Start());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// The game's start-up: the default device with 3-D, then without, then
// the no-sound device, which always opens. With no audio device here the
// first two fail with a driver error; on a machine with one they open.
TEST(BassStartup, GameSequenceEndsOnAWorkingDevice)
{
    // The two attempts on the default device differ in one bit, 0x1A4 against 0x1A0, which is the
    // 3-D request. The result is kept because each later attempt may run only if the earlier one
    // failed.
    BOOL opened = BASS_Init(-1, 44100, 0x1A4, nullptr);
    if (!opened) {
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
        opened = BASS_Init(-1, 44100, 0x1A0, nullptr);
    }
    if (!opened) {
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
        EXPECT_TRUE(BASS_Init(-2, 44100, 0, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    }
    // Whichever attempt opened, a second Init is refused until BASS_Free, even when it names
    // another device.
    EXPECT_FALSE(BASS_Init(-2, 44100, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    BASS_INFO info;
    // The fill makes untouched fields recognisable: info.eax can equal 0 below only if
    // BASS_GetInfo wrote it.
    memset(&info, 0xAB, sizeof(info));
    // The size field is an input, set by the caller before the call. 40 is less than the 48 bytes
    // of the structure, so the call is refused.
    info.size = 40;
    EXPECT_FALSE(BASS_GetInfo(&info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    info.size = sizeof(info);
    ASSERT_EQ(sizeof(info), 48u);
    EXPECT_TRUE(BASS_GetInfo(&info));
    EXPECT_EQ(info.size, 48u);
    EXPECT_EQ(info.minrate, 100u);
    EXPECT_EQ(info.maxrate, 100000u);
    EXPECT_EQ(info.eax, 0);
    EXPECT_TRUE(BASS_Start());
    EXPECT_TRUE(BASS_Update());
    EXPECT_TRUE(BASS_Stop());
    // With a device open a repeated Stop still succeeds, whereas the second Free below fails
    // because the first one closed the device.
    EXPECT_TRUE(BASS_Stop());
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// Each row has one wrong argument. The two frequency rows use device -2, which needs no hardware,
// so 1000 and 200000 are refused for the rate alone. The first two rows pair a usable rate with
// device numbers outside the range. No Free is needed between rows, because a refused Init leaves
// nothing open; a row that opened by mistake would also upset the next row's error code.
TEST(BassStartup, RefusedInitArguments)
{
    struct Case
    {
        int device;
        DWORD freq;
        int code;
    } cases[] = {
        {-3, 44100, BASS_ERROR_DEVICE},
        {500, 44100, BASS_ERROR_DEVICE},
        {-2, 1000, BASS_ERROR_ILLPARAM},
        {-2, 200000, BASS_ERROR_ILLPARAM},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(BASS_Init(c.device, c.freq, 0, nullptr)) << c.device << " " << c.freq;
        EXPECT_EQ(BASS_ErrorGetCode(), c.code) << c.device << " " << c.freq;
    }
}

// The empty class exists to give these tests a suite name of their own, since TEST_F takes the
// suite name from the fixture class.
class BassSamples : public BassFixture
{
};

TEST_F(BassSamples, LoadsWavFromMemoryWithItsRecord)
{
    // Bytes before the file: the offset skips them.
    std::vector<uint8_t> file = MakeWav(22050, 2, 16, 1000, {1000, -1000});
    // Seven is odd, so the wave also starts at an odd distance from the start of the buffer. The
    // length passed below leaves the seven bytes out; counting them would run past the end of the
    // vector.
    file.insert(file.begin(), 7, 0xEE);
    HSAMPLE s = BASS_SampleLoad(TRUE, file.data(), 7, DWORD(file.size() - 7), 2, 64 | 8);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    BASS_SAMPLE info;
    ASSERT_TRUE(BASS_SampleGetInfo(s, &info));
    EXPECT_EQ(info.freq, 22050u);
    EXPECT_EQ(info.volume, 100u);
    EXPECT_EQ(info.pan, 0);
    EXPECT_EQ(info.flags, DWORD(64 | 8));
    EXPECT_EQ(info.max, 2u);
    // The 1000 stereo frames take 4000 bytes in the file; one 16-bit value per frame leaves 2000.
    EXPECT_EQ(info.length, 2000u);  // a 3-D sample is mixed down to mono
    EXPECT_EQ(info.mode3d, DWORD(BASS_3DMODE_NORMAL));

    // The game's settings for its sounds.
    info.mode3d = 0;
    info.mindist = 800;
    info.maxdist = 3000;
    // The flag is added with |= so that 64 and 8 from loading survive, which the read-back checks.
    info.flags |= 32;
    info.vam = 0;
    EXPECT_TRUE(BASS_SampleSetInfo(s, &info));
    BASS_SAMPLE back;
    // The settings are read into a second record, so the comparison sees what the library kept and
    // not the values just written to info.
    ASSERT_TRUE(BASS_SampleGetInfo(s, &back));
    EXPECT_EQ(back.flags, DWORD(64 | 32 | 8));
    EXPECT_EQ(back.mindist, 800.0f);
    EXPECT_EQ(back.maxdist, 3000.0f);

    // Each bad record starts as a copy of accepted settings with one field changed, so the refusal
    // can only come from that field. A volume of 101 is one above the full volume of 100.
    BASS_SAMPLE bad = back;
    bad.mindist = 0;
    EXPECT_FALSE(BASS_SampleSetInfo(s, &bad));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    bad = back;
    bad.volume = 101;
    EXPECT_FALSE(BASS_SampleSetInfo(s, &bad));

    EXPECT_TRUE(BASS_SampleFree(s));
    EXPECT_FALSE(BASS_SampleGetInfo(s, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_SampleFree(s));
}

// The wave has 100 mono frames of one byte each. Samples are held as 16-bit values, so the
// reported length doubles to 200 while the rate stays 8000.
TEST_F(BassSamples, EightBitWavIsWidened)
{
    HSAMPLE s = Load(MakeWav(8000, 1, 8, 100, {0x4000}), 1, 0);
    ASSERT_NE(s, 0u);
    BASS_SAMPLE info;
    ASSERT_TRUE(BASS_SampleGetInfo(s, &info));
    EXPECT_EQ(info.length, 200u);
    EXPECT_EQ(info.freq, 8000u);
}

// Two damaged Ogg Vorbis files met by the sample fuzzer, in hexadecimal: a
// comment header whose lengths run far past the file (the decoder wrote
// outside its memory), and a stream that kept the decoder busy for minutes.
const char* const OGG_HUGE_COMMENTS =
    "4f67675300120000000000000000280000000000090000000000011e01766f7262697300000000024491010000000000"
    "00ee020000000000b8014f676753000200004f676753000200000000011efdff000000000003766f7262697300000000"
    "00000060200000851300000000000000000000000000000000000000000000000000000000000098989898980000";
const char* const OGG_ENDLESS =
    "4f67675300120000000000000000280000000000090000000000011e01766f7262697300000000024491010000000000"
    "0001250000000000b8014f676753000200004f676753000200000000011efdff000000000003766f7262697364676767"
    "980000";

// Turns pairs of hexadecimal digits into bytes, so "0A1F" gives 10 and 31. The loop looks at p[1]
// only when p[0] is not the terminator, so it stays inside the string, and an odd last digit is
// dropped. Each pair is cut out as its own string because strtoul would otherwise read on through
// the digits that follow.
std::vector<uint8_t> FromHex(const char* hex)
{
    std::vector<uint8_t> bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back((uint8_t)strtoul(std::string(p, 2).c_str(), nullptr, 16));
    return bytes;
}

TEST_F(BassSamples, BadDataIsRefused)
{
    const std::vector<uint8_t> good = MakeWav(44100, 1, 16, 100, {100});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"garbage", std::vector<uint8_t>(64, 0x5A)});
    // Twelve bytes hold the RIFF header and no chunk at all.
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
    // The format chunk's body starts at byte 20, so a cut at 30 leaves 10 of its 16 bytes.
    std::vector<uint8_t> fmtPastEnd(good.begin(), good.begin() + 30);
    cases.push_back({"format chunk cut", fmtPastEnd});
    std::vector<uint8_t> hugeFmt = good;
    // Bytes 16 to 19 are the chunk size, low byte first, and become 0x7FFFFFFF. That is the
    // largest signed 32-bit value, so a reader that adds it to a position in signed arithmetic
    // would overflow.
    hugeFmt[16] = 0xFF;
    hugeFmt[17] = 0xFF;
    hugeFmt[18] = 0xFF;
    hugeFmt[19] = 0x7F;
    cases.push_back({"format chunk size past the end", hugeFmt});
    cases.push_back({"24 bits", MakeWav(44100, 1, 24, 10, {0})});
    cases.push_back({"three channels", MakeWav(44100, 3, 16, 10, {0})});
    std::vector<uint8_t> adpcm = good;
    // Byte 20 is the low byte of the format tag, where 1 means PCM.
    adpcm[20] = 2;
    cases.push_back({"not PCM", adpcm});
    cases.push_back({"no frames", MakeWav(44100, 1, 16, 0, {0})});
    std::vector<uint8_t> ogg(200, 0x11);
    memcpy(ogg.data(), "OggS", 4);
    cases.push_back({"damaged Ogg", ogg});
    cases.push_back({"Ogg comments longer than the file", FromHex(OGG_HUGE_COMMENTS)});
    cases.push_back({"Ogg stream that never ends", FromHex(OGG_ENDLESS)});
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.bytes, 1, 0), 0u) << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT) << c.what;
    }
    // A data chunk that claims more than is there plays what is there.
    std::vector<uint8_t> longer = good;
    // Bytes 40 and 41 are the low half of the data size. It goes from 200 to 65535, yet the
    // reported length must stay at the 200 bytes that exist.
    longer[40] = 0xFF;
    longer[41] = 0xFF;
    HSAMPLE s = Load(longer, 1, 0);
    ASSERT_NE(s, 0u);
    BASS_SAMPLE info;
    ASSERT_TRUE(BASS_SampleGetInfo(s, &info));
    EXPECT_EQ(info.length, 200u);
}

// The wave itself is good, so each refusal comes from an argument: no playbacks, the 8-bit flag, a
// zero length in memory, a missing file. A zero length is refused only for memory; LoadsFromAFile
// passes zero with a file name and succeeds.
TEST_F(BassSamples, RefusedLoadArguments)
{
    const std::vector<uint8_t> wav = MakeWav(44100, 1, 16, 100, {100});
    EXPECT_EQ(Load(wav, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(Load(wav, 1, BASS_SAMPLE_8BITS), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_SampleLoad(TRUE, wav.data(), 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_SampleLoad(FALSE, "no such file.wav", 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(BassSamples, LoadsFromAFile)
{
    const std::vector<uint8_t> wav = MakeWav(44100, 1, 16, 100, {100});
    const char* name = "bass16_test_sample.wav";
    // Binary mode matters on Windows, where text mode would expand each byte 0x0A into two and
    // damage the wave.
    FILE* f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(wav.data(), 1, wav.size(), f);
    fclose(f);
    HSAMPLE s = BASS_SampleLoad(FALSE, name, 0, 0, 1, 0);
    // The file is removed before the handle is checked, because a failing ASSERT leaves the test
    // at once and would leave the file behind.
    remove(name);
    ASSERT_NE(s, 0u);
}

TEST_F(BassSamples, TraceRecordsTheCalls)
{
    HSAMPLE s = Load(MakeWav(44100, 1, 16, 100, {100}), 2, 64);
    ASSERT_NE(s, 0u);
    HCHANNEL c = BASS_SamplePlayEx(s, 0, -1, 80, -101, -1);
    ASSERT_NE(c, 0u);
    char expected[128];
    // The handles are known only at run time, so the expected line is built from them.
    snprintf(expected, sizeof(expected), "BASS_SamplePlayEx(0x%lx, 0, -1, 80, -101, -1) = 0x%lx", s, c);
    // Exactly the load and the play are recorded; nothing from the fixture's own start-up is in
    // the count.
    ASSERT_EQ(BassTraceCallCount(), 2u);
    char line[256];
    EXPECT_GT(BassTraceGetCall(0, line, sizeof(line)), 0);
    // rfind with start 0 can match only at the beginning, so this is a "starts with" check and the
    // remaining arguments are not compared.
    EXPECT_EQ(std::string(line).rfind("BASS_SampleLoad(1, 0, ", 0), 0u) << line;
    EXPECT_GT(BassTraceGetCall(1, line, sizeof(line)), 0);
    EXPECT_STREQ(line, expected);
    EXPECT_EQ(BassTraceGetCall(2, line, sizeof(line)), -1);
}

TEST_F(BassSamples, ThreeDNeedsA3DDeviceAndSample)
{
    HSAMPLE plain = Load(MakeWav(44100, 1, 16, 100, {100}), 1, 0);
    ASSERT_NE(plain, 0u);
    BASS_3DVECTOR at = {1, 2, 3};
    EXPECT_EQ(BASS_SamplePlay3DEx(plain, &at, nullptr, nullptr, 0, -1, 100, -1), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
    // The open device must go first, or the Init below would fail with BASS_ERROR_ALREADY. Where
    // no audio device exists that Init fails and the checks inside are skipped.
    BASS_Free();
    // A device opened without 3-D refuses 3-D samples.
    if (BASS_Init(-1, 44100, 0x1A0, nullptr)) {
        EXPECT_EQ(Load(MakeWav(44100, 1, 16, 100, {100}), 1, 8), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
        EXPECT_FALSE(BASS_Set3DFactors(0.1f, 1, 1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
    }
}

}  // namespace
