// The platform work of the Game's start-up, written as a manifest for the
// start-up floor program: OnInit and the main menu's first frame run on the
// recording fake Direct3D 8 over the packed run data, and the manifest
// lists the device's creation, the image files loaded as textures, the
// buffers made and the frame's state changes and draws, in order. The same
// code makes the same calls on Wine's Direct3D 8.
//   BRINE_STARTUP_MANIFEST=OUT bench_startup_manifest.exe
#include <stdio.h>
#include <stdlib.h>

#include <set>

#include "animtex.h"
#include "filestreamQMK.h"
#include "packed_game_fixture.h"

namespace {

// Texture handles are small table indices; past the last one every name
// reads "not found".
const int MAX_TEXTURE_HANDLES = 4096;

bool InPack(const std::string& name)
{
    char* data = VfsLoadFile(name.c_str());
    VfsFreeFile(data);
    return data != nullptr;
}

// The frame files of an animated-texture file as the device loads them: the
// FRAME name itself, or its numbered frames from 0 up to the first that the
// pack lacks. Empty when the file cannot be read as one.
std::vector<std::string> FrameFiles(FileStream& stream)
{
    std::vector<std::string> files;
    XmlIni* ini = coreServices->CreateXmlIni();
    if (!ini->Load(stream) && ini->ErrorText()) {
        ini->Release();
        return files;
    }
    std::string frame = ini->GetString("MAPS", "FRAME");
    ini->Release();
    if (frame.empty())
        return files;
    FramePattern pattern = SplitFramePattern(frame.c_str());
    if (pattern.digits == 0)
        files.push_back(frame);
    for (int i = 0; pattern.digits > 0 && i <= LastFrameNumber(pattern); ++i) {
        std::string name = FrameName(pattern, i);
        if (!InPack(name))
            break;
        files.push_back(name);
    }
    return files;
}

// The image files behind a texture's name: the name itself, or the frames
// of an animated-texture file, which is no image the floor could load.
std::vector<std::string> ImageFiles(const std::string& name)
{
    FileStream stream;
    char marker[ANIMATED_TEXTURE_MARKER_SIZE];
    if (!stream.Open(name.c_str(), OPEN_READ) || stream.Peek(marker, sizeof(marker)) != sizeof(marker) ||
        !IsAnimatedTextureFile(marker, sizeof(marker)))
        return {name};
    return FrameFiles(stream);
}

// One line per image file, each file once; the count of texture names.
size_t WriteTextures(FILE* out, RenderDevice* device)
{
    std::set<std::string> seen, files;
    for (TextureHandle h = 0; h < MAX_TEXTURE_HANDLES; ++h) {
        String name;
        device->GetTextureName(&h, name);
        std::string text = name.text();
        if (text.empty() || text == "not found" || !seen.insert(text).second)
            continue;
        std::vector<std::string> images = ImageFiles(text);
        EXPECT_FALSE(images.empty()) << "animated texture " << text << " names no frame in the pack";
        for (const std::string& image : images)
            if (files.insert(image).second)
                fprintf(out, "texture %s\n", image.c_str());
    }
    return seen.size();
}

// The creations of OnInit: the device's buffers with their sizes.
void WriteBuffers(FILE* out, const std::vector<FakeCall>& calls)
{
    for (const FakeCall& c : calls) {
        if (c.name == "CreateVertexBuffer")
            fprintf(out, "vb %llu %llu %llu\n", (unsigned long long)c.a, (unsigned long long)c.b,
                    (unsigned long long)c.c);
        else if (c.name == "CreateIndexBuffer")
            fprintf(out, "ib %llu %llu %llu\n", (unsigned long long)c.a, (unsigned long long)c.b,
                    (unsigned long long)c.c);
    }
}

// A bound texture stands for its format and size: the draw's state
// combination depends on those, not on the pixels.
void WriteBoundTexture(FILE* out, const FakeCall& c)
{
    IDirect3DBaseTexture8* base = (IDirect3DBaseTexture8*)(uintptr_t)c.b;
    D3DSURFACE_DESC desc = {};
    if (!base || base->GetType() != D3DRTYPE_TEXTURE ||
        FAILED(static_cast<IDirect3DTexture8*>(base)->GetLevelDesc(0, &desc))) {
        fprintf(out, "tex %llu none\n", (unsigned long long)c.a);
        return;
    }
    fprintf(out, "tex %llu %d %u %u\n", (unsigned long long)c.a, (int)desc.Format, desc.Width, desc.Height);
}

void WriteFrame(FILE* out, const std::vector<FakeCall>& calls)
{
    for (const FakeCall& c : calls) {
        unsigned long long a = c.a, b = c.b, v = c.c;
        if (c.name == "SetRenderState")
            fprintf(out, "rs %llu %llu\n", a, b);
        else if (c.name == "SetTextureStageState")
            fprintf(out, "tss %llu %llu %llu\n", a, b, v);
        else if (c.name == "SetTexture")
            WriteBoundTexture(out, c);
        else if (c.name == "SetVertexShader")
            fprintf(out, "fvf %llu\n", a);
        else if (c.name == "SetLight")
            fprintf(out, "light %llu %llu\n", a, b);
        else if (c.name == "LightEnable")
            fprintf(out, "lighton %llu %llu\n", a, b);
        else if (c.name == "DrawPrimitive" || c.name == "DrawIndexedPrimitive")
            fprintf(out, "draw %llu %llu\n", a, v);
    }
}

}  // namespace

// The splash screens wait on the clock and their frames are not the
// menu's: the fixture's "-map" skips them, and its level is never loaded
// here.
class StartupManifest : public PackedGameTest
{
};

TEST_F(StartupManifest, WritesOnInitAndTheFirstMenuFrame)
{
    const char* path = getenv("BRINE_STARTUP_MANIFEST");
    ASSERT_NE(nullptr, path) << "BRINE_STARTUP_MANIFEST names the output file";
    ASSERT_TRUE(game.OnInit());
    ASSERT_EQ(MODE_MAIN_MENU, game.Mode());
    std::vector<FakeCall> init = fake->calls;
    fake->ClearCalls();
    ASSERT_TRUE(device->BeginScene());
    game.Render();
    device->EndScene();
    std::vector<FakeCall> frame = fake->calls;

    FILE* out = fopen(path, "w");
    ASSERT_NE(nullptr, out) << path;
    size_t textures = WriteTextures(out, device);
    WriteBuffers(out, init);
    fprintf(out, "frame\n");
    WriteFrame(out, frame);
    fclose(out);
    size_t draws = std::count_if(frame.begin(), frame.end(), [](const FakeCall& c) {
        return c.name == "DrawPrimitive" || c.name == "DrawIndexedPrimitive";
    });
    EXPECT_GT(draws, 0u) << "the menu's first frame draws nothing";
    printf("manifest %s: %zu textures, %zu draws in the first menu frame\n", path, textures, draws);
}
