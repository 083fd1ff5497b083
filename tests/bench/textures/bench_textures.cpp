// Loads a set of about 100 textures (256 x 256 and 512 x 512; TGA, PNG,
// JPEG and DDS in A8R8G8B8 with a mip chain, DXT1 and DXT5) two ways on one
// device and prints both rates and their ratio: through the render device's
// LoadTexture (file read, D3DX layer, texture manager), and raw: the same
// file bytes decoded by the library the layer uses (stb for TGA and PNG,
// libjpeg-turbo for JPEG), the mip chain made by stb_image_resize, and
// the fewest Direct3D 8 calls that fill a managed texture
// (CreateTexture, LockRect/UnlockRect per level). Both ask for an
// uncompressed full mip chain with a linear filter. The JPEG files are
// written by libjpeg-turbo at quality 90 (4:2:0). Usage:
// bench_textures [rounds].
#include <windows.h>

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wduplicated-branches"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

#include <jpeglib.h>

#include "bench_support.h"
#include "render_probe.h"
#include "enginecore.h"
#include "image_fixtures.h"
#include "renderdevice.h"
#include "stringkvx.h"
#include "process_end.h"

namespace {

// Flag bits of LoadTexture: linear mip chain (2), no compression (4) and
// full alpha (8): an uncompressed format, so every file keeps its own.
const int LOAD_FLAGS = 2 | 4 | 8;

// A picture with detail at every mip level: a gradient, a checker and a
// per-file tint.
uint32_t Picture(int x, int y, int seed)
{
    uint32_t r = (uint32_t)(x * 255 / 511), g = (uint32_t)(y * 255 / 511);
    uint32_t b = (((x >> 3) ^ (y >> 3)) & 1) ? 0xE0u : (uint32_t)(seed * 37 & 0x7F);
    uint32_t a = 0x80u + (uint32_t)((x + y + seed) & 0x7F);
    return a << 24 | r << 16 | g << 8 | b;
}

// DXT blocks with varied end colours and indices (the contents do not
// matter to either path: both copy the blocks).
Bytes DxtBlocks(int width, int height, int levels, bool dxt5, uint32_t seed)
{
    Bytes out;
    uint32_t state = seed * 2654435761u + 1;
    for (int level = 0; level < levels; ++level) {
        int w = width >> level, h = height >> level;
        size_t blocks = (size_t)((w + 3) / 4 > 0 ? (w + 3) / 4 : 1) * (size_t)((h + 3) / 4 > 0 ? (h + 3) / 4 : 1);
        for (size_t i = 0; i < blocks * (dxt5 ? 16u : 8u); ++i) {
            state = state * 1664525u + 1013904223u;
            out.push_back((uint8_t)(state >> 24));
        }
    }
    return out;
}

int ChainLength(int width, int height)
{
    int n = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++n;
    }
    return n;
}

// libjpeg leaves on an error by longjmp to the guarded functions below,
// whose frames hold no object with a destructor; their state lives in the
// caller's plain structs.
struct JpegFailure
{
    jpeg_error_mgr pub;  // first: libjpeg hands back its address
    jmp_buf jump;
};

void JpegFailed(j_common_ptr info) { longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

struct JpegWrite
{
    jpeg_compress_struct info;
    JpegFailure failure;
};

// The picture (ARGB words, which are B, G, R, A bytes) as a JPEG file that
// libjpeg allocates into *out.
bool GuardedJpegEncode(JpegWrite* w, const uint32_t* argb, int width, int height, unsigned char** out,
                       unsigned long* size)
{
    if (setjmp(w->failure.jump))
        return false;
    jpeg_create_compress(&w->info);
    jpeg_mem_dest(&w->info, out, size);
    w->info.image_width = (JDIMENSION)width;
    w->info.image_height = (JDIMENSION)height;
    w->info.input_components = 4;
    w->info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&w->info);
    jpeg_set_quality(&w->info, 90, TRUE);
    jpeg_start_compress(&w->info, TRUE);
    while (w->info.next_scanline < w->info.image_height) {
        JSAMPROW row = (JSAMPROW)(argb + (size_t)w->info.next_scanline * (size_t)width);
        jpeg_write_scanlines(&w->info, &row, 1);
    }
    jpeg_finish_compress(&w->info);
    return true;
}

Bytes MakeJpeg(int size, const PixelSource& pixel)
{
    std::vector<uint32_t> argb((size_t)size * (size_t)size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            argb[(size_t)y * (size_t)size + (size_t)x] = pixel(x, y);
    JpegWrite w;
    w.info.err = jpeg_std_error(&w.failure.pub);
    w.failure.pub.error_exit = JpegFailed;
    unsigned char* out = nullptr;
    unsigned long bytes = 0;
    bool ok = GuardedJpegEncode(&w, argb.data(), size, size, &out, &bytes);
    jpeg_destroy_compress(&w.info);
    Bytes file;
    if (ok)
        file.assign(out, out + bytes);
    free(out);
    return file;
}

struct JpegRead
{
    jpeg_decompress_struct info;
    JpegFailure failure;
};

// The file's pixels as B, G, R, A bytes into *bgra.
bool GuardedJpegDecode(JpegRead* r, const std::vector<uint8_t>& file, std::vector<uint8_t>* bgra, int* width,
                       int* height)
{
    if (setjmp(r->failure.jump))
        return false;
    jpeg_create_decompress(&r->info);
    jpeg_mem_src(&r->info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&r->info, TRUE);
    r->info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&r->info);
    *width = (int)r->info.output_width;
    *height = (int)r->info.output_height;
    bgra->resize((size_t)r->info.output_width * r->info.output_height * 4);
    while (r->info.output_scanline < r->info.output_height) {
        JSAMPROW row = bgra->data() + (size_t)r->info.output_scanline * r->info.output_width * 4;
        jpeg_read_scanlines(&r->info, &row, 1);
    }
    jpeg_finish_decompress(&r->info);
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& file, std::vector<uint8_t>* bgra, int* width, int* height)
{
    JpegRead r;
    r.info.err = jpeg_std_error(&r.failure.pub);
    r.failure.pub.error_exit = JpegFailed;
    bool ok = GuardedJpegDecode(&r, file, bgra, width, height);
    jpeg_destroy_decompress(&r.info);
    return ok;
}

// TGA and PNG through stb, as the layer reads them: R, G, B, A bytes made
// B, G, R, A in place.
bool DecodeStb(const std::vector<uint8_t>& file, std::vector<uint8_t>* bgra, int* width, int* height)
{
    int components = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), (int)file.size(), width, height, &components, 4);
    if (!pixels)
        return false;
    size_t count = (size_t)*width * (size_t)*height;
    for (size_t i = 0; i < count; ++i) {
        stbi_uc t = pixels[i * 4];
        pixels[i * 4] = pixels[i * 4 + 2];
        pixels[i * 4 + 2] = t;
    }
    bgra->assign(pixels, pixels + count * 4);
    stbi_image_free(pixels);
    return true;
}

enum Kind
{
    KIND_TGA,
    KIND_PNG,
    KIND_JPEG,
    KIND_DDS_ARGB,
    KIND_DDS_DXT1,
    KIND_DDS_DXT5,
    KIND_COUNT,
};

struct TextureFile
{
    std::string name;
    Kind kind;
    int size;
};

bool WriteSet(std::vector<TextureFile>* files, int count)
{
    static const char* const extensions[KIND_COUNT] = {"tga", "png", "jpg", "dds", "dds", "dds"};
    for (int i = 0; i < count; ++i) {
        TextureFile f;
        f.kind = (Kind)(i % KIND_COUNT);
        f.size = (i / KIND_COUNT) % 2 ? 512 : 256;
        char name[64];
        snprintf(name, sizeof(name), "bench%03d.%s", i, extensions[f.kind]);
        f.name = name;
        PixelSource pixel = [i](int x, int y) { return Picture(x, y, i); };
        int levels = ChainLength(f.size, f.size);
        Bytes bytes;
        switch (f.kind) {
        case KIND_TGA: bytes = MakeTga(f.size, f.size, 32, false, pixel); break;
        case KIND_PNG: bytes = MakePng(f.size, f.size, pixel); break;
        case KIND_JPEG: bytes = MakeJpeg(f.size, pixel); break;
        case KIND_DDS_ARGB: bytes = MakeDdsArgb(f.size, f.size, levels, pixel); break;
        default: {
            bool dxt5 = f.kind == KIND_DDS_DXT5;
            bytes = MakeDdsHeader(f.size, f.size, levels, dxt5 ? "DXT5" : "DXT1", 0, 0, 0, 0, 0, 0);
            Bytes blocks = DxtBlocks(f.size, f.size, levels, dxt5, (uint32_t)i);
            bytes.insert(bytes.end(), blocks.begin(), blocks.end());
            break;
        }
        }
        if (bytes.empty() || !WriteFileBytes(f.name, bytes)) {
            printf("FAILED: cannot write %s\n", f.name.c_str());
            return false;
        }
        files->push_back(f);
    }
    return true;
}

bool ReadWhole(const std::string& name, std::vector<uint8_t>* out)
{
    FILE* f = fopen(name.c_str(), "rb");
    if (!f)
        return false;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    out->resize(size > 0 ? (size_t)size : 0);
    bool ok = size > 0 && fread(out->data(), 1, out->size(), f) == out->size();
    fclose(f);
    return ok;
}

uint32_t Read32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The raw path for a DDS file the benchmark wrote: its header is known, so
// only the size, the level count and the format are taken from it, and each
// level's bytes are copied row by row.
IDirect3DTexture8* RawDds(IDirect3DDevice8* d, const std::vector<uint8_t>& file, Kind kind)
{
    if (file.size() < 128)
        return nullptr;
    UINT height = Read32(&file[12]), width = Read32(&file[16]), levels = Read32(&file[28]);
    D3DFORMAT format = kind == KIND_DDS_DXT1 ? D3DFMT_DXT1 : kind == KIND_DDS_DXT5 ? D3DFMT_DXT5 : D3DFMT_A8R8G8B8;
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(d->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    size_t offset = 128;
    for (UINT level = 0; level < levels; ++level) {
        UINT w = width >> level ? width >> level : 1, h = height >> level ? height >> level : 1;
        bool dxt = format != D3DFMT_A8R8G8B8;
        size_t rowBytes = dxt ? (size_t)((w + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16) : (size_t)w * 4;
        UINT rows = dxt ? (h + 3) / 4 : h;
        D3DLOCKED_RECT locked;
        if (offset + rowBytes * rows > file.size() || FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
            texture->Release();
            return nullptr;
        }
        for (UINT y = 0; y < rows; ++y)
            memcpy((uint8_t*)locked.pBits + (size_t)y * (size_t)locked.Pitch, &file[offset + y * rowBytes], rowBytes);
        texture->UnlockRect(level);
        offset += rowBytes * rows;
    }
    return texture;
}

// The raw path for a TGA, PNG or JPEG file: the file decoded to B, G, R, A
// bytes; each level is copied in and the next one made by stb_image_resize
// from it.
IDirect3DTexture8* RawImage(IDirect3DDevice8* d, const std::vector<uint8_t>& file, Kind kind)
{
    int w = 0, h = 0;
    std::vector<uint8_t> current, next;
    bool decoded = kind == KIND_JPEG ? DecodeJpeg(file, &current, &w, &h) : DecodeStb(file, &current, &w, &h);
    if (!decoded)
        return nullptr;
    UINT levels = (UINT)ChainLength(w, h);
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(d->CreateTexture((UINT)w, (UINT)h, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    for (UINT level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
            texture->Release();
            return nullptr;
        }
        for (int y = 0; y < h; ++y)
            memcpy((uint8_t*)locked.pBits + (size_t)y * (size_t)locked.Pitch, &current[(size_t)y * (size_t)w * 4],
                   (size_t)w * 4);
        texture->UnlockRect(level);
        if (level + 1 == levels)
            break;
        int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        next.resize((size_t)nw * (size_t)nh * 4);
        stbir_resize_uint8_generic(current.data(), w, h, w * 4, next.data(), nw, nh, nw * 4, 4, 3, 0, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        current.swap(next);
        w = nw;
        h = nh;
    }
    return texture;
}

bool EngineLoad(RenderDevice* device, const TextureFile& file)
{
    TextureHandle handle = -1;
    bool ok = device->LoadTexture(&handle, String(file.name.c_str()), LOAD_FLAGS);
    if (handle >= 0)
        device->ReleaseTexture(&handle);
    return ok;
}

bool RawLoad(IDirect3DDevice8* d, const TextureFile& file)
{
    std::vector<uint8_t> bytes;
    if (!ReadWhole(file.name, &bytes))
        return false;
    bool image = file.kind == KIND_TGA || file.kind == KIND_PNG || file.kind == KIND_JPEG;
    IDirect3DTexture8* texture = image ? RawImage(d, bytes, file.kind) : RawDds(d, bytes, file.kind);
    if (!texture)
        return false;
    texture->Release();
    return true;
}

// One round: each file loaded both ways, one right after the other (the
// first of the pair alternating), so that a change in the machine's load
// falls on both paths alike. Adds each path's seconds to elapsed.
bool PairedRound(RenderDevice* device, const std::vector<TextureFile>& files, double elapsed[2])
{
    for (size_t i = 0; i < files.size(); ++i)
        for (int turn = 0; turn < 2; ++turn) {
            int p = (int)((i + (size_t)turn) % 2);
            double start = BenchSeconds();
            bool ok = p == 0 ? EngineLoad(device, files[i]) : RawLoad(RawDirect3DDevice(device), files[i]);
            elapsed[p] += BenchSeconds() - start;
            if (!ok)
                return false;
        }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = BenchStart(argc, argv, 6);
    const int count = 100;

    char temp[MAX_PATH];
    DWORD length = GetTempPathA(sizeof(temp), temp);
    if (length == 0 || length >= sizeof(temp) - 40) {
        printf("FAILED: no temporary folder\n");
        return 1;
    }
    char folder[MAX_PATH];
    snprintf(folder, sizeof(folder), "%sbench_textures_%lu", temp, (unsigned long)GetCurrentProcessId());
    if (!CreateDirectoryA(folder, nullptr) || !SetCurrentDirectoryA(folder)) {
        printf("FAILED: cannot make %s\n", folder);
        return 1;
    }
    std::vector<TextureFile> files;
    bool written = WriteSet(&files, count);

    HWND window = BenchOpenWindow("TextureBench", "texture bench", 640, 480);
    RenderDevice* device = CreateRenderDevice();
    bool created = written && BenchCreateDevice(device);

    // A short first round warms both paths up; each later round gives one
    // ratio, and the spread of the rounds' ratios is printed with the whole.
    double elapsed[2] = {0, 0};
    int loaded = 0;
    std::vector<double> ratios;
    bool ok = created;
    std::vector<TextureFile> warmUp(files.begin(), files.begin() + (files.size() < 10 ? files.size() : 10));
    for (int r = -1; ok && r < rounds; ++r) {
        double round[2] = {0, 0};
        ok = PairedRound(device, r < 0 ? warmUp : files, round);
        if (r < 0 || !ok)
            continue;
        elapsed[0] += round[0];
        elapsed[1] += round[1];
        loaded += count;
        if (round[0] > 0 && round[1] > 0)
            ratios.push_back(round[1] / round[0]);
    }
    if (created)
        device->Release();
    DestroyWindow(window);

    SetCurrentDirectoryA(temp);
    for (const TextureFile& f : files)
        DeleteFileA((std::string(folder) + "\\" + f.name).c_str());
    RemoveDirectoryA(folder);

    if (!created) {
        printf("FAILED: no render device or no texture files\n");
        return 1;
    }
    if (!ok || elapsed[0] <= 0 || elapsed[1] <= 0) {
        printf("FAILED: a path could not load the textures\n");
        return 1;
    }
    double engineRate = loaded / elapsed[0], rawRate = loaded / elapsed[1];
    std::sort(ratios.begin(), ratios.end());
    printf("textures per round: %d (256 and 512 square; TGA, PNG, JPEG, DDS ARGB/DXT1/DXT5; full mip chains), "
           "rounds: %d, each file loaded both ways in turn\n",
           count, rounds);
    printf("engine LoadTexture:        %8.1f textures/s\n", engineRate);
    printf("raw decoders + Direct3D 8: %8.1f textures/s\n", rawRate);
    BenchPrintRatio("engine / raw:              ", engineRate, rawRate);
    if (!ratios.empty())
        printf("engine / raw per round:    min %.3f, median %.3f, max %.3f\n", ratios.front(),
               ratios[ratios.size() / 2], ratios.back());
    EndTestProcess(0);
}
