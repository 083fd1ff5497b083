// The video hardware report: the capability dump of a synthetic caps record
// against its expected text, the identifier lines, and the setup picture's
// checks.
#include <windows.h>
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "displaysetup.h"
#include "launcher_fixture.h"

#ifndef LAUNCHER_TEST_DATA
#error "LAUNCHER_TEST_DATA names the folder of the expected texts"
#endif

namespace {

// Starts from zero and sets a few flags in a field, so the report shows both true and false.
// Values that could be mixed up differ: width 4096 against height 2048, and WRAP set for textures
// but not for volume textures. A change here also needs a change in caps_report.txt.
D3DCAPS8 SyntheticCaps()
{
    D3DCAPS8 caps = {};
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGTABLE;
    caps.ZCmpCaps = D3DPCMPCAPS_LESSEQUAL;
    caps.SrcBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_POW2;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP;
    caps.VolumeTextureAddressCaps = 0;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 2048;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = -32768.0f;
    caps.ExtentsAdjust = 0.5f;
    caps.StencilCaps = D3DSTENCILCAPS_KEEP;
    // The 8 lies in the texture coordinate count mask, which the report prints as a number after
    // the flags.
    caps.FVFCaps = D3DFVFCAPS_DONOTSTRIPELEMENTS | 8;
    caps.TextureOpCaps = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_SELECTARG1;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 4;
    caps.VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS;
    caps.MaxActiveLights = 8;
    caps.MaxPointSize = 1.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.PixelShaderVersion = 0;
    caps.MaxPixelShaderValue = 1.0f;
    return caps;
}

// Drops carriage returns so the expected text compares equal whichever line endings the file was
// stored with. A missing file gives an empty string, which the caller must check for.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// The block of lines that follows the header line `field` in report.
std::string Section(const std::string& report, const std::string& field)
{
    // The newlines on both sides make the name match a whole line; otherwise TextureAddressCaps
    // would also be found inside VolumeTextureAddressCaps. The first header is found too, because
    // the report opens with a newline.
    size_t at = report.find("\n" + field + "\n");
    if (at == std::string::npos)
        return "";
    // Skips the name and both newlines: for DevCaps, seven characters, the block starts nine past
    // the match.
    size_t begin = at + field.size() + 2;
    size_t end = begin;
    // Flag lines start with a tab, so the first line without one ends the block.
    while (end < report.size() && report[end] == '\t')
        end = report.find('\n', end) + 1;
    return report.substr(begin, end - begin);
}

}  // namespace

TEST(CapsReportTest, WholeReportMatchesExpectedText)
{
    std::string report = DumpDeviceCaps(SyntheticCaps()).c_str();
    std::string expected = ReadText(std::string(LAUNCHER_TEST_DATA) + "/caps_report.txt");
    // Stops here when the expected text could not be read, before a comparison that would print
    // the whole report.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, report);
    EXPECT_EQ('\n', report[0]);
    // The raster part is the report's first part.
    std::string raster = DumpRasterCaps(SyntheticCaps()).c_str();
    // Position 0 means that the full report begins with exactly the raster text.
    EXPECT_EQ(0u, report.find(raster));
    EXPECT_EQ(std::string::npos, raster.find("LineCaps"));
}

TEST(CapsReportTest, FlagsNumbersAndVersions)
{
    std::string report = DumpDeviceCaps(SyntheticCaps()).c_str();
    EXPECT_NE(std::string::npos, Section(report, "DevCaps").find("\tHWTRANSFORMANDLIGHT : true\n"));
    EXPECT_NE(std::string::npos, Section(report, "DevCaps").find("\tPUREDEVICE : false\n"));
    EXPECT_NE(std::string::npos, Section(report, "TextureAddressCaps").find("\tWRAP : true\n"));
    EXPECT_NE(std::string::npos, Section(report, "VolumeTextureAddressCaps").find("\tWRAP : false\n"));
    // Compared as a whole block, so an extra or missing line fails as well.
    EXPECT_EQ("\tDONOTSTRIPELEMENTS : true\n\tPSIZE : false\n\tD3DFVFCAPS_TEXCOORDCOUNTMASK = 8\n",
              Section(report, "FVFCaps"));
    EXPECT_NE(std::string::npos, report.find("\nVertexShaderVersion = 1.1\n"));
    EXPECT_NE(std::string::npos, report.find("\nPixelShaderVersion = 0.0\n"));
    EXPECT_NE(std::string::npos, report.find("\nMaxPointSize = 1.000\n"));
    EXPECT_NE(std::string::npos, report.find("\nMaxPrimitiveCount = 1048575\n"));
    EXPECT_NE(std::string::npos, Section(report, "PresentationIntervals").find("\tIMMEDIATE : true\n"));
    // DestBlendCaps and AlphaCmpCaps list the flags of their twins.
    std::string dest = Section(report, "DestBlendCaps");
    std::string alpha = Section(report, "AlphaCmpCaps");
    // Each flag takes one line, so counting newlines counts flags. SyntheticCaps leaves both
    // fields zero, which shows that flags are listed even when none is set.
    EXPECT_EQ(13, std::count(dest.begin(), dest.end(), '\n'));
    EXPECT_EQ(8, std::count(alpha.begin(), alpha.end(), '\n'));
}

class IdentifierTest : public LauncherTest
{
};

// The two 32-bit halves of the driver version each hold two 16-bit numbers: high part 6 and 14 for
// product and version, low part 10 and 400 for subversion and build. The record is filled by hand,
// so no enumeration adds lines to the log.
TEST_F(IdentifierTest, VersionPartsModesAndCurrentMode)
{
    AdapterInfo adapter;
    strcpy(adapter.identifier.Driver, "vga.dll");
    strcpy(adapter.identifier.Description, "Test card");
    adapter.identifier.DriverVersion.HighPart = (6 << 16) | 14;
    adapter.identifier.DriverVersion.LowPart = (10 << 16) | 400;
    adapter.currentMode.width = 1024;
    adapter.currentMode.height = 768;
    adapter.currentMode.format = D3DFMT_R5G6B5;
    adapter.currentMode.refreshRate = 85;
    adapter.modes.resize(3);
    for (int i = 0; i < 3; ++i) {
        adapter.modes[i].width = 640 + 160 * i;
        adapter.modes[i].height = 480 + 120 * i;
        adapter.modes[i].format = D3DFMT_X8R8G8B8;
        adapter.modes[i].refreshRate = 60;
    }
    LogAdapterIdentifier(adapter);
    LogDisplayModes(adapter);
    std::vector<std::string> lines = LogLines();
    std::vector<std::string> expected = {"Log start",
                                         "Driver: vga.dll",
                                         "Description: Test card",
                                         "Driver version info:",
                                         "  Product: 6",
                                         "  Version: 14",
                                         "  SubVersion: 10",
                                         "  Build: 400",
                                         "Current display mode set is 1024 x 768 x R5G6B5 x 85 Hz",
                                         "mode 0 640 x 480 x X8R8G8B8 x 60 Hz",
                                         "mode 1 800 x 600 x X8R8G8B8 x 60 Hz",
                                         "mode 2 960 x 720 x X8R8G8B8 x 60 Hz",
                                         "Log end"};
    EXPECT_EQ(expected, lines);
}

namespace {

// Builds a little-endian bitmap file: 14 bytes of file header, the info header, then the rows. A
// height of zero or less is written to the header as it is but gets no rows.
std::vector<unsigned char> Bitmap(int w, int h, int bits, unsigned headerSize = 40, unsigned compression = 0)
{
    // Rows are padded to four bytes: 7 pixels of 16 bits are 112 bits, giving 16 bytes, and 86
    // pixels of 24 bits give 260.
    unsigned stride = ((w * bits + 31) / 32) * 4;
    std::vector<unsigned char> out(14 + headerSize + (size_t)stride * (h > 0 ? h : 0), 0x55);
    auto put16 = [&](size_t at, unsigned v) {
        out[at] = v & 0xFF;
        out[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](size_t at, unsigned v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, (unsigned)out.size());
    put32(10, 14 + headerSize);
    put32(14, headerSize);
    put32(18, (unsigned)w);
    put32(22, (unsigned)h);
    put16(26, 1);
    put16(28, bits);
    put32(30, compression);
    return out;
}

}  // namespace

// Each rejected case spoils one property of an otherwise plausible file, so a failure, printed
// with the case's name, points to the check concerned.
TEST(SetupPictureTest, HeaderAndSizeChecks)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> data;
        bool good;
    };
    std::vector<Case> cases;
    cases.push_back({"24-bit", Bitmap(86, 98, 24), true});
    cases.push_back({"16-bit", Bitmap(7, 3, 16), true});
    cases.push_back({"32-bit with a larger header", Bitmap(5, 5, 32, 124), true});
    std::vector<unsigned char> truncated = Bitmap(86, 98, 24);
    // One byte short of the last row, the smallest shortage the size check has to notice.
    truncated.resize(truncated.size() - 1);
    cases.push_back({"truncated rows", truncated, false});
    cases.push_back({"header size below 40", Bitmap(4, 4, 24, 12), false});
    std::vector<unsigned char> huge = Bitmap(4, 4, 24);
    // Little-endian 0x7FFFFFFF, the largest positive signed value, far beyond the end of the file.
    huge[14] = 0xFF, huge[15] = 0xFF, huge[16] = 0xFF, huge[17] = 0x7F;
    cases.push_back({"header size past the file", huge, false});
    cases.push_back({"8-bit", Bitmap(8, 8, 8), false});
    cases.push_back({"compressed", Bitmap(8, 8, 24, 40, 1), false});
    cases.push_back({"zero width", Bitmap(0, 8, 24), false});
    cases.push_back({"negative height", Bitmap(8, -8, 24), false});
    std::vector<unsigned char> wide = Bitmap(8, 8, 24);
    // At 24 bits a pixel this width needs 0x180000000 bits a row, more than 32 bits can hold.
    wide[18] = 0, wide[19] = 0, wide[20] = 0, wide[21] = 0x10;  // 0x10000000 wide
    cases.push_back({"width past the cap", wide, false});
    std::vector<unsigned char> planes = Bitmap(8, 8, 24);
    planes[26] = 2;
    cases.push_back({"two planes", planes, false});
    std::vector<unsigned char> magic = Bitmap(8, 8, 24);
    magic[0] = 'M';
    cases.push_back({"not BM", magic, false});
    // Begins with B but ends before the info header is complete.
    cases.push_back({"tiny", std::vector<unsigned char>(20, 'B'), false});
    for (const Case& c : cases) {
        SetupPicture picture = {};
        EXPECT_EQ(c.good, CheckSetupPicture(c.data.data(), c.data.size(), picture)) << c.name;
        if (c.good) {
            // The header handed back is always the 40-byte form, even when the file's own is 124
            // bytes long.
            EXPECT_EQ(40u, picture.header.biSize) << c.name;
            unsigned headerSize = c.data[14] | (c.data[15] << 8);
            // The pixels start after the file's full header, at 14 + 124 = 138 for the large one.
            // The pointer leads into the caller's data, so the picture is usable only as long as
            // that buffer lives.
            EXPECT_EQ(c.data.data() + 14 + headerSize, picture.pixels) << c.name;
        }
    }
}
